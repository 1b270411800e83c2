// The desktops the program is tested on, each on a private Xvfb server: bare
// X, X with the Openbox window manager, nested Weston and nested mutter (GNOME's
// compositor) running the program as a native Wayland client, and bare X with
// Qt scaling by two; and,
// where a Windows build is configured, velquin.exe under Wine on Wine's own
// desktop, in a fresh Wine prefix.
#pragma once

#include "tests/desktop/process.h"
#include "tests/desktop/x_session.h"

#include <memory>
#include <ostream>

namespace e2e {

// Wine200: Wine's desktop with Windows scaling at 200 %.
enum class DesktopKind { BareX, Openbox, Weston, Mutter, Scale2, Wine, Wine200 };
std::string desktopName(DesktopKind kind);
// The desktops given, and Wine's where a Windows build is configured.
std::vector<DesktopKind> withWine(std::vector<DesktopKind> kinds);
// For gtest's messages about a parameterised test.
void PrintTo(DesktopKind kind, std::ostream* os);

// How to recognise the program's windows without asking it: on X by their
// titles, on Wayland (where no title can be read) by what they show.
struct ProgramLook {
    std::string title;    // the main window's
    std::string boxTitle; // the message box's
    // What the main window's client area shows at start, from its top-left
    // corner, in logical pixels; `pictureArea` is a part of it no control covers.
    QImage firstPicture;
    QRect pictureArea;
    // Client areas (logical) of controls painted in the toolkit's window colour.
    std::vector<QRect> controls;
};

// What Windows itself says about a window's frame.
struct WindowsFrame {
    unsigned long style = 0;          // GWL_STYLE
    std::vector<std::string> buttons; // the title bar's boxes, from the right: close, maximize, ...
    QRect place;                      // where the window lies, and its client area, as Windows has them
    QRect client;
};

// Where a window shows on the screen, in screen (device) pixels.
struct WindowPlace {
    QRect frame;  // outer size, a window manager's or the toolkit's decoration included
    QRect client; // what the program paints
    bool operator==(const WindowPlace&) const = default;
};

class Desktop {
public:
    // Starts the servers; failure() says what went wrong when one did not come up.
    // X desktops take another screen size than their usual one.
    // CookieOnly (bare X only) keeps every client but the harness's own out.
    // Wine's desktop takes the screen's size, and Windows' scale as a DPI
    // (96 is 100 %, 144 150 %, 192 200 %).
    static std::unique_ptr<Desktop> start(DesktopKind kind, ProgramLook look,
                                          std::optional<QSize> screen = std::nullopt,
                                          XSession::Access access = XSession::Access::Open, int windowsDpi = 96);
    virtual ~Desktop() = default;
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    DesktopKind kind() const { return m_kind; }
    std::string name() const { return desktopName(m_kind); }
    const std::string& failure() const { return m_failure; }
    XSession& x() { return *m_x; }
    // Device pixels per logical pixel.
    int scale() const { return m_kind == DesktopKind::Scale2 || m_kind == DesktopKind::Wine200 ? 2 : 1; }
    // Whether a grab shows the pointer: a nested compositor draws it into its output.
    bool grabsShowPointer() const { return m_kind == DesktopKind::Weston || m_kind == DesktopKind::Mutter; }
    // The part of the X screen where windows show.
    virtual QRect area() const { return {QPoint(0, 0), m_x->screenSize()}; }

    // What a program started on this desktop finds in its environment: its
    // display and toolkit platform, a home and runtime folder of its own.
    // NAME=value sets a variable, a bare NAME removes one.
    virtual std::vector<std::string> clientEnvironment() const = 0;
    // Starts `argv` on this desktop, with `environment` added to the client
    // environment; its output goes to `logFile` if given.
    Process startClient(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {},
                        const std::string& logFile = {}, std::optional<std::uint64_t> addressSpace = std::nullopt);
    // The program, its address space limited to `addressSpace` bytes if given.
    virtual Process startProgram(std::optional<std::uint64_t> addressSpace = std::nullopt);
    // The main window, once it shows the first picture and its place has settled.
    virtual std::optional<WindowPlace> waitForMainWindow(std::chrono::milliseconds timeout) = 0;
    // The main window's place now (after waitForMainWindow).
    virtual std::optional<WindowPlace> mainWindow() = 0;
    // The message box's outer frame, while it shows.
    virtual std::optional<QRect> box() = 0;
    // Gives the keyboard to a window, as a user would.
    virtual void activateMainWindow() = 0;
    virtual void activateBox() = 0;
    // The centres of the buttons the desktop draws at the right end of the main
    // window's title bar, from the right: close, maximize, minimize.
    virtual std::vector<QPoint> titleBarButtons() { return {}; }
    // On Wine: the main window's frame as Windows sees it.
    virtual std::optional<WindowsFrame> windowsFrame() { return std::nullopt; }
    // Returns once the window manager or compositor has handled all input sent
    // so far (false after the timeout); immediate where there is none.
    virtual bool roundTrip() { return true; }
    // Gives the window manager another theme, whose frames differ from the
    // first one's, as a user changing theme would: on Openbox only (false
    // elsewhere, or when it could not be done).
    virtual bool changeTheme(const std::string& /*theme*/) { return false; }
    // The main window's X window, on X desktops.
    virtual std::optional<unsigned long> mainXWindow() { return std::nullopt; }
    // A point of the desktop outside the main window and the box, for the
    // pointer to rest on.
    QPoint parkingSpot();

protected:
    Desktop(DesktopKind kind, ProgramLook look, QSize screen, XSession::Access access = XSession::Access::Open);
    std::vector<QPoint> parkingSpots(int count);
    // The part of the client environment every desktop shares.
    std::vector<std::string> privateEnvironment() const;

    DesktopKind m_kind;
    ProgramLook m_look;
    std::string m_failure;
    std::unique_ptr<XSession> m_x;
    // For the program: XDG_RUNTIME_DIR, and the Wayland socket on Wayland.
    TempDir m_runtime;
    // Configuration and logs of the servers.
    TempDir m_scratch;
};

} // namespace e2e
