#include "tests/desktop/desktop.h"

#include "tests/desktop/failure.h"
#include "tests/desktop/session_bus.h"

#include <QColor>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace e2e {

namespace {

using namespace std::chrono_literals;

bool near(QRgb a, QRgb b, int tolerance = 2)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
        && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Sample points of the first picture, spread over its uncovered part.
std::vector<QPoint> samplePoints(QRect area, int columns, int rows)
{
    const auto along = [](int start, int length, int index, int count) {
        return count == 1 ? start + length / 2 : start + index * (length - 1) / (count - 1);
    };
    std::vector<QPoint> points;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column)
            points.push_back({along(area.left(), area.width(), column, columns),
                              along(area.top(), area.height(), row, rows)});
    }
    return points;
}

// --- X: windows found by title -------------------------------------------------

class XDesktop : public Desktop {
public:
    XDesktop(DesktopKind kind, ProgramLook look, QSize screen, XSession::Access access = XSession::Access::Open)
        : Desktop(kind, std::move(look), screen, access)
    {
        if (!m_failure.empty() || kind != DesktopKind::Openbox)
            return;
        // A home of its own, so that no user configuration changes the window manager.
        const std::string home = m_scratch.path();
        m_windowManager = Process({"openbox", "--sm-disable"},
                                  {"DISPLAY=" + m_x->displayName(), "HOME=" + home,
                                   "XDG_CONFIG_HOME=" + home + "/config", "XDG_CACHE_HOME=" + home + "/cache"},
                                  m_scratch.file("openbox.log"));
        // Openbox announces itself on the root window once it manages windows.
        const bool ready = waitUntil(
            [&] { return !m_x->property(m_x->rootWindow(), "_NET_SUPPORTING_WM_CHECK").empty(); }, 10s);
        if (!ready)
            m_failure = "openbox did not start";
    }

    std::vector<std::string> clientEnvironment() const override
    {
        std::vector<std::string> environment = privateEnvironment();
        environment.insert(environment.end(),
                           {"DISPLAY=" + m_x->displayName(), "QT_QPA_PLATFORM=xcb", "WAYLAND_DISPLAY"});
        if (scale() != 1)
            environment.push_back("QT_SCALE_FACTOR=" + std::to_string(scale()));
        return environment;
    }

    std::optional<WindowPlace> waitForMainWindow(std::chrono::milliseconds timeout) override
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        m_window = m_x->waitForWindow(m_look.title, timeout);
        if (!m_window)
            return std::nullopt;
        // A window manager frames the window and the program then fits its
        // client into the frame: wait for the place to hold still, painted.
        std::optional<WindowPlace> last;
        int stableReads = 0;
        const bool settled = waitUntil(
            [&] {
                const auto place = mainWindow();
                stableReads = place && place == last ? stableReads + 1 : 0;
                last = place;
                return stableReads >= 2 && showsFirstPicture(place->client);
            },
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()));
        return settled ? last : std::nullopt;
    }

    std::optional<WindowPlace> mainWindow() override
    {
        if (!m_window)
            return std::nullopt;
        const QRect frame = m_x->windowGeometry(frameWindowOf(*m_window));
        const QRect client = clientIn(*m_window, frame);
        if (client.isEmpty() || frame.isEmpty())
            return std::nullopt;
        return WindowPlace {frame, client};
    }

    std::optional<unsigned long> mainXWindow() override { return m_window; }

    bool changeTheme(const std::string& theme) override
    {
        if (m_kind != DesktopKind::Openbox)
            return false;
        // Openbox reads its own configuration's copy first: the system's,
        // with the theme's name changed.
        std::ifstream system("/etc/xdg/openbox/rc.xml");
        std::stringstream text;
        text << system.rdbuf();
        std::string configuration = text.str();
        const std::string open = "<theme>";
        const std::size_t themeAt = configuration.find(open);
        const std::size_t nameAt = configuration.find("<name>", themeAt);
        const std::size_t nameEnd = configuration.find("</name>", nameAt);
        if (themeAt == std::string::npos || nameAt == std::string::npos || nameEnd == std::string::npos)
            return false;
        configuration.replace(nameAt + 6, nameEnd - nameAt - 6, theme);
        const std::string folder = m_scratch.path() + "/config/openbox";
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "/rc.xml") << configuration;
        Process reconfigure({"openbox", "--reconfigure"}, {"DISPLAY=" + m_x->displayName()},
                            m_scratch.file("reconfigure.log"));
        const auto code = reconfigure.waitForExit(10s);
        return code && *code == 0;
    }

    std::optional<QRect> box() override
    {
        const auto window = m_x->findWindow(m_look.boxTitle);
        if (!window)
            return std::nullopt;
        const QRect frame = m_x->windowGeometry(frameWindowOf(*window));
        return frame.isEmpty() ? std::nullopt : std::optional<QRect>(frame);
    }

    void activateMainWindow() override { activate(m_window); }
    void activateBox() override { activate(m_x->findWindow(m_look.boxTitle)); }

    std::vector<QPoint> titleBarButtons() override
    {
        const auto place = mainWindow();
        if (m_kind != DesktopKind::Openbox || !place)
            return {};
        // Openbox gives each title bar button a window of its own, square; its
        // default layout ends in iconify, maximize, close.
        std::vector<QRect> buttons;
        for (unsigned long w : m_x->viewableDescendants(m_x->frameOf(*m_window))) {
            const QRect r = m_x->windowGeometry(w);
            if (r.width() == r.height() && r.width() >= 8 && r.width() <= 32 && r.bottom() < place->client.top()
                && r.left() > place->frame.center().x())
                buttons.push_back(r);
        }
        std::sort(buttons.begin(), buttons.end(), [](QRect a, QRect b) { return a.left() > b.left(); });
        std::vector<QPoint> centres;
        for (QRect r : buttons)
            centres.push_back(r.center());
        return centres;
    }

    bool roundTrip() override
    {
        if (m_kind != DesktopKind::Openbox)
            return true;
        return m_x->windowManagerRoundTrip(5s);
    }

