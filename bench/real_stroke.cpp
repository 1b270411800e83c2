// What a real stroke costs the real program, against a plain Qt scribble
// program (bench/scribble_reference.cpp) fed the very same input. Both run on
// a private Xvfb and get the same paced pointer moves through XTest: first a
// hover pass along the path with the button up, then the same path with the
// button held. Each pass is charged with the CPU time every thread of the
// process spent on it (/proc/PID/task/*/schedstat), read once the process
// has gone quiet, so the figure is what the moves cost and nothing else. The
// programs take turns, a fresh process each run, and the medians are printed.
//
//   velquin_real_stroke [--runs N] [--moves N] [--interval-us N] [--only velquin|reference]
//                       [--callgrind FILE-PREFIX]
//
// --callgrind runs Velquin alone under valgrind's callgrind, waits for each
// move to be handled before sending the next (so no move is merged into
// another), and has callgrind dump its counts for each pass on its own:
// FILE-PREFIX.PID.1 is the hover pass, FILE-PREFIX.PID.2 the stroke. Build
// with -g for line numbers; valgrind itself is not among ./dev's packages.
#include "bench/stroke_path.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string hintTitle = "Marnothmarnoth.example";
constexpr int windowWidth = 354;
constexpr int windowHeight = 692;

// A child process, killed and reaped when the handle goes. Its standard
// output is either dropped or kept in a pipe to read lines from.
class Process {
public:
    enum class Output { Discard, Capture };

