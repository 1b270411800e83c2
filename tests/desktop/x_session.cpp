/*
 * Runs a private Xvfb, or joins an existing display, and drives it through Xlib. Xvfb reports its
 * display number on a pipe, and an optional cookie file limits who may connect. One process-wide
 * Xlib error handler turns every X error into a reported failure. The exceptions are errors about
 * windows that a live WindowMayVanish guard covers, since those windows may be destroyed in the
 * middle of a query. Window lookups walk the window tree through those guards. Input goes through
 * short-lived xdotool processes or through XTest on this connection, and grab converts the
 * server's image into a QImage.
 */
#include "tests/desktop/x_session.h"

#include "tests/desktop/failure.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xrandr.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <string_view>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace e2e {

namespace {

using namespace std::chrono_literals;

// A window listed a moment ago may be destroyed before a query about it
// arrives (a window manager's transient windows, a box being closed). While
// one of these is alive, a BadWindow naming its window only marks it gone.
struct VanishingWindow {
    Display* display = nullptr;
    unsigned long window = 0;
    bool gone = false;
    VanishingWindow* previous = nullptr;
};
// Top of a stack of live guards, linked through `previous`; nested guards, such as a parent and
// then a child in viewableChildren, push onto it in turn.
VanishingWindow* vanishing = nullptr;

class WindowMayVanish {
public:
    // The guard pushes a pointer to its own member, so it must not be copied or moved, and guards
    // must end in reverse order of creation, which scoping ensures.
    WindowMayVanish(Display* display, unsigned long window) : m_entry {display, window, false, vanishing}
    {
        vanishing = &m_entry;
    }
    ~WindowMayVanish() { vanishing = m_entry.previous; }
    WindowMayVanish(const WindowMayVanish&) = delete;
    WindowMayVanish& operator=(const WindowMayVanish&) = delete;
    bool gone() const { return m_entry.gone; }

private:
    VanishingWindow m_entry;
};

int reportXError(Display* display, XErrorEvent* error)
{
    // The handler checks every live entry, not only the newest, so an error about an outer guard's
    // window still matches while an inner guard is alive.
    for (VanishingWindow* v = vanishing; v; v = v->previous) {
        if (v->display == display && v->window == error->resourceid
            && (error->error_code == BadWindow || error->error_code == BadDrawable)) {
            v->gone = true;
            return 0;
        }
    }
    char text[256] = {};
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::ostringstream message;
    // The message names the error text, the major and minor request codes, and the resource in
    // hex.
    message << "X error: " << text << " (request " << int(error->request_code) << "." << int(error->minor_code)
            << ", resource 0x" << std::hex << error->resourceid << ")";
    reportFailure(message.str());
    return 0;
}

} // namespace

XSession::XSession(QSize screen, Access access) : m_screen(screen)
{
    // The screen size becomes Xvfb's WxHx24 form, for example 1280x800 gives "1280x800x24". With
    // -noreset, the server does not reset when its last client disconnects.
    std::vector<std::string> argv = {"Xvfb", "-displayfd", "3", "-screen", "0",
                                     std::to_string(screen.width()) + "x" + std::to_string(screen.height()) + "x24",
                                     "-nolisten", "tcp", "-noreset"};
    std::vector<char> cookie(16);
    if (access == Access::CookieOnly) {
        // One cookie for any display, in the Xauthority format: a server
        // that asks for it refuses every client that does not bring it.
        std::ifstream("/dev/urandom").read(cookie.data(), std::streamsize(cookie.size()));
        // The file sits in the private TempDir, and its path is also passed to xdotool later as
        // XAUTHORITY.
        std::ofstream out(m_cookies.file("cookies"), std::ios::binary);
        // Each field is a 2-byte big-endian length followed by its bytes. For example,
        // "MIT-MAGIC-COOKIE-1" is written as 0x00 0x12 and then its 18 characters.
        const auto field = [&](std::string_view bytes) {
            out.put(char(bytes.size() >> 8)).put(char(bytes.size() & 0xFF)).write(bytes.data(), std::streamsize(bytes.size()));
        };
        out.put(char(0xFF)).put(char(0xFF)); // FamilyWild
        field("");
        field("");
        field("MIT-MAGIC-COOKIE-1");
        field(std::string_view(cookie.data(), cookie.size()));
        argv.insert(argv.end(), {"-auth", m_cookies.file("cookies")});
    }
    int fds[2];
    // On any failure from here on, m_name or m_display stays unset, so ok() is false.
    if (pipe2(fds, O_CLOEXEC) != 0)
        return;
    // The server picks a free display number itself and tells it on descriptor 3;
    // its notes on the numbers it found taken are of no interest.
    m_server = Process(argv, {}, "/dev/null", fds[1]);
    close(fds[1]);
    // An empty line, from a server that exited or never answered within 10 s, leaves the session
    // without a connection.
    const std::string number = readLineFrom(fds[0], 10s);
    close(fds[0]);
    if (number.empty())
        return;
    // A number line of "1" gives the display name ":1".
    m_name = ":" + number;
    if (access == Access::CookieOnly) {
        // XSetAuthorization takes a non-const char*, hence the array; sizeof counts the
        // terminating NUL, so 1 is subtracted.
        char protocol[] = "MIT-MAGIC-COOKIE-1";
        // The cookie is set before connect(), because XOpenDisplay uses it for the connection it
        // opens.
        XSetAuthorization(protocol, int(sizeof protocol - 1), cookie.data(), int(cookie.size()));
    }
    connect();
}