protected:
    // The X window that shows a window's frame, and where its client area lies.
    virtual unsigned long frameWindowOf(unsigned long window) { return m_x->frameOf(window); }
    virtual QRect clientIn(unsigned long window, QRect /*frame*/) { return m_x->windowGeometry(window); }

    std::optional<unsigned long> m_window;

private:
    void activate(std::optional<unsigned long> window)
    {
        if (!window) {
            reportFailure("no window to activate");
            return;
        }
        // Without a window manager the focus is set directly; with one, asked for.
        if (m_kind == DesktopKind::Openbox)
            m_x->xdotool({"windowactivate", "--sync", std::to_string(*window)});
        else
            m_x->focus(*window);
    }

    // Whether most of the first picture shows in the client area (the box
    // may already cover a part of it).
    bool showsFirstPicture(QRect client)
    {
        const QRect screen(QPoint(0, 0), m_x->screenSize());
        const QImage shown = m_x->grab(screen);
        int seen = 0, matching = 0;
        for (QPoint p : samplePoints(m_look.pictureArea, 8, 12)) {
            const QPoint s = client.topLeft() + p * scale();
            if (!screen.contains(s) || !client.contains(s))
                continue;
            ++seen;
            matching += near(shown.pixel(s), m_look.firstPicture.pixel(p));
        }
        return seen > 0 && matching * 4 >= seen * 3;
    }

    Process m_windowManager;
};

// --- Wayland: a compositor nested in Xvfb, windows found by their pixels -------
//
// Weston, or GNOME's compositor mutter. Either shows its output as one X
// window and draws the pointer into it; the program's windows wear Qt's own
// decoration, found by what it shows against the empty desktop.

class WaylandDesktop : public Desktop {
public:
    static constexpr QSize output {1024, 768};
    // Weston's background, set in weston.ini: nothing else shows it.
    static constexpr QRgb westonBackground = 0xFF204060;

