// A D-Bus session bus of the desktop's own, for programs that look for one
// (the accessibility bus is started through it). Whatever the bus starts
// outlives it unless someone reaps it: see ChildReaper.
#pragma once

#include "tests/desktop/process.h"

#include <string>

namespace e2e {

class SessionBus {
public:
    // `environment` as for a client of the desktop the bus belongs to.
    explicit SessionBus(const std::vector<std::string>& environment);

    bool ok() const { return !m_address.empty(); }
    // DBUS_SESSION_BUS_ADDRESS for its clients.
    const std::string& address() const { return m_address; }

private:
    Process m_daemon;
    std::string m_address;
};

// Makes this process the subreaper of everything it starts: daemons that
// detach from their parents (the ones a bus activates) become its children,
// so that stopping them all can be done here, and is, when this goes.
class ChildReaper {
public:
    ChildReaper();
    ~ChildReaper();
    ChildReaper(const ChildReaper&) = delete;
    ChildReaper& operator=(const ChildReaper&) = delete;

    bool ok() const { return m_ok; }

private:
    bool m_ok = false;
};

} // namespace e2e
