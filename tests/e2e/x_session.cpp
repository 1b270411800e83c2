/*
 * Runs helper programs and an Xvfb display for the end-to-end tests, then queries and drives that
 * display. Process forks and execs a child with a merged environment, its output in a log file, an
 * optional descriptor handed over as 3 and an optional address-space limit; it kills the child
 * when it is destroyed. XSession installs a process-wide X error handler, starts Xvfb, reads the
 * display number the server reports through a pipe, and opens a connection that every later query,
 * xdotool call and grab uses. A stack of WindowMayVanish entries, consulted by that handler, lets
 * queries about a window that has just been destroyed end quietly instead of failing the test.
 */
#include "tests/e2e/x_session.h"

// Before Xlib, whose macros (None, Bool) clash with gtest's names.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace e2e {

namespace {

using namespace std::chrono_literals;

// The pointers point into the strings' own buffers, so they are valid only while `strings` lives
// unchanged; the trailing null ends the list as execve needs.
std::vector<char*> cStrings(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (std::string& s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// "DISPLAY=:3" gives "DISPLAY"; an entry with no '=' gives the whole entry, because find returns
// npos.
std::string nameOf(const std::string& entry)
{
    return entry.substr(0, entry.find('='));
}

// The file a command name runs, looked up in PATH before forking: the child
// then only makes calls that are safe after a fork.
std::string executable(const std::string& command)
{
    if (command.find('/') != std::string::npos)
        return command;
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    // Using `<=` tries the empty folder after a trailing colon as well: for "a:" it tries "a/cmd",
    // then "/cmd", then stops at start 3.
    for (std::size_t start = 0; start <= folders.size();) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::string candidate = folders.substr(start, end - start) + "/" + command;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    // Not found: execve then fails in the child, which exits with 127.
    return command;
}

// A window listed a moment ago may be destroyed before a query about it
// arrives (a window manager's transient windows, a box being closed). While
// one of these is alive, a BadWindow naming its window only marks it gone.
struct VanishingWindow {
    Display* display = nullptr;
    unsigned long window = 0;
    bool gone = false;
    // The entry that was on top when this one was pushed, so that live entries form a stack.
    VanishingWindow* previous = nullptr;
};
// Top of the stack of live entries that reportXError walks.
VanishingWindow* vanishing = nullptr;

class WindowMayVanish {
public:
    // Pushes its entry; the destructor pops it again, so these objects must end in the reverse
    // order of their creation, as scoped locals do.
    WindowMayVanish(Display* display, unsigned long window) : m_entry {display, window, false, vanishing}
    {
        vanishing = &m_entry;
    }
    ~WindowMayVanish() { vanishing = m_entry.previous; }
    // Copying is deleted because the address of m_entry is held in `vanishing`.
    WindowMayVanish(const WindowMayVanish&) = delete;
    WindowMayVanish& operator=(const WindowMayVanish&) = delete;
    bool gone() const { return m_entry.gone; }

private:
    VanishingWindow m_entry;
};

// Only a BadWindow or BadDrawable on the very display and window of a live entry is absorbed. Any
// other error becomes a non-fatal test failure, and the return value is ignored by Xlib.
int reportXError(Display* display, XErrorEvent* error)
{
    for (VanishingWindow* v = vanishing; v; v = v->previous) {
        if (v->display == display && v->window == error->resourceid
            && (error->error_code == BadWindow || error->error_code == BadDrawable)) {
            v->gone = true;
            return 0;
        }
    }
    char text[256] = {};
    XGetErrorText(display, error->error_code, text, sizeof text);
    ADD_FAILURE() << "X error: " << text << " (request " << int(error->request_code) << "." << int(error->minor_code)
                  << ", resource 0x" << std::hex << error->resourceid << ")";
    return 0;
}

// The display number Xvfb writes on its -displayfd once it accepts connections.
std::string readDisplayNumber(int fd, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    std::string number;
    while (std::chrono::steady_clock::now() < end) {
        // A 100 ms poll lets the deadline be checked even while the server stays silent.
        pollfd p {fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        char c = 0;
        // One byte at a time, so nothing after the newline is consumed; end of file (the server
        // exited) or a timeout gives an empty number.
        if (read(fd, &c, 1) != 1)
            break; // the server ended before it was ready
        if (c == '\n')
            return number;
        number += c;
    }
    return {};
}

} // namespace

Process::Process(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                 const std::string& logFile, int fd3, std::optional<std::uint64_t> addressSpace)
{
    std::vector<std::string> args = argv;
    std::vector<std::string> childEnvironment;
    // Inherited entries whose name matches any change are dropped, then each change holding '=' is
    // appended: {"DISPLAY=:5", "LANG"} sets DISPLAY and removes LANG altogether.
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        for (const std::string& change : environment)
            replaced |= nameOf(entry) == nameOf(change);
        if (!replaced)
            childEnvironment.push_back(entry);
    }
    for (const std::string& change : environment) {
        if (change.find('=') != std::string::npos)
            childEnvironment.push_back(change);
    }
    // Everything that allocates is done here, before the fork.
    const std::string file = executable(args[0]);
    auto argvPointers = cStrings(args);
    auto envPointers = cStrings(childEnvironment);
    const std::string output = logFile.empty() ? "/dev/null" : logFile;
    const pid_t parent = getpid();

    // fork and exec rather than posix_spawn: the child asks to be sent SIGTERM
    // when the test dies, so that no server outlives a killed test run.
    m_pid = fork();
    // The parent returns here, and so does a failed fork, which leaves m_pid at -1 so that
    // running() reports false.
    if (m_pid != 0)
        return;
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the parent died before prctl took effect, no SIGTERM would ever come, so the child gives
    // up.
    if (getppid() != parent)
        _exit(127);
    const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (out < 0)
        _exit(127);
    // Standard output always goes to the file or /dev/null; standard error is redirected only when
    // a log file is given, and otherwise stays the parent's.
    dup2(out, STDOUT_FILENO);
    if (!logFile.empty())
        dup2(out, STDERR_FILENO);
    // The pipe end passed here is close-on-exec; dup2 onto 3 gives a copy without that flag, so it
    // survives execve.
    if (fd3 >= 0) {
        if (fd3 == 3)
            fcntl(3, F_SETFD, 0); // dup2 onto itself would keep close-on-exec
        else
            dup2(fd3, 3);
    }
    if (addressSpace) {
        // Soft and hard limits are equal, so the child cannot raise it.
        const rlimit limit {rlim_t(*addressSpace), rlim_t(*addressSpace)};
        if (setrlimit(RLIMIT_AS, &limit) != 0)
            _exit(127);
    }
    execve(file.c_str(), argvPointers.data(), envPointers.data());
    // 127 is also the status a shell reports for a command it cannot run.
    _exit(127);
}

Process::~Process()
{
    kill();
}

// A moved-from object holds -1, so its destructor kills nothing.
Process::Process(Process&& other) noexcept : m_pid(other.m_pid), m_status(other.m_status)
{
    other.m_pid = -1;
}

Process& Process::operator=(Process&& other) noexcept
{
    if (this != &other) {
        kill();
        m_pid = other.m_pid;
        m_status = other.m_status;
        other.m_pid = -1;
    }
    return *this;
}

bool Process::running()
{
    // Once reaped, the pid cannot be waited for again, so the cached status answers.
    if (m_pid <= 0 || m_status)
        return false;
    int status = 0;
    if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
        // An exit code as is, or 128 plus the signal: SIGTERM (15) gives 143.
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return false;
    }
    return true;
}

std::optional<int> Process::waitForExit(std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (running() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(10ms);
    // One more check catches an exit that happened right at the deadline; the result is empty only
    // if the child still runs.
    running();
    return m_status;
}

void Process::kill()
{
    // SIGTERM first with two seconds' grace, then SIGKILL; the pid is dropped afterwards whatever
    // happened, while a status already read is kept.
    if (m_pid > 0 && running()) {
        ::kill(m_pid, SIGTERM);
        if (!waitForExit(2000ms)) {
            ::kill(m_pid, SIGKILL);
            waitForExit(2000ms);
        }
    }
    m_pid = -1;
}

// If mkdtemp fails, m_path stays empty and the destructor removes nothing.
TempDir::TempDir()
{
    const std::filesystem::path base = std::filesystem::temp_directory_path() / "velquin-e2e-XXXXXX";
    std::string pattern = base.string();
    // mkdtemp makes the folder with mode 0700.
    if (mkdtemp(pattern.data()))
        m_path = pattern;
}

TempDir::~TempDir()
{
    if (!m_path.empty()) {
        // The error_code overload keeps the destructor from throwing.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    // The condition is tested before any sleep, so one already true returns at once, and even a
    // zero timeout tests it once.
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// The condition must hold at every check, including one made after the period has ended.
bool holdsThroughout(const std::function<bool()>& condition, std::chrono::milliseconds period)
{
    const auto end = std::chrono::steady_clock::now() + period;
    do {
        if (!condition())
            return false;
        std::this_thread::sleep_for(20ms);
    } while (std::chrono::steady_clock::now() < end);
    return condition();
}

XSession::XSession(QSize screen) : m_screen(screen)
{
    // Installed before any connection exists, so that every error on any display goes through it.
    XSetErrorHandler(reportXError);
    int fds[2];
    // Close-on-exec keeps both ends out of Xvfb except the copy Process places at descriptor 3.
    if (pipe2(fds, O_CLOEXEC) != 0)
        return;
    const std::string geometry = std::to_string(screen.width()) + "x" + std::to_string(screen.height()) + "x24";
    // The server picks a free display number itself and tells it on descriptor 3;
    // its notes on the numbers it found taken are of no interest.
    m_server = Process({"Xvfb", "-displayfd", "3", "-screen", "0", geometry, "-nolisten", "tcp", "-noreset"}, {},
                       "/dev/null", fds[1]);
    // The parent closes its write end so that a server which dies makes the read see end of file.
    close(fds[1]);
    const std::string number = readDisplayNumber(fds[0], 10s);
    close(fds[0]);
    // Without a number no connection is opened and m_name is left unset.
    if (number.empty())
        return;
    m_name = ":" + number;
    m_display = XOpenDisplay(m_name.c_str());
}

XSession::~XSession()
{
    if (m_display)
        XCloseDisplay(m_display);
}

unsigned long XSession::rootWindow() const
{
    return DefaultRootWindow(m_display);
}

std::string programPath()
{
    // Three parent steps go from build/tests/e2e/e2e_test up to the build folder.
    const std::filesystem::path self = std::filesystem::canonical("/proc/self/exe");
    // tests/e2e/e2e_test -> velquin at the top of the build folder.
    return (self.parent_path().parent_path().parent_path() / "velquin").string();
}

std::string XSession::windowTitle(unsigned long window)
{
    // _NET_WM_NAME as UTF8_STRING is tried first, then WM_NAME; a window that has gone or has
    // neither gives an empty title.
    WindowMayVanish mayVanish(m_display, window);
    const Atom utf8 = XInternAtom(m_display, "UTF8_STRING", False);
    const Atom netName = XInternAtom(m_display, "_NET_WM_NAME", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(m_display, window, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data)
            == Success
        && data) {
        title.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
        return title;
    }
    char* name = nullptr;
    // XGetWindowProperty waits for its reply, so a BadWindow for it has been handled by now and no
    // second query is sent.
    if (!mayVanish.gone() && XFetchName(m_display, window, &name) && name) {
        title = name;
        XFree(name);
    }
    return title;
}

namespace {

// Only viewable windows count: a window mapped under an unmapped ancestor is left out.
std::vector<Window> viewableChildren(Display* display, Window parent)
{
    std::vector<Window> out;
    WindowMayVanish mayVanish(display, parent);
    Window root, parentOut;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, parent, &root, &parentOut, &children, &count))
        return out;
    for (unsigned i = 0; i < count; ++i) {
        // A child listed by XQueryTree may be destroyed before its attributes are read.
        WindowMayVanish childMayVanish(display, children[i]);
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable)
            out.push_back(children[i]);
    }
    if (children)
        XFree(children);
    return out;
}

} // namespace

// The search goes one level below top-level windows, which reaches a client inside a window
// manager's frame. Children come bottom-most first, so with equal titles the lowest is found.
std::optional<unsigned long> XSession::findWindow(const std::string& title)
{
    for (Window top : viewableChildren(m_display, rootWindow())) {
        if (windowTitle(top) == title)
            return top;
        for (Window client : viewableChildren(m_display, top)) {
            if (windowTitle(client) == title)
                return client;
        }
    }
    return std::nullopt;
}

std::optional<unsigned long> XSession::findWindowByTitlePrefix(const std::string& prefix)
{
    for (Window top : viewableChildren(m_display, rootWindow())) {
        if (windowTitle(top).starts_with(prefix))
            return top;
    }
    return std::nullopt;
}

std::optional<unsigned long> XSession::waitForWindow(const std::string& title, std::chrono::milliseconds timeout)
{
    std::optional<unsigned long> found;
    // The last search result is kept, so a timeout yields nullopt.
    waitUntil([&] { return (found = findWindow(title)).has_value(); }, timeout);
    return found;
}

// The position is the window's origin in root coordinates and the size excludes the border; a
// window that has vanished gives an empty rectangle.
QRect XSession::windowGeometry(unsigned long window)
{
    WindowMayVanish mayVanish(m_display, window);
    XWindowAttributes attributes {};
    int x = 0, y = 0;
    Window child;
    if (!XGetWindowAttributes(m_display, window, &attributes)
        || !XTranslateCoordinates(m_display, window, rootWindow(), 0, 0, &x, &y, &child) || mayVanish.gone())
        return {};
    return {x, y, attributes.width, attributes.height};
}

// Climbs parents until the window just below the root, returning the window itself when it is
// top-level or a query fails.
unsigned long XSession::frameOf(unsigned long window)
{
    Window current = window;
    for (;;) {
        WindowMayVanish mayVanish(m_display, current);
        Window root, parent;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(m_display, current, &root, &parent, &children, &count))
            return current;
        if (children)
            XFree(children);
        if (parent == root || parent == 0)
            return current;
        current = parent;
    }
}