    explicit WaylandDesktop(DesktopKind kind, ProgramLook look)
        // Room beside the output, for the pointer to rest outside it.
        : Desktop(kind, std::move(look), output + QSize(64, 32))
    {
        if (!m_failure.empty())
            return;
        std::filesystem::create_directory(m_scratch.file("cursors"));
        // Outside the output while it starts, so that the empty desktop is
        // recorded without the pointer drawn on it.
        m_x->moveTo({m_x->screenSize().width() - 1, m_x->screenSize().height() - 1});
        m_failure = kind == DesktopKind::Mutter ? startMutter() : startWeston();
        if (!m_failure.empty())
            return;
        m_emptyDesktop = m_x->grab(area());
        m_x->focus(*m_x->findWindowByTitlePrefix(kind == DesktopKind::Mutter ? "mutter" : "Weston Compositor"));
        // In, near a corner: clear of where windows open, which is the
        // middle on Weston and the upper left on mutter.
        m_x->moveTo({output.width() - 48, output.height() - 48});
    }

private:
    std::string startWeston()
    {
        {
            std::ofstream ini(m_scratch.file("weston.ini"));
            ini << "[core]\nidle-time=0\n"
                   "[shell]\npanel-position=none\nbackground-color=0xff204060\nlocking=false\n"
                   "animation=none\nclose-animation=none\nstartup-animation=none\nfocus-animation=none\n";
        }
        // Weston's X11 backend tracks the pointer by relative motion, anchored
        // when the pointer enters its window: the pointer stays outside until
        // the window is there.
        m_compositor = Process({"weston", "--backend=x11-backend.so", "--use-pixman",
                                "--width=" + std::to_string(output.width()),
                                "--height=" + std::to_string(output.height()), "--socket=" + socketName,
                                "--config=" + m_scratch.file("weston.ini"), "--idle-time=0",
                                "--log=" + m_scratch.file("weston.log")},
                               {"DISPLAY=" + m_x->displayName(), "XDG_RUNTIME_DIR=" + m_runtime.path(),
                                "XCURSOR_PATH=" + m_scratch.file("cursors"), "WAYLAND_DISPLAY"},
                               m_scratch.file("weston-output.log"));
        const bool ready = waitUntil(
            [&] {
                return std::filesystem::exists(m_runtime.file(socketName))
                    && m_x->findWindowByTitlePrefix("Weston Compositor") && showsWestonBackgroundInCorners();
            },
            15s);
        if (!ready || !m_compositor.running())
            return "weston did not start: " + logOf("weston.log");
        return {};
    }

    std::string startMutter()
    {
        // Mutter asks its session bus for names and settings: a bus of its
        // own, and settings kept in memory.
        m_bus = std::make_unique<SessionBus>(privateEnvironment());
        if (!m_bus->ok())
            return "no session bus for mutter";
        std::vector<std::string> environment = privateEnvironment();
        environment.insert(environment.end(),
                           {"DISPLAY=" + m_x->displayName(), "DBUS_SESSION_BUS_ADDRESS=" + m_bus->address(),
                            "XCURSOR_PATH=" + m_scratch.file("cursors"), "WAYLAND_DISPLAY",
                            "MUTTER_DEBUG_DUMMY_MODE_SPECS=" + std::to_string(output.width()) + "x"
                                + std::to_string(output.height())});
        m_compositor = Process({"mutter", "--nested", "--wayland", "--no-x11", "--wayland-display=" + socketName},
                               environment, m_scratch.file("mutter.log"));
        // Its background is shaded, not of one colour: the desktop is ready
        // once the output shows it, unchanged between two looks.
        QImage last;
        const bool ready = waitUntil(
            [&] {
                if (!std::filesystem::exists(m_runtime.file(socketName)) || !m_x->findWindowByTitlePrefix("mutter"))
                    return false;
                const QImage shown = m_x->grab(area());
                const bool settled
                    = shown == last && shown.pixel(output.width() / 2, output.height() / 2) != qRgb(0, 0, 0);
                last = shown;
                return settled;
            },
            20s);
        if (!ready || !m_compositor.running())
            return "mutter did not start: " + logOf("mutter.log");
        return {};
    }

    std::string logOf(const std::string& name) const
    {
        std::ifstream log(m_scratch.file(name));
        return std::string(std::istreambuf_iterator<char>(log), {});
    }

public:
    QRect area() const override { return {QPoint(0, 0), output}; }

    std::vector<std::string> clientEnvironment() const override
    {
        std::vector<std::string> environment = privateEnvironment();
        environment.insert(environment.end(), {"WAYLAND_DISPLAY=" + socketName, "QT_QPA_PLATFORM=wayland",
                                               "XCURSOR_PATH=" + m_scratch.file("cursors"), "DISPLAY"});
        return environment;
    }

    std::optional<WindowPlace> waitForMainWindow(std::chrono::milliseconds timeout) override
    {
        std::optional<WindowPlace> last;
        int stableReads = 0;
        const bool settled = waitUntil(
            [&] {
                const auto place = locate(m_x->grab(area()));
                stableReads = place && place == last ? stableReads + 1 : 0;
                last = place;
                return stableReads >= 2;
            },
            timeout);
        if (!settled)
            return std::nullopt;
        m_place = last;
        const QImage screen = m_x->grab(area());
        // The toolkit draws its decoration's border in its window colour.
        m_windowColour = screen.pixel(m_place->frame.left() + 1, m_place->frame.center().y());
        return m_place;
    }

    std::optional<WindowPlace> mainWindow() override
    {
        if (const auto place = locate(m_x->grab(area())))
            m_place = place;
        return m_place;
    }