XSession::XSession(const std::string& existingDisplay) : m_name(existingDisplay)
{
    connect();
    if (m_display)
        m_screen = {DisplayWidth(m_display, DefaultScreen(m_display)), DisplayHeight(m_display, DefaultScreen(m_display))};
}

void XSession::connect()
{
    // XSetErrorHandler is global to the process, not per display, which is why entries in
    // `vanishing` also record their display.
    XSetErrorHandler(reportXError);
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

bool XSession::setMonitors(const std::vector<Monitor>& monitors)
{
    if (!m_display || monitors.empty())
        return false;
    const Window root = DefaultRootWindow(m_display);
    XRRScreenResources* resources = XRRGetScreenResources(m_display, root);
    // Without at least one output, there is nothing for the first monitor to take over, and
    // nothing is changed.
    if (!resources || resources->noutput < 1) {
        if (resources)
            XRRFreeScreenResources(resources);
        return false;
    }
    const RROutput screenOutput = resources->outputs[0];
    XRRFreeScreenResources(resources);
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const Monitor& wanted = monitors[i];
        // The first takes the output, which removes the server's own
        // monitor of the whole screen; the others have none.
        XRRMonitorInfo* monitor = XRRAllocateMonitor(m_display, i == 0 ? 1 : 0);
        monitor->name = XInternAtom(m_display, wanted.name.c_str(), False);
        monitor->primary = wanted.primary;
        monitor->x = wanted.area.x();
        monitor->y = wanted.area.y();
        monitor->width = wanted.area.width();
        monitor->height = wanted.area.height();
        // About 96 dots an inch.
        monitor->mwidth = wanted.area.width() * 254 / 960;
        monitor->mheight = wanted.area.height() * 254 / 960;
        if (i == 0)
            monitor->outputs[0] = screenOutput;
        XRRSetMonitor(m_display, root, monitor);
        XRRFreeMonitors(monitor);
    }
    // The sync makes the server apply every SetMonitor, and report any errors, before the monitors
    // are counted.
    XSync(m_display, False);
    int count = 0;
    XRRMonitorInfo* set = XRRGetMonitors(m_display, root, False, &count);
    if (set)
        XRRFreeMonitors(set);
    // Success means the server now lists exactly as many monitors as were asked for; a leftover or
    // missing monitor makes the counts differ.
    return count == int(monitors.size());
}

std::string programPath()
{
    // VELQUIN_PROGRAM must be defined as a string when this file is compiled.
    return VELQUIN_PROGRAM;
}

std::string XSession::windowTitle(unsigned long window)
{
    // The guard comes first, so a window destroyed during these queries only marks it gone instead
    // of reporting a failure.
    WindowMayVanish mayVanish(m_display, window);
    const Atom utf8 = XInternAtom(m_display, "UTF8_STRING", False);
    const Atom netName = XInternAtom(m_display, "_NET_WM_NAME", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string title;
    // At most 1024 longs (4096 bytes) of a UTF8_STRING _NET_WM_NAME are read. A missing property
    // or one of another type leaves data null and falls through to WM_NAME.
    if (XGetWindowProperty(m_display, window, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data)
            == Success
        && data) {
        title.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
        return title;
    }
    char* name = nullptr;
    // If the first query found the window gone, XFetchName is skipped, and the title is empty.
    if (!mayVanish.gone() && XFetchName(m_display, window, &name) && name) {
        title = name;
        XFree(name);
    }
    return title;
}

namespace {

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
        // A child listed by XQueryTree may be destroyed before its attributes are asked for; it
        // then fails XGetWindowAttributes and is left out.
        WindowMayVanish childMayVanish(display, children[i]);
        XWindowAttributes attributes;
        // IsViewable means the window is mapped and so are all its ancestors, not merely mapped.
        if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable)
            out.push_back(children[i]);
    }
    if (children)
        XFree(children);
    return out;
}

} // namespace

std::optional<unsigned long> XSession::findWindow(const std::string& title)
{
    // XQueryTree lists children bottom-most first. Among equal titles, the lowest top-level window
    // wins, and a top-level window is checked before its own children.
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
    // Only direct children of the root are compared here; the windows inside them are not.
    for (Window top : viewableChildren(m_display, rootWindow())) {
        if (windowTitle(top).starts_with(prefix))
            return top;
    }
    return std::nullopt;
}