    Process() = default;
    Process(std::vector<std::string> argv, const std::vector<std::string>& extraEnvironment, Output output)
    {
        std::vector<std::string> environment;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            const auto sameName = [&](const std::string& extra) {
                return entry.substr(0, entry.find('=')) == extra.substr(0, extra.find('='));
            };
            if (std::none_of(extraEnvironment.begin(), extraEnvironment.end(), sameName))
                environment.push_back(entry);
        }
        environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());

        int pipeEnds[2] = {-1, -1};
        if (output == Output::Capture && pipe2(pipeEnds, O_CLOEXEC) != 0)
            throw std::runtime_error("no pipe for " + argv[0] + "'s output");
        std::vector<char*> argvPointers = pointers(argv);
        std::vector<char*> environmentPointers = pointers(environment);
        m_pid = fork();
        if (m_pid < 0) {
            if (pipeEnds[0] >= 0) {
                close(pipeEnds[0]);
                close(pipeEnds[1]);
            }
            throw std::runtime_error("cannot start " + argv[0]);
        }
        if (m_pid == 0) {
            // The child goes with the measurement even if that is killed
            // outright and never gets to clean up.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            const int nothing = open("/dev/null", O_WRONLY);
            dup2(pipeEnds[1] >= 0 ? pipeEnds[1] : nothing, STDOUT_FILENO);
            dup2(nothing, STDERR_FILENO);
            execvpe(argvPointers[0], argvPointers.data(), environmentPointers.data());
            _exit(127);
        }
        if (pipeEnds[1] >= 0)
            close(pipeEnds[1]);
        m_output = pipeEnds[0];
    }
    ~Process() { kill(); }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    Process(Process&& other) noexcept { *this = std::move(other); }
    Process& operator=(Process&& other) noexcept
    {
        if (this != &other) {
            kill();
            std::swap(m_pid, other.m_pid);
            std::swap(m_exited, other.m_exited);
            std::swap(m_output, other.m_output);
            std::swap(m_buffer, other.m_buffer);
        }
        return *this;
    }

    pid_t pid() const { return m_pid; }

    bool running()
    {
        if (m_pid <= 0 || m_exited)
            return false;
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid)
            m_exited = true;
        return !m_exited;
    }

    bool waitForExit(Clock::duration timeout)
    {
        const auto end = Clock::now() + timeout;
        while (running() && Clock::now() < end)
            std::this_thread::sleep_for(5ms);
        return !running();
    }

    // The next line of captured output, without its newline.
    std::optional<std::string> readLine(Clock::duration timeout)
    {
        const auto end = Clock::now() + timeout;
        while (m_output >= 0) {
            if (const auto newline = m_buffer.find('\n'); newline != std::string::npos) {
                std::string line = m_buffer.substr(0, newline);
                m_buffer.erase(0, newline + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            pollfd readable {m_output, POLLIN, 0};
            if (left <= 0 || poll(&readable, 1, int(left)) <= 0)
                return std::nullopt;
            char chunk[256];
            const ssize_t got = read(m_output, chunk, sizeof chunk);
            if (got <= 0)
                return std::nullopt;
            m_buffer.append(chunk, std::size_t(got));
        }
        return std::nullopt;
    }

    void kill()
    {
        if (m_pid > 0 && running()) {
            ::kill(m_pid, SIGTERM);
            if (!waitForExit(3s)) {
                ::kill(m_pid, SIGKILL);
                waitpid(m_pid, nullptr, 0);
            }
        }
        if (m_output >= 0)
            close(m_output);
        m_pid = -1;
        m_output = -1;
    }

private:
    static std::vector<char*> pointers(std::vector<std::string>& strings)
    {
        std::vector<char*> result;
        for (std::string& s : strings)
            result.push_back(s.data());
        result.push_back(nullptr);
        return result;
    }

    pid_t m_pid = -1;
    bool m_exited = false;
    int m_output = -1;
    std::string m_buffer;
};

// Windows vanish between being listed and being asked about.
int ignoreXErrors(Display*, XErrorEvent*)
{
    return 0;
}

// A private Xvfb on a display number the server picks itself, and a
// connection to it for finding windows and sending input through XTest.
class XServer {
public:
    XServer()
    {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0)
            throw std::runtime_error("no pipe for Xvfb's display number");
        // Only the writing end goes to the server.
        fcntl(pipeEnds[0], F_SETFD, FD_CLOEXEC);
        m_server = Process({"Xvfb", "-displayfd", std::to_string(pipeEnds[1]), "-screen", "0", "1024x768x24",
                            "-nolisten", "tcp", "-noreset"},
                           {}, Process::Output::Discard);
        close(pipeEnds[1]);
        std::string number;
        pollfd readable {pipeEnds[0], POLLIN, 0};
        char c = 0;
        while (poll(&readable, 1, 20000) > 0 && read(pipeEnds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(pipeEnds[0]);
        if (number.empty())
            throw std::runtime_error("Xvfb did not report a display");
        m_name = ":" + number;
        XSetErrorHandler(ignoreXErrors);
        m_display = XOpenDisplay(m_name.c_str());
        if (!m_display)
            throw std::runtime_error("cannot connect to Xvfb on " + m_name);
        int event, error, major, minor;
        if (!XTestQueryExtension(m_display, &event, &error, &major, &minor)) {
            XCloseDisplay(m_display);
            throw std::runtime_error("no XTest on " + m_name);
        }
    }
    ~XServer()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    const std::string& name() const { return m_name; }

    void moveTo(int x, int y)
    {
        XTestFakeMotionEvent(m_display, -1, x, y, CurrentTime);
        XFlush(m_display);
    }
    void button(bool down)
    {
        XTestFakeButtonEvent(m_display, 1, down, CurrentTime);
        XFlush(m_display);
    }
    void pressReturn()
    {
        const KeyCode key = XKeysymToKeycode(m_display, XK_Return);
        XTestFakeKeyEvent(m_display, key, True, CurrentTime);
        XTestFakeKeyEvent(m_display, key, False, CurrentTime);
        XFlush(m_display);
    }
    // Returns once the server has handled everything sent so far, so the
    // events it made are on their way to the program.
    void sync() { XSync(m_display, False); }
    void focus(Window window)
    {
        XSetInputFocus(m_display, window, RevertToParent, CurrentTime);
        XSync(m_display, False);
    }

    // Top-level windows that are shown: without a window manager they are
    // the root's own children.
    std::vector<Window> shownWindows()
    {
        std::vector<Window> shown;
        Window root, parent;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children, &count))
            return shown;
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(m_display, children[i], &attributes) && attributes.map_state == IsViewable)
                shown.push_back(children[i]);
        }
        if (children)
            XFree(children);
        return shown;
    }

    std::string title(Window window)
    {
        std::string text;
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(m_display, window, XInternAtom(m_display, "_NET_WM_NAME", False), 0, 1024, False,
                               XInternAtom(m_display, "UTF8_STRING", False), &type, &format, &count, &after, &data)
                == Success
            && data) {
            text.assign(reinterpret_cast<char*>(data), count);
            XFree(data);
        }
        return text;
    }

    std::optional<long> ownerPid(Window window)
    {
        std::optional<long> pid;
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(m_display, window, XInternAtom(m_display, "_NET_WM_PID", False), 0, 1, False,
                               XA_CARDINAL, &type, &format, &count, &after, &data)
                == Success
            && data) {
            if (count == 1 && format == 32)
                pid = *reinterpret_cast<long*>(data);
            XFree(data);
        }
        return pid;
    }

    // The top-left corner and size of a window on the screen.
    XRectangle geometry(Window window)
    {
        XWindowAttributes attributes {};
        XGetWindowAttributes(m_display, window, &attributes);
        int x = 0, y = 0;
        Window child;
        XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), 0, 0, &x, &y, &child);
        return {short(x), short(y), static_cast<unsigned short>(attributes.width),
                static_cast<unsigned short>(attributes.height)};
    }

    template <typename Predicate>
    std::optional<Window> waitForWindow(Predicate matches, Clock::duration timeout)
    {
        const auto end = Clock::now() + timeout;
        do {
            for (Window window : shownWindows()) {
                if (matches(window))
                    return window;
            }
            std::this_thread::sleep_for(10ms);
        } while (Clock::now() < end);
        return std::nullopt;
    }