    std::optional<QRect> box() override
    {
        if (!m_place)
            return std::nullopt;
        // The box is painted mostly in the window colour, which neither
        // picture of the main window's client area has; the main window's own
        // decoration and controls in that colour are left out.
        const QImage screen = m_x->grab(area());
        QRect found;
        int count = 0;
        for (int y = 0; y < screen.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(screen.constScanLine(y));
            for (int x = 0; x < screen.width(); ++x) {
                if (line[x] != m_windowColour || ownWindowColour({x, y}))
                    continue;
                found |= QRect(x, y, 1, 1);
                ++count;
            }
        }
        // A box is some thousands of such pixels, not a stray few.
        return count >= 1000 ? std::optional<QRect>(found) : std::nullopt;
    }

    void activateMainWindow() override
    {
        if (!m_place)
            return;
        // Once the box has gone the compositor gives the main window the
        // keyboard by itself. A click on the title bar has the program ask
        // the compositor to move the window, and a move that outlasts the
        // click takes the next press: click only where it is needed.
        if (waitUntil([&] { return titleShowsActive(); }, 1s))
            return;
        m_x->click(m_place->frame.topLeft() + QPoint(24, (m_place->client.top() - m_place->frame.top()) / 2));
        waitUntil([&] { return titleShowsActive(); }, 3s);
    }

    void activateBox() override
    {
        // A click on the box's body, below its title bar: a press on the
        // title bar has the program ask the compositor to move the window,
        // and the move could outlast the click.
        if (const auto frame = box(); frame && m_place)
            m_x->click(frame->topLeft() + QPoint(12, m_place->client.top() - m_place->frame.top() + 8));
    }

    std::vector<QPoint> titleBarButtons() override
    {
        // Qt's decoration draws its buttons as glyphs at the right end of the
        // title bar: runs of columns with glyph pixels, from the right.
        if (!m_place)
            return {};
        const QRect titleBar(m_place->frame.left(), m_place->frame.top(), m_place->frame.width(),
                             m_place->client.top() - m_place->frame.top());
        const QImage shown = m_x->grab(titleBar);
        const auto glyphRows = [&](int x) {
            std::vector<int> rows;
            for (int y = 0; y < shown.height(); ++y) {
                if (!near(shown.pixel(x, y), m_windowColour, 60))
                    rows.push_back(y);
            }
            return rows;
        };
        std::vector<QPoint> centres;
        int x = shown.width() - 4; // clear of the border
        while (x > shown.width() * 3 / 5) {
            if (glyphRows(x).empty()) {
                --x;
                continue;
            }
            const int right = x;
            int top = shown.height(), bottom = -1;
            for (; x > 0 && !glyphRows(x).empty(); --x) {
                top = std::min(top, glyphRows(x).front());
                bottom = std::max(bottom, glyphRows(x).back());
            }
            centres.push_back(titleBar.topLeft() + QPoint((x + 1 + right) / 2, (top + bottom) / 2));
        }
        return centres;
    }

    bool roundTrip() override
    {
        // The compositor draws the pointer into its output: once it shows at
        // a new spot, the compositor has handled that motion and every event
        // before it, and repainted its whole scene.
        const auto spots = parkingSpots(2);
        if (spots.size() < 2)
            return false;
        const QPoint to = spots[0] == m_x->pointer() ? spots[1] : spots[0];
        m_x->moveTo(to);
        const auto pointerAt = [&](const QImage& picture) {
            for (int y = 0; y < picture.height(); ++y) {
                for (int x = 0; x < picture.width(); ++x) {
                    if (!isBackground(to + QPoint(x, y), picture.pixel(x, y)))
                        return true;
                }
            }
            return false;
        };
        return pointerAt(m_x->grabUntil(QRect(to, QSize(12, 12)), pointerAt, 5s));
    }

private:
    static inline const std::string socketName = "velquin-e2e";