// Depth-first: each child is followed by all its descendants before its next sibling.
std::vector<unsigned long> XSession::viewableDescendants(unsigned long window)
{
    std::vector<unsigned long> out;
    for (Window child : viewableChildren(m_display, window)) {
        out.push_back(child);
        for (unsigned long grandchild : viewableDescendants(child))
            out.push_back(grandchild);
    }
    return out;
}

std::vector<long> XSession::property(unsigned long window, const char* name)
{
    WindowMayVanish mayVanish(m_display, window);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::vector<long> values;
    if (XGetWindowProperty(m_display, window, XInternAtom(m_display, name, False), 0, 1024, False, AnyPropertyType,
                           &type, &format, &count, &after, &data)
            == Success
        && data) {
        // Xlib hands out format-32 data as an array of long; properties of other formats give an
        // empty result.
        if (format == 32) {
            const long* items = reinterpret_cast<const long*>(data);
            values.assign(items, items + count);
        }
        XFree(data);
    }
    return values;
}

bool XSession::windowManagerRoundTrip(std::chrono::milliseconds timeout)
{
    // The window manager answers for a window it does not manage (yet) by
    // setting _NET_FRAME_EXTENTS on it: a window of our own, never mapped.
    const Atom request = XInternAtom(m_display, "_NET_REQUEST_FRAME_EXTENTS", False);
    const Atom extents = XInternAtom(m_display, "_NET_FRAME_EXTENTS", False);
    // A 1 x 1 window that is never mapped; input is selected before the request goes out so that
    // the answer cannot be missed.
    const Window probe = XCreateSimpleWindow(m_display, rootWindow(), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(m_display, probe, PropertyChangeMask);
    XEvent message {};
    message.xclient.type = ClientMessage;
    message.xclient.window = probe;
    message.xclient.message_type = request;
    message.xclient.format = 32;
    // Sent to the root with the substructure masks so that the window manager receives it.
    XSendEvent(m_display, rootWindow(), False, SubstructureRedirectMask | SubstructureNotifyMask, &message);
    XFlush(m_display);
    const bool answered = waitUntil(
        [&] {
            XEvent event;
            // All queued property events on the probe are drained, and changes to other properties
            // are skipped.
            while (XCheckTypedWindowEvent(m_display, probe, PropertyNotify, &event)) {
                if (event.xproperty.atom == extents)
                    return true;
            }
            return false;
        },
        timeout);
    XDestroyWindow(m_display, probe);
    // The sync makes sure the destroy has reached the server before the method returns.
    XSync(m_display, False);
    return answered;
}

void XSession::xdotool(const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv = {"xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    Process tool(argv, {"DISPLAY=" + m_name});
    const auto status = tool.waitForExit(10s);
    // An empty status (a timeout) also compares unequal to 0; the tool is then killed when it goes
    // out of scope.
    if (status != 0) {
        std::string line;
        for (const std::string& a : arguments)
            line += " " + a;
        ADD_FAILURE() << "xdotool" << line << " failed (" << (status ? std::to_string(*status) : "timed out") << ")";
    }
}

void XSession::moveTo(QPoint p)
{
    // xdotool's --sync waits for the pointer to move, which it may not do when
    // it is there already.
    if (pointer() == p)
        return;
    xdotool({"mousemove", "--sync", std::to_string(p.x()), std::to_string(p.y())});
}

void XSession::press()
{
    xdotool({"mousedown", "1"});
}

void XSession::release()
{
    xdotool({"mouseup", "1"});
}

// The move comes first, so the click lands at `p`.
void XSession::click(QPoint p)
{
    moveTo(p);
    xdotool({"click", "1"});
}

void XSession::key(const std::string& keys)
{
    xdotool({"key", keys});
}

void XSession::focus(unsigned long window)
{
    xdotool({"windowfocus", "--sync", std::to_string(window)});
}

QPoint XSession::pointer()
{
    Window root, child;
    int x = 0, y = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    XQueryPointer(m_display, rootWindow(), &root, &child, &x, &y, &wx, &wy, &mask);
    // Root coordinates, since the query is made on the root window.
    return {x, y};
}

QImage XSession::grab(QRect area)
{
    // Earlier requests must reach the server before the screen is read; an area reaching outside
    // the screen makes XGetImage fail.
    XSync(m_display, False);
    XImage* image = XGetImage(m_display, rootWindow(), area.x(), area.y(), unsigned(area.width()),
                              unsigned(area.height()), AllPlanes, ZPixmap);
    if (!image)
        return {};
    QImage picture(area.size(), QImage::Format_RGB32);
    // The fast path takes 32-bit little-endian pixels laid out as 0xRRGGBB; anything else goes
    // through XGetPixel, keeping the low 24 bits.
    const bool direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst && image->red_mask == 0xFF0000
        && image->green_mask == 0xFF00 && image->blue_mask == 0xFF;
    for (int y = 0; y < area.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(picture.scanLine(y));
        if (direct) {
            const auto* source =
                reinterpret_cast<const quint32*>(image->data + std::ptrdiff_t(y) * image->bytes_per_line);
            for (int x = 0; x < area.width(); ++x)
                line[x] = 0xFF000000u | source[x];
        } else {
            for (int x = 0; x < area.width(); ++x)
                line[x] = 0xFF000000u | quint32(XGetPixel(image, x, y) & 0xFFFFFF);
        }
    }
    XDestroyImage(image);
    return picture;
}

} // namespace e2e
