// End-to-end plumbing: child processes, a private Xvfb server, real input
// through xdotool, and the screen read back through Xlib.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

struct _XDisplay;

namespace e2e {

// A child process; killed (and reaped) when the handle goes.
class Process {
public:
    Process() = default;
    // `environment` entries NAME=value set a variable, a bare NAME removes one.
    // With a `logFile` the child's stdout and stderr go there (stdout goes to
    // /dev/null otherwise); `fd3` is handed to the child as its descriptor 3;
    // `addressSpace` limits the child's address space to that many bytes.
    Process(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
            const std::string& logFile = {}, int fd3 = -1, std::optional<std::uint64_t> addressSpace = std::nullopt);
    ~Process();
    Process(Process&& other) noexcept;
    Process& operator=(Process&& other) noexcept;

    bool started() const { return m_pid > 0; }
    bool running();
    // The exit status once the process ended within the timeout.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout);
    void kill();

private:
    pid_t m_pid = -1;
    std::optional<int> m_status;
};

// A private folder (mode 0700), removed with everything in it when the handle goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    bool ok() const { return !m_path.empty(); }
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Polls `condition` every 20 ms until it holds or the timeout passes.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout);
// Polls `condition` every 20 ms for the whole period; false as soon as it fails.
bool holdsThroughout(const std::function<bool()>& condition, std::chrono::milliseconds period);

// A private Xvfb server with a connection to it. Every X error on that
// connection fails the running test, except a window that is gone when a
// query about it names it (see WindowMayVanish in x_session.cpp).
class XSession {
public:
    explicit XSession(QSize screen);
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    bool ok() const { return m_display != nullptr; }
    const std::string& displayName() const { return m_name; }
    QSize screenSize() const { return m_screen; }
    unsigned long rootWindow() const;

    // Viewable windows that are children or grandchildren of the root (a
    // window manager's frames hold the clients), titled exactly `title`.
    std::optional<unsigned long> findWindow(const std::string& title);
    std::optional<unsigned long> waitForWindow(const std::string& title, std::chrono::milliseconds timeout);
    // Viewable windows whose title starts with `prefix`, searched the same way.
    std::optional<unsigned long> findWindowByTitlePrefix(const std::string& prefix);
    std::string windowTitle(unsigned long window);
    // Position and size on the screen (empty once the window is gone).
    QRect windowGeometry(unsigned long window);
    // The window's top-level ancestor: the window manager's frame, or the window itself.
    unsigned long frameOf(unsigned long window);
    // Viewable windows inside `window`, depth first.
    std::vector<unsigned long> viewableDescendants(unsigned long window);
    // A window property of 32-bit items (CARDINAL, WINDOW, ATOM...).
    std::vector<long> property(unsigned long window, const char* name);

    // Asks the window manager a question and waits for its answer: a round
    // trip proving it has handled every event sent before.
    bool windowManagerRoundTrip(std::chrono::milliseconds timeout);

    // Real input through xdotool; a failing xdotool fails the test.
    void xdotool(const std::vector<std::string>& arguments);
    void moveTo(QPoint screenPos);
    void press();
    void release();
    void click(QPoint screenPos);
    void key(const std::string& keys);
    void focus(unsigned long window);
    QPoint pointer();

    // The screen's pixels now.
    QImage grab(QRect area);
    // Grabs until `predicate` holds or the timeout passes; returns the last grab.
    template <typename Predicate>
    QImage grabUntil(QRect area, Predicate predicate, std::chrono::milliseconds timeout);
    // Grabs until two grabs in a row are the same and `predicate` holds.
    template <typename Predicate>
    QImage grabUntilSettled(QRect area, Predicate predicate, std::chrono::milliseconds timeout);

private:
    std::string m_name;
    QSize m_screen;
    Process m_server;
    _XDisplay* m_display = nullptr;
};

// The program's binary, next to the test binary in the build folder.
std::string programPath();

} // namespace e2e

#include "tests/e2e/x_session_inl.h"