    bool showsWestonBackgroundInCorners()
    {
        const QRect r = area();
        for (QPoint p : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight() - QPoint(40, 40)}) {
            if (m_x->grab(QRect(p, QSize(1, 1))).pixel(0, 0) != westonBackground)
                return false;
        }
        return true;
    }

    // Qt's decoration writes the title of the active window in black, of
    // others in grey.
    bool titleShowsActive()
    {
        const QRect middle(m_place->frame.left() + m_place->frame.width() / 3, m_place->frame.top(),
                           m_place->frame.width() / 3, m_place->client.top() - m_place->frame.top());
        const QImage shown = m_x->grab(middle);
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                if (qGray(shown.pixel(x, y)) < 60)
                    return true;
            }
        }
        return false;
    }

    // Whether the screen's pixel at `p` is the empty desktop's. Mutter dithers
    // its shaded background afresh whenever it repaints it: a step either way.
    bool isBackground(QPoint p, QRgb value) const
    {
        return m_emptyDesktop.rect().contains(p) && near(m_emptyDesktop.pixel(p), value, 1);
    }

    // Main-window pixels that may show the window colour: its decoration and controls.
    bool ownWindowColour(QPoint p) const
    {
        if (!m_place->frame.contains(p))
            return false;
        if (!m_place->client.contains(p))
            return true;
        for (QRect control : m_look.controls) {
            if (control.translated(m_place->client.topLeft()).contains(p))
                return true;
        }
        return false;
    }

    // The main window by its first picture: the offset at which most sample
    // points of the picture match the screen (the pointer or a box may cover
    // a few), then the client's extent where the picture stops, then the
    // decoration's extent where the background starts.
    std::optional<WindowPlace> locate(const QImage& screen) const
    {
        const QImage& picture = m_look.firstPicture;
        const std::vector<QPoint> samples = samplePoints(m_look.pictureArea, 8, 12);
        const int allowed = int(samples.size()) / 4;
        const QRect pictureArea = m_look.pictureArea;
        std::optional<QPoint> origin;
        for (int oy = -pictureArea.top(); !origin && oy + pictureArea.bottom() < screen.height(); ++oy) {
            for (int ox = -pictureArea.left(); ox + pictureArea.right() < screen.width(); ++ox) {
                int misses = 0;
                for (QPoint s : samples) {
                    if (!near(screen.pixel(ox + s.x(), oy + s.y()), picture.pixel(s)) && ++misses > allowed)
                        break;
                }
                if (misses <= allowed) {
                    origin = QPoint(ox, oy);
                    break;
                }
            }
        }
        if (!origin)
            return std::nullopt;
        const auto matchesAt = [&](int x, int y) {
            const QPoint s = *origin + QPoint(x, y);
            return x < picture.width() && y < picture.height() && screen.rect().contains(s)
                && near(screen.pixel(s), picture.pixel(x, y));
        };
        const std::vector<QPoint> rows = samplePoints(pictureArea, 1, 12);
        int width = pictureArea.right();
        for (;; ++width) {
            int matches = 0;
            for (QPoint r : rows)
                matches += matchesAt(width, r.y());
            if (matches * 2 < int(rows.size()))
                break;
        }
        const std::vector<QPoint> columns = samplePoints(pictureArea, 12, 1);
        int height = pictureArea.bottom();
        for (;; ++height) {
            int matches = 0;
            for (QPoint c : columns)
                matches += matchesAt(c.x(), height);
            if (matches * 2 < int(columns.size()))
                break;
        }
        const QRect client(*origin, QSize(width, height));
        const auto decorationEnd = [&](QPoint from, QPoint step) {
            QPoint p = from;
            while (screen.rect().contains(p + step) && !isBackground(p + step, screen.pixel(p + step)))
                p += step;
            return p;
        };
        const QPoint middle = client.center();
        const int left = decorationEnd({client.left(), middle.y()}, {-1, 0}).x();
        const int right = decorationEnd({client.right(), middle.y()}, {1, 0}).x();
        const int top = decorationEnd({middle.x(), client.top()}, {0, -1}).y();
        const int bottom = decorationEnd({middle.x(), client.bottom()}, {0, 1}).y();
        return WindowPlace {QRect(QPoint(left, top), QPoint(right, bottom)), client};
    }

    std::unique_ptr<SessionBus> m_bus;
    Process m_compositor;
    QImage m_emptyDesktop;
    std::optional<WindowPlace> m_place;
    QRgb m_windowColour = 0;
};

// --- Windows under Wine: velquin.exe on Wine's own desktop ----------------------
//
// Wine shows its virtual desktop as one X window over the whole screen, and
// every Windows top-level window inside it as an X window of its own, titled,
// whose geometry is the Windows window rectangle: title bar and frame, which
// Wine draws itself as Windows does, included. Where the client area lies in
// it and which boxes the title bar has, Windows itself says, through
// window_probe.exe run on the same desktop. Windows and X coordinates are the
// same: the desktop is the screen, at its origin.

#ifdef VELQUIN_WINDOWS_BUILD

class WineDesktop : public XDesktop {
public:
    // Wine's desktop covers the screen, of the X desktops' usual size unless
    // asked otherwise.
    static constexpr QSize screen {1024, 768};