private:
    // Declared first so that it goes last, after the connection to it.
    Process m_server;
    std::string m_name;
    Display* m_display = nullptr;
};

// CPU time on the processor of all the process's threads, and whether any
// of them is running or waiting for a processor.
struct ProcessCpu {
    std::int64_t onCpuNs = 0;
    bool anyRunnable = false;
};

ProcessCpu processCpu(pid_t pid)
{
    ProcessCpu cpu;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream schedstat(task.path() / "schedstat");
        std::int64_t onCpu = 0;
        if (schedstat >> onCpu)
            cpu.onCpuNs += onCpu;
        // The state follows the command name, which ends with the last ')'.
        std::ifstream statFile(task.path() / "stat");
        const std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
        const auto close = stat.rfind(')');
        if (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'R')
            cpu.anyRunnable = true;
    }
    return cpu;
}

// Page faults the process has taken without reading the disk: each one is
// memory touched for the first time, so a stroke whose buffers stay warm
// takes none.
long minorFaults(pid_t pid)
{
    std::ifstream statFile("/proc/" + std::to_string(pid) + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
    const auto close = stat.rfind(')');
    if (close == std::string::npos)
        return 0;
    // After the name: state, ppid, pgrp, session, tty_nr, tpgid, flags, minflt.
    std::istringstream fields(stat.substr(close + 2));
    std::string skipped;
    for (int i = 0; i < 7; ++i)
        fields >> skipped;
    long faults = 0;
    fields >> faults;
    return faults;
}

// Waits until the process has neither used the processor nor wanted it for
// `quietFor`; returns when it was last seen busy (nullopt on timeout).
std::optional<Clock::time_point> waitUntilQuiet(pid_t pid, Clock::duration quietFor, Clock::duration timeout)
{
    const auto end = Clock::now() + timeout;
    ProcessCpu last = processCpu(pid);
    auto lastBusy = Clock::now();
    while (Clock::now() < end) {
        std::this_thread::sleep_for(2ms);
        const ProcessCpu now = processCpu(pid);
        if (now.onCpuNs != last.onCpuNs || now.anyRunnable)
            lastBusy = Clock::now();
        last = now;
        if (Clock::now() - lastBusy >= quietFor)
            return lastBusy;
    }
    return std::nullopt;
}

// While it lives, this thread runs ahead of ordinary processes, so moves go
// out on time on a busy machine. It only ever sleeps until the next move is
// due; where real-time priority is not allowed, pacing is simply looser.
class RealTimePacing {
public:
    RealTimePacing()
    {
        m_saved = sched_getscheduler(0);
        sched_getparam(0, &m_savedParameters);
        const sched_param fifo {1};
        m_raised = m_saved >= 0 && sched_setscheduler(0, SCHED_FIFO, &fifo) == 0;
    }
    ~RealTimePacing()
    {
        if (m_raised)
            sched_setscheduler(0, m_saved, &m_savedParameters);
    }
    RealTimePacing(const RealTimePacing&) = delete;
    RealTimePacing& operator=(const RealTimePacing&) = delete;

private:
    int m_saved = -1;
    sched_param m_savedParameters {};
    bool m_raised = false;
};

struct Settings {
    int runs = 5;
    int moves = 1500;
    std::chrono::microseconds interval {2000};
    std::string only;
    std::string callgrindPrefix; // empty: no profiling
};

// One of the two programs and how to start and ready it.
struct Subject {
    std::string name;
    std::vector<std::string> argv;
    bool hasHint = false;      // Velquin's hint box, which blocks input until it is closed
    bool countsDiscs = false;  // the reference prints its disc count on release
};

struct PassResult {
    double usPerMove = 0;
    double drainMs = 0; // from the last move sent until the process went quiet
    int lateMoves = 0;  // moves sent more than half an interval after their time
    double faultsPerMove = 0;
};

struct RunResult {
    PassResult hover;
    PassResult stroke;
    std::optional<long> discs;
};

class Measurement {
public:
    Measurement(XServer& x, const Settings& settings)
        : m_x(x), m_settings(settings), m_path(bench::pictureStrokePath().take(settings.moves + 1))
    {
    }

    RunResult run(const Subject& subject)
    {
        const bool profiling = !m_settings.callgrindPrefix.empty();
        // Under valgrind everything takes many times longer.
        const Clock::duration patience = profiling ? 300s : 30s;
        Process program(subject.argv, {"DISPLAY=" + m_x.name(), "QT_QPA_PLATFORM=xcb", "LANG=C.UTF-8"},
                        subject.countsDiscs ? Process::Output::Capture : Process::Output::Discard);
        const pid_t pid = program.pid();
        const auto window = m_x.waitForWindow(
            [&](Window w) {
                const XRectangle g = m_x.geometry(w);
                return m_x.ownerPid(w) == pid && g.width == windowWidth && g.height == windowHeight;
            },
            patience);
        if (!window)
            throw std::runtime_error(subject.name + ": no " + std::to_string(windowWidth) + " x "
                                     + std::to_string(windowHeight) + " window");
        if (subject.hasHint)
            dismissHint(patience);
        const XRectangle origin = m_x.geometry(*window);
        m_left = origin.x;
        m_top = origin.y;

        RunResult result;
        moveToStart();
        settle(pid, patience);
        callgrind(pid, "--zero");
        result.hover = pass(pid, patience);
        callgrind(pid, "--dump=hover");

        moveToStart();
        settle(pid, patience);
        m_x.button(true);
        m_x.sync();
        settle(pid, patience);
        callgrind(pid, "--zero");
        result.stroke = pass(pid, patience);
        callgrind(pid, "--dump=stroke");
        m_x.button(false);
        m_x.sync();
        if (subject.countsDiscs) {
            if (const auto line = program.readLine(patience); line && line->rfind("discs ", 0) == 0)
                result.discs = std::strtol(line->c_str() + 6, nullptr, 10);
        }
        settle(pid, patience);
        return result;
    }

private:
    void dismissHint(Clock::duration patience)
    {
        const auto isHint = [&](Window w) { return m_x.title(w) == hintTitle; };
        const auto hint = m_x.waitForWindow(isHint, patience);
        if (!hint)
            throw std::runtime_error("the hint box did not appear");
        const auto end = Clock::now() + patience;
        while (m_x.waitForWindow(isHint, 0s) && Clock::now() < end) {
            m_x.focus(*hint);
            m_x.pressReturn();
            // Gone, or try again after a while: the box may not have taken the focus yet.
            const auto retry = Clock::now() + (m_settings.callgrindPrefix.empty() ? 1s : 20s);
            while (m_x.waitForWindow(isHint, 0s) && Clock::now() < retry)
                std::this_thread::sleep_for(10ms);
        }
        if (m_x.waitForWindow(isHint, 0s))
            throw std::runtime_error("the hint box did not close");
    }

    void moveToStart() { m_x.moveTo(m_left + m_path[0].x, m_top + m_path[0].y); }

    void settle(pid_t pid, Clock::duration patience)
    {
        m_x.sync();
        if (!waitUntilQuiet(pid, quietPeriod(), patience))
            throw std::runtime_error("the program did not go quiet");
    }

    Clock::duration quietPeriod() const { return m_settings.callgrindPrefix.empty() ? 50ms : 200ms; }

    PassResult pass(pid_t pid, Clock::duration patience)
    {
        const bool oneByOne = !m_settings.callgrindPrefix.empty();
        PassResult result;
        const std::int64_t before = processCpu(pid).onCpuNs;
        const long faultsBefore = minorFaults(pid);
        {
            std::optional<RealTimePacing> realTime;
            if (!oneByOne)
                realTime.emplace();
            auto due = Clock::now();
            for (std::size_t i = 1; i < m_path.size(); ++i) {
                if (oneByOne) {
                    settle(pid, patience);
                } else {
                    due += m_settings.interval;
                    std::this_thread::sleep_until(due);
                    if (Clock::now() - due > m_settings.interval / 2)
                        ++result.lateMoves;
                }
                m_x.moveTo(m_left + m_path[i].x, m_top + m_path[i].y);
            }
        }
        m_x.sync();
        const auto sent = Clock::now();
        const auto lastBusy = waitUntilQuiet(pid, quietPeriod(), patience);
        if (!lastBusy)
            throw std::runtime_error("the program did not go quiet after a pass");
        const std::int64_t after = processCpu(pid).onCpuNs;
        const double moves = double(m_path.size() - 1);
        result.usPerMove = double(after - before) / 1000.0 / moves;
        result.faultsPerMove = double(minorFaults(pid) - faultsBefore) / moves;
        result.drainMs = std::max(0.0, std::chrono::duration<double, std::milli>(*lastBusy - sent).count());
        return result;
    }

    // Callgrind's own control of a running program, when profiling.
    void callgrind(pid_t pid, const std::string& command)
    {
        if (m_settings.callgrindPrefix.empty())
            return;
        Process control({"callgrind_control", command, std::to_string(pid)}, {}, Process::Output::Discard);
        if (!control.waitForExit(120s))
            throw std::runtime_error("callgrind_control " + command + " did not finish");
        settle(pid, 300s);
    }

    XServer& m_x;
    const Settings& m_settings;
    std::vector<bench::PathPoint> m_path;
    int m_left = 0;
    int m_top = 0;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

Settings parse(int argc, char** argv)
{
    Settings settings;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                throw std::invalid_argument(option + " needs a value");
            return argv[++i];
        };
        if (option == "--runs")
            settings.runs = std::max(1, std::stoi(value()));
        else if (option == "--moves")
            settings.moves = std::max(1, std::stoi(value()));
        else if (option == "--interval-us")
            settings.interval = std::chrono::microseconds(std::max(1, std::stoi(value())));
        else if (option == "--only")
            settings.only = value();
        else if (option == "--callgrind")
            settings.callgrindPrefix = value();
        else
            throw std::invalid_argument("unknown option " + option);
    }
    if (!settings.callgrindPrefix.empty()) {
        settings.only = "velquin";
        settings.runs = 1;
    }
    return settings;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        const Settings settings = parse(argc, argv);
        const std::filesystem::path folder = std::filesystem::canonical("/proc/self/exe").parent_path();
        Subject velquin {"velquin", {(folder / "velquin").string()}, true, false};
        if (!settings.callgrindPrefix.empty()) {
            velquin.argv.insert(velquin.argv.begin(),
                                {"valgrind", "--tool=callgrind", "--callgrind-out-file=" + settings.callgrindPrefix
                                                                      + ".%p"});
        }
        const Subject reference {"reference", {(folder / "scribble_reference").string()}, false, true};
        std::vector<const Subject*> subjects;
        const Subject* everyone[] = {&velquin, &reference};
        for (const Subject* s : everyone) {
            if (settings.only.empty() || settings.only == s->name)
                subjects.push_back(s);
        }
        if (subjects.empty())
            throw std::invalid_argument("--only takes velquin or reference");

        XServer x;
        Measurement measurement(x, settings);
        char pacing[64] = "each handled before the next (callgrind)";
        if (settings.callgrindPrefix.empty())
            std::snprintf(pacing, sizeof pacing, "%.1f ms apart", double(settings.interval.count()) / 1000.0);
        std::printf("real stroke: %d moves %s, a hover pass then the same path with the button held;\n"
                    "CPU of all threads per move, %d run(s) each, taking turns\n",
                    settings.moves, pacing, settings.runs);
        std::fflush(stdout);
        std::vector<std::vector<RunResult>> results(subjects.size());
        for (int run = 1; run <= settings.runs; ++run) {
            for (std::size_t s = 0; s < subjects.size(); ++s) {
                const RunResult r = measurement.run(*subjects[s]);
                results[s].push_back(r);
                std::printf("  run %d %-9s stroke %7.1f us/move  hover %6.1f us/move  drain %5.1f / %4.1f ms"
                            "  late moves %2d / %2d  page faults/move %5.1f / %3.1f",
                            run, subjects[s]->name.c_str(), r.stroke.usPerMove, r.hover.usPerMove,
                            r.stroke.drainMs, r.hover.drainMs, r.stroke.lateMoves, r.hover.lateMoves,
                            r.stroke.faultsPerMove, r.hover.faultsPerMove);
                if (r.discs)
                    std::printf("  discs %ld / %d", *r.discs, settings.moves);
                std::printf("\n");
                std::fflush(stdout);
            }
        }

        std::printf("%-10s %16s %15s %12s   (medians; the difference is taken in each run)\n", "",
                    "stroke us/move", "hover us/move", "difference");
        std::vector<double> differences;
        for (std::size_t s = 0; s < subjects.size(); ++s) {
            std::vector<double> stroke, hover, difference;
            for (const RunResult& r : results[s]) {
                stroke.push_back(r.stroke.usPerMove);
                hover.push_back(r.hover.usPerMove);
                difference.push_back(r.stroke.usPerMove - r.hover.usPerMove);
            }
            differences.push_back(median(difference));
            std::printf("%-10s %16.1f %15.1f %12.1f\n", subjects[s]->name.c_str(), median(stroke), median(hover),
                        differences.back());
        }
        if (subjects.size() == 2)
            std::printf("velquin's difference / reference's difference: %.1f\n", differences[0] / differences[1]);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "velquin_real_stroke: %s\n", error.what());
        return 1;
    }
}