std::optional<unsigned long> XSession::waitForWindow(const std::string& title, std::chrono::milliseconds timeout)
{
    std::optional<unsigned long> found;
    // `found` is overwritten on every poll, so after a timeout it holds the last, empty result.
    waitUntil([&] { return (found = findWindow(title)).has_value(); }, timeout);
    return found;
}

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
        // The walk climbs until the parent is the root; it returns the window itself if the window
        // is top-level, is the root (parent 0), or cannot be queried.
        if (parent == root || parent == 0)
            return current;
        current = parent;
    }
}

std::vector<unsigned long> XSession::viewableDescendants(unsigned long window)
{
    std::vector<unsigned long> out;
    // Depth-first preorder: each child comes before its own descendants.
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
        // Xlib returns format-32 items as longs, so count items are read as long. Properties of 8-
        // or 16-bit format give an empty result.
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
    // The probe is a 1x1 window that is never mapped. PropertyChangeMask is selected before the
    // request goes out, so the answer cannot arrive unseen.
    const Window probe = XCreateSimpleWindow(m_display, rootWindow(), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(m_display, probe, PropertyChangeMask);
    XEvent message {};
    message.xclient.type = ClientMessage;
    message.xclient.window = probe;
    message.xclient.message_type = request;
    message.xclient.format = 32;
    // The request goes to the root with the substructure masks, which is where a window manager
    // listens for such requests.
    XSendEvent(m_display, rootWindow(), False, SubstructureRedirectMask | SubstructureNotifyMask, &message);
    XFlush(m_display);
    const bool answered = waitUntil(
        [&] {
            XEvent event;
            // Each poll drains the probe's PropertyNotify events; property changes other than
            // _NET_FRAME_EXTENTS are discarded.
            while (XCheckTypedWindowEvent(m_display, probe, PropertyNotify, &event)) {
                if (event.xproperty.atom == extents)
                    return true;
            }
            return false;
        },
        timeout);
    // The probe is destroyed, and the sync waits for that, whether or not an answer came.
    XDestroyWindow(m_display, probe);
    XSync(m_display, False);
    return answered;
}

std::optional<int> XSession::runXdotool(const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv = {"xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> environment = {"DISPLAY=" + m_name};
    if (m_cookies.ok() && std::filesystem::exists(m_cookies.file("cookies")))
        environment.push_back("XAUTHORITY=" + m_cookies.file("cookies"));
    // The Process is a temporary that goes at the end of this statement, which per its header
    // kills and reaps an xdotool still running after 10 s; that case gives nullopt.
    return Process(argv, environment).waitForExit(10s);
}

bool XSession::tryXdotool(const std::vector<std::string>& arguments)
{
    // An empty optional compares unequal to 0, so a timed-out xdotool counts as failed.
    return runXdotool(arguments) == 0;
}

void XSession::xdotool(const std::vector<std::string>& arguments)
{
    const auto status = runXdotool(arguments);
    if (status != 0) {
        std::string line;
        for (const std::string& a : arguments)
            line += " " + a;
        // For example, "key ctrl+q" exiting with 1 reports "xdotool key ctrl+q failed (1)".
        reportFailure("xdotool" + line + " failed (" + (status ? std::to_string(*status) : "timed out") + ")");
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

void XSession::click(QPoint p)
{
    moveTo(p);
    // The click goes wherever the pointer is, which moveTo has just set.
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
    // The return value is not checked; on failure x and y stay 0.
    XQueryPointer(m_display, rootWindow(), &root, &child, &x, &y, &wx, &wy, &mask);
    return {x, y};
}

void XSession::sendMove(QPoint p)
{
    // Screen -1 means the current screen. XFlush sends the request without waiting, unlike
    // xdotool's --sync.
    XTestFakeMotionEvent(m_display, -1, p.x(), p.y(), CurrentTime);
    XFlush(m_display);
}

void XSession::sendButton(bool down)
{
    // This presses or releases button 1.
    XTestFakeButtonEvent(m_display, 1, down, CurrentTime);
    XFlush(m_display);
}

void XSession::sync()
{
    XSync(m_display, False);
}

std::optional<long> XSession::ownerPid(unsigned long window)
{
    const std::vector<long> pid = property(window, "_NET_WM_PID");
    // Only a single item is taken as a pid; a missing or longer property gives nullopt.
    if (pid.size() != 1)
        return std::nullopt;
    return pid.front();
}

QImage XSession::grab(QRect area)
{
    // The sync makes sure earlier requests on this connection have been handled before the pixels
    // are read.
    XSync(m_display, False);
    XImage* image = XGetImage(m_display, rootWindow(), area.x(), area.y(), unsigned(area.width()),
                              unsigned(area.height()), AllPlanes, ZPixmap);
    if (!image)
        return {};
    QImage picture(area.size(), QImage::Format_RGB32);
    // When the server's pixels already have QImage RGB32's layout, whole 32-bit words are copied
    // with alpha forced opaque. Otherwise each pixel goes through XGetPixel, keeping its low 24
    // bits.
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