    WineDesktop(DesktopKind kind, ProgramLook look, QSize desktop, int dpi)
        : XDesktop(kind, std::move(look), desktop), m_desktop(desktop), m_dpi(dpi)
    {
        if (!m_failure.empty())
            return;
        if (!std::filesystem::exists(windowsBuild() + "/velquin.exe")) {
            m_failure = "no velquin.exe in " + windowsBuild() + ": build it first (./dev package-windows)";
            return;
        }
        m_failure = preparePrefix();
    }

    ~WineDesktop() override
    {
        // Every process of the prefix, Wine's own services and desktop included.
        if (m_server.started())
            Process({wineServer(), "-k"}, wineEnvironment()).waitForExit(10s);
    }

    Process startProgram(std::optional<std::uint64_t> addressSpace) override
    {
        // Wine's own loader and services need far more address space than
        // the program: a limit would measure Wine, not Velquin.
        if (addressSpace)
            reportFailure("no address-space limit under Wine");
        return Process({wine(), windowsBuild() + "/velquin.exe"}, wineEnvironment(), m_scratch.file("velquin.log"));
    }

    std::optional<WindowPlace> waitForMainWindow(std::chrono::milliseconds timeout) override
    {
        // The window's own X window, then where Windows puts its client area
        // in it, then the window settled and painted.
        const auto end = std::chrono::steady_clock::now() + timeout;
        const auto left = [&] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        };
        m_window = m_x->waitForWindow(m_look.title, timeout);
        if (!m_window)
            return std::nullopt;
        std::optional<Probed> probed;
        if (!waitUntil([&] { return (probed = probe(m_look.title)).has_value(); }, left()))
            return std::nullopt;
        m_clientInFrame = QMargins(probed->client.left() - probed->frame.left(),
                                   probed->client.top() - probed->frame.top(),
                                   probed->frame.right() - probed->client.right(),
                                   probed->frame.bottom() - probed->client.bottom());
        return XDesktop::waitForMainWindow(left());
    }

    // A click activates a window, but not on a title bar: there Windows (and
    // Wine) starts moving the window, and Wine can miss a release that comes
    // before its move loop has started, and then drags the window along.
    void activateMainWindow() override
    {
        // On the frame's left edge: a fixed frame, so nothing but activation.
        if (const auto place = mainWindow())
            m_x->click({place->frame.left() + 1, place->frame.center().y()});
    }

    void activateBox() override
    {
        // Just inside the box's client area, by its top-left corner, clear of
        // its text and its button (its frame is a sizing frame).
        if (const auto probed = probe(m_look.boxTitle))
            m_x->click(probed->client.topLeft() + QPoint(6, 6));
    }

    std::vector<QPoint> titleBarButtons() override
    {
        const auto probed = probe(m_look.title);
        return probed ? probed->buttons : std::vector<QPoint> {};
    }

    std::optional<WindowsFrame> windowsFrame() override
    {
        const auto probed = probe(m_look.title);
        if (!probed)
            return std::nullopt;
        return WindowsFrame {probed->style, probed->buttonKinds, probed->frame, probed->client};
    }

private:
    // What Windows says about a window titled so, once it shows.
    struct Probed {
        QRect frame;
        QRect client;
        unsigned long style = 0;
        std::vector<std::string> buttonKinds; // from the right
        std::vector<QPoint> buttons;
    };
    std::optional<Probed> probe(const std::string& title)
    {
        const std::string out = m_scratch.file("probe.out");
        std::filesystem::remove(out);
        Process probe({wine(), windowsBuild() + "/window_probe.exe", title}, wineEnvironment(), out);
        if (probe.waitForExit(30s) != 0)
            return std::nullopt;
        std::ifstream in(out);
        std::string line, word;
        std::getline(in, line);
        Probed probed;
        std::istringstream words(line);
        const auto rect = [](const std::string& text) {
            int x = 0, y = 0, w = 0, h = 0;
            std::sscanf(text.c_str(), "%d,%d,%d,%d", &x, &y, &w, &h);
            return QRect(x, y, w, h);
        };
        while (words >> word) {
            const std::size_t equals = word.find('=');
            if (equals == std::string::npos)
                continue;
            const std::string key = word.substr(0, equals), value = word.substr(equals + 1);
            if (key == "frame")
                probed.frame = rect(value);
            else if (key == "client")
                probed.client = rect(value);
            else if (key == "style")
                probed.style = std::stoul(value, nullptr, 16);
            else if (key == "buttons") {
                std::istringstream buttons(value);
                std::string button;
                while (std::getline(buttons, button, ';')) {
                    const std::size_t at = button.find('@');
                    int x = 0, y = 0;
                    if (at == std::string::npos || std::sscanf(button.c_str() + at + 1, "%d,%d", &x, &y) != 2)
                        continue;
                    probed.buttonKinds.push_back(button.substr(0, at));
                    probed.buttons.push_back({x, y});
                }
            }
        }
        if (probed.frame.isEmpty())
            return std::nullopt;
        return probed;
    }

