// A private Xvfb server and a connection to it: windows found by their
// titles, real input through xdotool, and the screen read back through Xlib.
#pragma once

#include "tests/desktop/process.h"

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

// A private Xvfb server with a connection to it. Every X error on that
// connection is reported as a failure (tests/desktop/failure.h), except a window that is gone when a
// query about it names it (see WindowMayVanish in x_session.cpp).
class XSession {
public:
    // Who may connect to the server: anyone on this machine, or only those
    // given its cookie (this connection, and the xdotool it runs).
    enum class Access { Open, CookieOnly };
    explicit XSession(QSize screen, Access access = Access::Open);
    // A connection to a server someone else started, such as $DISPLAY.
    explicit XSession(const std::string& existingDisplay);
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

    // One monitor of the screen, as RandR describes it to the programs.
    struct Monitor {
        std::string name;
        QRect area; // in screen pixels
        bool primary = false;
    };
    // Splits the screen into `monitors`, the first taking over the screen's
    // own output. They last as long as this connection: the server drops a
    // client's monitors when it goes.
    bool setMonitors(const std::vector<Monitor>& monitors);

    // Asks the window manager a question and waits for its answer: a round
    // trip proving it has handled every event sent before.
    bool windowManagerRoundTrip(std::chrono::milliseconds timeout);

    // Real input through xdotool; a failing xdotool is reported as a failure.
    void xdotool(const std::vector<std::string>& arguments);
    // The same for input that may rightly fail (its window may be gone):
    // whether xdotool succeeded, and nothing reported.
    bool tryXdotool(const std::vector<std::string>& arguments);
    void moveTo(QPoint screenPos);
    void press();
    void release();
    void click(QPoint screenPos);
    void key(const std::string& keys);
    void focus(unsigned long window);
    QPoint pointer();

    // Paced input, for measurements: the same XTest requests xdotool makes,
    // sent on this connection without a process for each, and not waited on.
    void sendMove(QPoint screenPos);
    void sendButton(bool down);
    // Returns once the server has handled everything sent so far, so the
    // events it made are on their way to the programs.
    void sync();
    // The process that owns a window, as its toolkit states it (_NET_WM_PID).
    std::optional<long> ownerPid(unsigned long window);

    // The screen's pixels now.
    QImage grab(QRect area);
    // Grabs until `predicate` holds or the timeout passes; returns the last grab.
    template <typename Predicate>
    QImage grabUntil(QRect area, Predicate predicate, std::chrono::milliseconds timeout);
    // Grabs until two grabs in a row are the same and `predicate` holds.
    template <typename Predicate>
    QImage grabUntilSettled(QRect area, Predicate predicate, std::chrono::milliseconds timeout);

private:
    void connect();
    // xdotool's exit status, if it ended within its time.
    std::optional<int> runXdotool(const std::vector<std::string>& arguments);

    std::string m_name;
    TempDir m_cookies; // with Access::CookieOnly: the server's cookie file
    QSize m_screen;
    Process m_server;
    _XDisplay* m_display = nullptr;
};

// The program's binary in the build folder.
std::string programPath();

} // namespace e2e

#include "tests/desktop/x_session_inl.h"
