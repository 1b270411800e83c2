// What a real stroke costs the real program, against a plain Qt scribble
// program (bench/scribble_reference.cpp) fed the very same input. Both run on
// the harness's bare X desktop (tests/desktop) and get the same paced pointer
// moves through XTest: first a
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
#include "tests/desktop/desktop.h"

#include <algorithm>
#include <chrono>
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

#include <sched.h>
#include <sys/types.h>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using e2e::Process;

const std::string hintTitle = "Marnothmarnoth.example";
constexpr int windowWidth = 354;
constexpr int windowHeight = 692;

std::chrono::milliseconds inMilliseconds(Clock::duration d)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(d);
}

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
    Measurement(e2e::Desktop& desktop, const Settings& settings)
        : m_desktop(desktop), m_settings(settings), m_path(bench::pictureStrokePath().take(settings.moves + 1))
    {
    }

    RunResult run(const Subject& subject)
    {
        const bool profiling = !m_settings.callgrindPrefix.empty();
        // Under valgrind everything takes many times longer.
        const Clock::duration patience = profiling ? 300s : 30s;
        const std::string log = m_scratch.file(subject.name + ".log");
        std::filesystem::remove(log);
        Process program = m_desktop.startClient(subject.argv, {}, log);
        const pid_t pid = program.pid();
        e2e::XSession& x = m_desktop.x();
        std::optional<unsigned long> window;
        e2e::waitUntil(
            [&] {
                for (unsigned long w : x.viewableDescendants(x.rootWindow())) {
                    const QRect g = x.windowGeometry(w);
                    if (x.ownerPid(w) == pid && g.size() == QSize(windowWidth, windowHeight)) {
                        window = w;
                        return true;
                    }
                }
                return false;
            },
            inMilliseconds(patience));
        if (!window)
            throw std::runtime_error(subject.name + ": no " + std::to_string(windowWidth) + " x "
                                     + std::to_string(windowHeight) + " window");
        if (subject.hasHint)
            dismissHint(patience);
        m_origin = x.windowGeometry(*window).topLeft();

        RunResult result;
        moveToStart();
        settle(pid, patience);
        callgrind(pid, "--zero");
        result.hover = pass(pid, patience);
        callgrind(pid, "--dump=hover");

        moveToStart();
        settle(pid, patience);
        x.sendButton(true);
        x.sync();
        settle(pid, patience);
        callgrind(pid, "--zero");
        result.stroke = pass(pid, patience);
        callgrind(pid, "--dump=stroke");
        x.sendButton(false);
        x.sync();
        if (subject.countsDiscs)
            result.discs = discsCounted(log, patience);
        settle(pid, patience);
        return result;
    }

private:
    void dismissHint(Clock::duration patience)
    {
        e2e::XSession& x = m_desktop.x();
        const auto hint = x.waitForWindow(hintTitle, inMilliseconds(patience));
        if (!hint)
            throw std::runtime_error("the hint box did not appear");
        const auto end = Clock::now() + patience;
        while (x.findWindow(hintTitle) && Clock::now() < end) {
            x.focus(*hint);
            x.key("Return");
            // Gone, or try again after a while: the box may not have taken the focus yet.
            e2e::waitUntil([&] { return !x.findWindow(hintTitle); }, m_settings.callgrindPrefix.empty() ? 1s : 20s);
        }
        if (x.findWindow(hintTitle))
            throw std::runtime_error("the hint box did not close");
    }

    // The count the reference prints on each release, once it is there.
    static std::optional<long> discsCounted(const std::string& log, Clock::duration patience)
    {
        std::optional<long> discs;
        e2e::waitUntil(
            [&] {
                std::ifstream in(log);
                for (std::string line; std::getline(in, line);) {
                    if (line.rfind("discs ", 0) == 0)
                        discs = std::strtol(line.c_str() + 6, nullptr, 10);
                }
                return discs.has_value();
            },
            inMilliseconds(patience));
        return discs;
    }

    void moveToStart() { m_desktop.x().sendMove(m_origin + QPoint(m_path[0].x, m_path[0].y)); }

    void settle(pid_t pid, Clock::duration patience)
    {
        m_desktop.x().sync();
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
                m_desktop.x().sendMove(m_origin + QPoint(m_path[i].x, m_path[i].y));
            }
        }
        m_desktop.x().sync();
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
        Process control({"callgrind_control", command, std::to_string(pid)}, {});
        if (!control.waitForExit(120s))
            throw std::runtime_error("callgrind_control " + command + " did not finish");
        settle(pid, 300s);
    }

    e2e::Desktop& m_desktop;
    const Settings& m_settings;
    std::vector<bench::PathPoint> m_path;
    e2e::TempDir m_scratch; // the programs' output
    QPoint m_origin;        // the window's top-left corner on the screen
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

        const auto desktop = e2e::Desktop::start(e2e::DesktopKind::BareX, {});
        if (!desktop || !desktop->failure().empty())
            throw std::runtime_error(desktop ? desktop->failure() : "no desktop");
        Measurement measurement(*desktop, settings);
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