protected:
    // A Windows top-level window is its own frame.
    unsigned long frameWindowOf(unsigned long window) override { return window; }
    QRect clientIn(unsigned long, QRect frame) override { return frame.marginsRemoved(m_clientInFrame); }

private:
    static std::string windowsBuild() { return VELQUIN_WINDOWS_BUILD; }
    static std::string wine() { return VELQUIN_WINE; }
    static std::string wineServer() { return (std::filesystem::path(wine()).parent_path() / "wineserver").string(); }

    std::vector<std::string> wineEnvironment() const
    {
        return {"DISPLAY=" + m_x->displayName(), "WINEPREFIX=" + m_prefix, "WINEDEBUG=-all", "QT_QPA_PLATFORM",
                "WAYLAND_DISPLAY", "LANG=C.UTF-8"};
    }

    // A copy of the test run's fresh prefix (made here if the run has none
    // yet), with its server up for the whole test.
    std::string preparePrefix()
    {
        const std::filesystem::path made = VELQUIN_WINE_TEMPLATE;
        if (!std::filesystem::exists(made / ".complete")) {
            Process make({std::string(VELQUIN_SOURCE_DIR) + "/tests/windows/make_wine_prefix.sh", made.string(),
                          std::to_string(screen.width()) + "x" + std::to_string(screen.height())},
                         {}, m_scratch.file("make_wine_prefix.log"));
            if (make.waitForExit(300s) != 0)
                return "no Wine prefix could be made at " + made.string() + " (see tests/windows/make_wine_prefix.sh)";
        }
        // Its DLLs are shared by hard links where the file system allows, read
        // only; the registry, which Wine rewrites, is copied.
        m_prefix = m_scratch.file("prefix");
        if (Process({"cp", "-a", "-l", made.string(), m_prefix}, {}).waitForExit(60s) != 0) {
            std::filesystem::remove_all(m_prefix);
            if (Process({"cp", "-a", made.string(), m_prefix}, {}).waitForExit(120s) != 0)
                return "the Wine prefix could not be copied";
        }
        for (const char* hive : {"system.reg", "user.reg", "userdef.reg"}) {
            const std::filesystem::path copy = std::filesystem::path(m_prefix) / hive;
            std::filesystem::remove(copy);
            std::filesystem::copy_file(made / hive, copy);
        }
        // One server for the whole test, so that Wine's services start once.
        m_server = Process({wineServer(), "--foreground", "--persistent"}, wineEnvironment(),
                           m_scratch.file("wineserver.log"));
        // Another desktop size or scale is this prefix's own: Wine reads both
        // when its desktop starts, with the first window.
        std::vector<std::vector<std::string>> settings;
        if (m_desktop != screen)
            settings.push_back({"HKCU\\Software\\Wine\\Explorer\\Desktops", "/v", "Default", "/d",
                                std::to_string(m_desktop.width()) + "x" + std::to_string(m_desktop.height())});
        if (m_dpi != 96)
            settings.push_back(
                {"HKCU\\Control Panel\\Desktop", "/v", "LogPixels", "/t", "REG_DWORD", "/d", std::to_string(m_dpi)});
        for (const auto& setting : settings) {
            std::vector<std::string> argv = {wine(), "reg", "add"};
            argv.insert(argv.end(), setting.begin(), setting.end());
            argv.push_back("/f");
            if (Process(argv, wineEnvironment()).waitForExit(60s) != 0)
                return "the Wine prefix's desktop could not be set up";
        }
        return {};
    }

    QSize m_desktop;
    int m_dpi;
    std::string m_prefix;
    Process m_server;
    QMargins m_clientInFrame;
};

#endif // VELQUIN_WINDOWS_BUILD

} // namespace

std::vector<DesktopKind> withWine(std::vector<DesktopKind> kinds)
{
#ifdef VELQUIN_WINDOWS_BUILD
    kinds.push_back(DesktopKind::Wine);
#endif
    return kinds;
}

std::string desktopName(DesktopKind kind)
{
    switch (kind) {
    case DesktopKind::BareX: return "BareX";
    case DesktopKind::Openbox: return "Openbox";
    case DesktopKind::Weston: return "Weston";
    case DesktopKind::Mutter: return "Mutter";
    case DesktopKind::Scale2: return "Scale2";
    case DesktopKind::Wine: return "Wine";
    case DesktopKind::Wine200: return "Wine200";
    }
    return "Unknown";
}

