// The display-server harness from the command line, for the tests written in
// Python (tests/support/desktop_session.py drives it).
//
//   velquin_desktop session [--desktop NAME] [--screen WxH] [--bus] [--refuse-clients]
//       Starts a desktop (BareX by default; Openbox, Weston, Mutter, Scale2), and a
//       session bus with --bus. Prints the environment its clients need, one
//       entry a line (NAME=value sets a variable, a bare NAME removes one),
//       then "ready", and keeps everything up until its standard input ends.
//       Then it stops all it started, and whatever that started in turn.
//       --refuse-clients: a bare X server that refuses every client.
//   velquin_desktop wait-window [--timeout SECONDS] TITLE
//       On $DISPLAY: prints the id of a shown top-level window titled exactly
//       TITLE once there is one; exit status 1 if none came.
//   velquin_desktop find-window TITLE
//       The same, without waiting.
//   velquin_desktop key KEYS
//       On $DISPLAY: presses KEYS (xdotool's names, such as Return or ctrl+q).
//   velquin_desktop grab FILE
//       On $DISPLAY: saves the whole screen as a picture (PNG), to look at.
#include "tests/desktop/desktop.h"
#include "tests/desktop/failure.h"
#include "tests/desktop/session_bus.h"

#include <csignal>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

int usage()
{
    std::fprintf(stderr, "usage: velquin_desktop session [--desktop BareX|Openbox|Weston|Mutter|Scale2] [--screen WxH] "
                         "[--bus] [--refuse-clients]\n"
                         "       velquin_desktop wait-window [--timeout SECONDS] TITLE\n"
                         "       velquin_desktop find-window TITLE\n"
                         "       velquin_desktop key KEYS\n"
                         "       velquin_desktop grab FILE\n");
    return 2;
}

std::optional<e2e::DesktopKind> kindNamed(const std::string& name)
{
    for (e2e::DesktopKind kind : {e2e::DesktopKind::BareX, e2e::DesktopKind::Openbox, e2e::DesktopKind::Weston,
                                  e2e::DesktopKind::Mutter, e2e::DesktopKind::Scale2})
        if (e2e::desktopName(kind) == name)
            return kind;
    return std::nullopt;
}

std::optional<QSize> sizeNamed(const std::string& text)
{
    int width = 0, height = 0;
    if (std::sscanf(text.c_str(), "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0)
        return std::nullopt;
    return QSize(width, height);
}

int session(const std::vector<std::string>& arguments)
{
    e2e::DesktopKind kind = e2e::DesktopKind::BareX;
    std::optional<QSize> screen;
    bool bus = false;
    auto access = e2e::XSession::Access::Open;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (a == "--desktop" && hasValue) {
            const auto named = kindNamed(arguments[++i]);
            if (!named)
                return usage();
            kind = *named;
        } else if (a == "--screen" && hasValue) {
            screen = sizeNamed(arguments[++i]);
            if (!screen)
                return usage();
        } else if (a == "--bus") {
            bus = true;
        } else if (a == "--refuse-clients") {
            access = e2e::XSession::Access::CookieOnly;
        } else {
            return usage();
        }
    }

    // Declared first, so that it goes last: the desktop and the bus stop
    // their own processes, then this ends whatever those left behind.
    e2e::ChildReaper reaper;
    if (!reaper.ok()) {
        std::fprintf(stderr, "velquin_desktop: cannot become the reaper of its children\n");
        return 1;
    }
    const auto desktop = e2e::Desktop::start(kind, {}, screen, access);
    if (!desktop || !desktop->failure().empty()) {
        std::fprintf(stderr, "velquin_desktop: %s\n", desktop ? desktop->failure().c_str() : "no such desktop");
        return 1;
    }
    std::vector<std::string> environment = desktop->clientEnvironment();
    std::unique_ptr<e2e::SessionBus> sessionBus;
    if (bus) {
        sessionBus = std::make_unique<e2e::SessionBus>(environment);
        if (!sessionBus->ok()) {
            std::fprintf(stderr, "velquin_desktop: the session bus did not start\n");
            return 1;
        }
        environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + sessionBus->address());
    }
    for (const std::string& entry : environment)
        std::cout << entry << '\n';
    std::cout << "ready" << std::endl;

    // Up until whoever started this lets go of its standard input.
    std::string ignored;
    while (std::getline(std::cin, ignored)) {
    }
    return 0;
}

std::unique_ptr<e2e::XSession> displayFromEnvironment()
{
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) {
        std::fprintf(stderr, "velquin_desktop: no DISPLAY\n");
        return nullptr;
    }
    auto x = std::make_unique<e2e::XSession>(std::string(name));
    if (!x->ok()) {
        std::fprintf(stderr, "velquin_desktop: cannot connect to %s\n", name);
        return nullptr;
    }
    return x;
}

int findWindow(const std::vector<std::string>& arguments, bool wait)
{
    std::chrono::milliseconds timeout = 30s;
    std::optional<std::string> title;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (wait && arguments[i] == "--timeout" && i + 1 < arguments.size())
            timeout = std::chrono::milliseconds(std::llround(std::atof(arguments[++i].c_str()) * 1000));
        else if (!title)
            title = arguments[i];
        else
            return usage();
    }
    if (!title)
        return usage();
    const auto x = displayFromEnvironment();
    if (!x)
        return 1;
    const auto window = wait ? x->waitForWindow(*title, timeout) : x->findWindow(*title);
    if (!window)
        return 1;
    std::printf("%lu\n", *window);
    return 0;
}

int key(const std::vector<std::string>& arguments)
{
    if (arguments.size() != 1)
        return usage();
    const auto x = displayFromEnvironment();
    if (!x)
        return 1;
    bool failed = false;
    e2e::setFailureReporter([&](const std::string& message) {
        std::fprintf(stderr, "velquin_desktop: %s\n", message.c_str());
        failed = true;
    });
    x->key(arguments[0]);
    return failed ? 1 : 0;
}

int grab(const std::vector<std::string>& arguments)
{
    if (arguments.size() != 1)
        return usage();
    const auto x = displayFromEnvironment();
    if (!x)
        return 1;
    const QImage screen = x->grab(QRect(QPoint(0, 0), x->screenSize()));
    if (screen.isNull() || !screen.save(QString::fromStdString(arguments[0]), "PNG")) {
        std::fprintf(stderr, "velquin_desktop: cannot save the screen to %s\n", arguments[0].c_str());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return usage();
    const std::string command = argv[1];
    const std::vector<std::string> arguments(argv + 2, argv + argc);
    // A test that ends closes the pipe to a session: that ends the session,
    // not this process with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    if (command == "session")
        return session(arguments);
    if (command == "wait-window")
        return findWindow(arguments, true);
    if (command == "find-window")
        return findWindow(arguments, false);
    if (command == "key")
        return key(arguments);
    if (command == "grab")
        return grab(arguments);
    return usage();
}