void PrintTo(DesktopKind kind, std::ostream* os)
{
    *os << desktopName(kind);
}

Desktop::Desktop(DesktopKind kind, ProgramLook look, QSize screen, XSession::Access access)
    : m_kind(kind), m_look(std::move(look))
{
    if (!m_runtime.ok() || !m_scratch.ok()) {
        m_failure = "no temporary folder";
        return;
    }
    std::filesystem::create_directories(m_scratch.file("home"));
    m_x = std::make_unique<XSession>(screen, access);
    if (!m_x->ok())
        m_failure = "Xvfb did not start";
}

std::unique_ptr<Desktop> Desktop::start(DesktopKind kind, ProgramLook look, std::optional<QSize> screen,
                                        XSession::Access access, int windowsDpi)
{
    if (access != XSession::Access::Open && kind != DesktopKind::BareX)
        return nullptr;
    switch (kind) {
    case DesktopKind::BareX:
        return std::make_unique<XDesktop>(kind, std::move(look), screen.value_or(QSize(1024, 768)), access);
    case DesktopKind::Openbox:
        return std::make_unique<XDesktop>(kind, std::move(look), screen.value_or(QSize(1024, 768)));
    case DesktopKind::Scale2:
        return std::make_unique<XDesktop>(kind, std::move(look), screen.value_or(QSize(2048, 1536)));
    case DesktopKind::Weston:
    case DesktopKind::Mutter:
        return std::make_unique<WaylandDesktop>(kind, std::move(look));
    case DesktopKind::Wine:
    case DesktopKind::Wine200:
#ifdef VELQUIN_WINDOWS_BUILD
        if (kind == DesktopKind::Wine200) // every logical pixel two device pixels wide, as on Scale2
            return std::make_unique<WineDesktop>(kind, std::move(look), screen.value_or(QSize(2048, 1536)), 192);
        return std::make_unique<WineDesktop>(kind, std::move(look), screen.value_or(WineDesktop::screen), windowsDpi);
#else
        break;
#endif
    }
    return nullptr;
}

std::vector<std::string> Desktop::privateEnvironment() const
{
    // A home, a runtime folder and settings of the desktop's own, so that
    // nothing of the user's session (configuration, its bus, its session
    // manager) changes what the program does.
    const std::string home = m_scratch.file("home");
    return {"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/config", "XDG_CACHE_HOME=" + home + "/cache",
            "XDG_RUNTIME_DIR=" + m_runtime.path(), "LANG=C.UTF-8", "GSETTINGS_BACKEND=memory",
            "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "SESSION_MANAGER"};
}

Process Desktop::startClient(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                             const std::string& logFile, std::optional<std::uint64_t> addressSpace)
{
    std::vector<std::string> all = clientEnvironment();
    all.insert(all.end(), environment.begin(), environment.end());
    return Process(argv, all, logFile, -1, addressSpace);
}

Process Desktop::startProgram(std::optional<std::uint64_t> addressSpace)
{
    return startClient({programPath()}, {}, {}, addressSpace);
}

std::vector<QPoint> Desktop::parkingSpots(int count)
{
    // Beside the main window's frame first, then the desktop's corners; the
    // pointer's image (up to 32 px, below and right of its hot spot) must stay
    // clear of the windows.
    const auto place = mainWindow();
    const auto boxFrame = box();
    const QRect desktop = area();
    std::vector<QPoint> candidates;
    if (place) {
        const QRect f = place->frame;
        candidates = {{f.left() - 48, f.top() + 16}, {f.right() + 16, f.top() + 16},
                      {f.left() - 48, f.bottom() - 48}, {f.right() + 16, f.bottom() - 48}};
    }
    for (QPoint corner : {desktop.topLeft() + QPoint(8, 8), desktop.topRight() + QPoint(-48, 8),
                          desktop.bottomLeft() + QPoint(8, -48), desktop.bottomRight() + QPoint(-48, -48)})
        candidates.push_back(corner);
    std::vector<QPoint> spots;
    for (QPoint c : candidates) {
        const QRect pointerImage(c - QPoint(4, 4), QSize(40, 40));
        if (!desktop.contains(pointerImage) || (place && pointerImage.intersects(place->frame))
            || (boxFrame && pointerImage.intersects(*boxFrame)))
            continue;
        spots.push_back(c);
        if (int(spots.size()) == count)
            break;
    }
    return spots;
}

QPoint Desktop::parkingSpot()
{
    const auto spots = parkingSpots(1);
    return spots.empty() ? area().topLeft() : spots.front();
}

} // namespace e2e
