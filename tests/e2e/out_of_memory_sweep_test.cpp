// The real program, on bare X and under Openbox, under a series of limits on
// its address space.
// Each run dismisses the hint, makes a stroke, and presses plain Esc once the
// stroke shows; memory may run out anywhere on the way. The limits are found
// here, on this machine and this build, rather than written down: what the
// program and Qt need moves with both. First the lowest limit that lets a
// whole run through is found by bisection, then a spread of limits below it
// is swept, down to where Qt cannot start, and some just below it, where
// memory runs out late: while the hint shows, during the stroke, while the
// holes are painted.
//
// Whatever happens, the program ends normally with 0 after Esc, or with 255
// after its fatal-error box (which the test closes) or, when the box could
// not be shown, after the line "velquin: 分配 N 字节内存失败!" on standard
// error; or with 1 when Qt reports its X connection broken. Never by a
// signal, silently, claiming there is no display, or by waiting for ever.
#include "tests/desktop/desktop.h"
#include "tests/e2e/limited_run.h"
#include "tests/e2e/program_output.h"
#include "tests/e2e/shown_pictures.h"
#include "tests/e2e/program_windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using e2e::DesktopKind;
using e2e::LimitedRun;

// The bisection's first bracket, in KiB as `ulimit -v` counts them: far
// below what Qt needs to start, and far above what a whole run takes.
constexpr std::uint64_t bracketLowKiB = 32 * 1024;
constexpr std::uint64_t bracketHighKiB = 1024 * 1024;
// How close the bisection comes: about eleven runs from that bracket.
constexpr std::uint64_t resolutionKiB = 512;
// The spread: this many limits, evenly from this share of the threshold up
// to the threshold itself; there the loader, Qt's start, the window, the hint
// and the stroke each run out somewhere.
constexpr int spreadLimits = 12;
constexpr double spreadFrom = 0.7;
// And these just under the threshold, where memory runs out late.
constexpr std::uint64_t lateOffsetsKiB[] = {256, 1024, 2048, 4096};

// A run is given up as hung past any of these. A whole run takes a few
// seconds; nothing the program does takes more than a second without
// something to see, but a loaded machine may slow its start several times.
constexpr auto runDeadline = 40s;
constexpr auto quietLimit = 8s;
// Once it has said it failed, the program ends within two seconds unless it
// shows its box: a little more before calling it stalled.
constexpr auto quietAfterFatal = 3s;
// How often input a window may have missed is sent again.
constexpr auto resendAfter = 700ms;
constexpr auto restrokeAfter = 2s;

using namespace program_windows;
// Where the stroke goes, in client coordinates, and the pixel that tells its last disc became a hole.
const QPoint strokeStart(100, 300);
const QPoint strokeEnd(220, 300);

// What the test can see of a run at one moment; a change is a sign of life.
struct Seen {
    bool window = false;
    bool hint = false;
    bool fatalBox = false;
    std::size_t errorBytes = 0;
    int progress = 0;
    bool operator==(const Seen&) const = default;
};

// The next step of a whole run, which the program has not yet made.
std::string awaited(const LimitedRun& run)
{
    if (!run.windowSeen)
        return "the window";
    if (!run.hintDismissed)
        return "the hint box";
    if (!run.holeSeen)
        return "the stroke's hole";
    return "the exit after Esc";
}

class OutOfMemorySweep : public ::testing::TestWithParam<DesktopKind> {
protected:
    void SetUp() override
    {
        desktop = e2e::Desktop::start(GetParam(), {.title = title, .boxTitle = hintTitle});
        ASSERT_TRUE(desktop && desktop->failure().empty()) << (desktop ? desktop->failure() : "no desktop");
    }

    e2e::XSession& x() { return desktop->x(); }

    // Input for a program that may be gone at any moment: a window found a
    // moment ago may have vanished, so xdotool failing is no test failure.
    void input(const std::vector<std::string>& arguments) { x().tryXdotool(arguments); }
    void pressKey(unsigned long window, const char* key)
    {
        input({"windowfocus", std::to_string(window)});
        input({"key", key});
    }

    void stroke(QPoint clientOrigin)
    {
        const QPoint from = clientOrigin + strokeStart;
        input({"mousemove", std::to_string(from.x()), std::to_string(from.y()), "mousedown", "1"});
        for (int step = 1; step <= 6; ++step)
            input({"mousemove", std::to_string(from.x() + 20 * step), std::to_string(from.y())});
        input({"mouseup", "1"});
    }

    bool showsHole(QRect client)
    {
        const QColor shown = x().grab(QRect(client.topLeft() + strokeEnd, QSize(1, 1))).pixelColor(0, 0);
        return e2e::nearColour(shown, hiddenIn(client.size()).pixelColor(strokeEnd));
    }

    // The hidden picture as a client area of this size shows it: stretched
    // to it, so made again only if a run's client area differs from the last.
    const QImage& hiddenIn(QSize clientArea)
    {
        if (hidden.size() != clientArea)
            hidden = e2e::picturesShownIn(clientArea).hidden;
        return hidden;
    }

    LimitedRun runUnder(std::uint64_t limitKiB)
    {
        LimitedRun run {.limitKiB = limitKiB};
        const e2e::TempDir scratch;
        const std::string errorLog = scratch.file("stderr");
        e2e::Process program = desktop->startClient({e2e::programPath()}, {}, errorLog, limitKiB * 1024);
        const auto start = Clock::now();
        auto lastChange = start;
        auto lastInput = start - resendAfter;
        Seen last;
        bool hintSeen = false;
        std::optional<unsigned long> fatalBox;
        std::string fatalSign; // the first sign the program has given up
        QRect client;
        while (!(run.exitCode = program.waitForExit(0ms))) {
            const auto now = Clock::now();
            const bool resend = now - lastInput >= resendAfter;
            run.errorOutput = e2e::readWholeFile(errorLog);
            const auto box = x().findWindow(fatalTitle);
            const auto window = x().findWindow(title);
            const auto hint = x().findWindow(hintTitle);
            run.windowSeen |= window.has_value();
            // A window manager frames the window, and the program then fits
            // its client area into the frame: the stroke waits for the client
            // area to hold still between two looks.
            const QRect clientBefore = client;
            client = window ? x().windowGeometry(*window) : QRect();
            const bool clientSettled = !client.isEmpty() && client == clientBefore;
            if (box) {
                if (box != fatalBox) {
                    ++run.fatalBoxes;
                    fatalBox = box;
                }
                if (resend) {
                    pressKey(*box, "Return");
                    lastInput = now;
                }
            } else if (window && !run.hintDismissed) {
                hintSeen |= hint.has_value();
                run.hintDismissed = hintSeen && !hint;
                if (hint && resend) {
                    pressKey(*hint, "Return");
                    lastInput = now;
                }
            } else if (window && !run.stroked) {
                if (clientSettled) {
                    stroke(client.topLeft());
                    run.stroked = true;
                    lastInput = now;
                }
            } else if (window && !run.holeSeen) {
                run.holeSeen = !client.isEmpty() && showsHole(client);
                // A stroke sent while the hint's grab was still going may be
                // lost; another costs nothing.
                if (!run.holeSeen && now - lastInput >= restrokeAfter) {
                    stroke(client.topLeft());
                    lastInput = now;
                }
            } else if (window && (!run.escapePressed || resend)) {
                pressKey(*window, "Escape");
                run.escapePressed = true;
                lastInput = now;
            }

            if (fatalSign.empty()) {
                if (e2e::hasAllocationFailureLine(run.errorOutput))
                    fatalSign = "the line on standard error";
                else if (fatalBox && !box)
                    fatalSign = "the fatal-error box was closed";
                else if (run.windowSeen && !window && !run.escapePressed)
                    fatalSign = "the window went";
            }
            const Seen seen {window.has_value(), hint.has_value(), box.has_value(), run.errorOutput.size(),
                             run.hintDismissed + run.stroked + run.holeSeen + run.escapePressed};
            if (seen != last)
                lastChange = now;
            last = seen;
            if (!fatalSign.empty() && now - lastChange > quietAfterFatal) {
                run.stall = "neither an exit nor a window change 3 s after " + fatalSign;
                break;
            }
            if (now - lastChange > quietLimit) {
                run.stall = "nothing changed for 8 s while waiting for " + awaited(run);
                break;
            }
            if (now - start > runDeadline) {
                run.stall = "still running after 40 s";
                break;
            }
            std::this_thread::sleep_for(20ms);
        }
        run.errorOutput = e2e::readWholeFile(errorLog);
        return run;
    }

    // Runs, prints the outcome line and checks the ending.
    LimitedRun checkedRun(std::uint64_t limitKiB)
    {
        const LimitedRun run = runUnder(limitKiB);
        std::printf("%s\n", run.describe().c_str());
        std::fflush(stdout);
        EXPECT_FALSE(run.refusal().has_value())
            << "the run at " << limitKiB << " KiB above; "
            << (run.errorOutput.empty() ? "nothing on standard error" : "its standard error:\n" + run.errorOutput);
        return run;
    }

    std::unique_ptr<e2e::Desktop> desktop;
    QImage hidden;
};

INSTANTIATE_TEST_SUITE_P(, OutOfMemorySweep, ::testing::Values(DesktopKind::BareX, DesktopKind::Openbox),
                         [](const auto& info) { return e2e::desktopName(info.param); });

TEST_P(OutOfMemorySweep, EveryLimitEndsNormallyOrWithTheAllocationFailureReported)
{
    // The lowest limit with a whole run, by bisection. Every run counts:
    // those that fail on the way must fail as the program may.
    ASSERT_FALSE(checkedRun(bracketLowKiB).normal())
        << "a whole run fits in " << bracketLowKiB << " KiB: the bracket's low end must be lowered";
    ASSERT_TRUE(checkedRun(bracketHighKiB).normal())
        << "no whole run even in " << bracketHighKiB << " KiB: the bracket's high end must be raised";
    std::uint64_t failing = bracketLowKiB;
    std::uint64_t threshold = bracketHighKiB;
    while (threshold - failing > resolutionKiB) {
        const std::uint64_t middle = failing + (threshold - failing) / 2;
        (checkedRun(middle).normal() ? threshold : failing) = middle;
    }
    std::printf("threshold: %llu KiB, the lowest limit found with a whole run (last failing %llu KiB)\n",
                static_cast<unsigned long long>(threshold), static_cast<unsigned long long>(failing));

    std::vector<std::uint64_t> limits;
    const auto lowest = static_cast<std::uint64_t>(double(threshold) * spreadFrom);
    for (int i = 0; i < spreadLimits; ++i)
        limits.push_back(lowest + (threshold - lowest) * std::uint64_t(i) / (spreadLimits - 1));
    for (const std::uint64_t offset : lateOffsetsKiB)
        limits.push_back(threshold - offset);
    std::sort(limits.begin(), limits.end());
    std::printf("sweep: %zu limits from %llu to %llu KiB\n", limits.size(),
                static_cast<unsigned long long>(limits.front()), static_cast<unsigned long long>(limits.back()));
    int programRanOut = 0;
    for (const std::uint64_t limit : limits) {
        const LimitedRun run = checkedRun(limit);
        programRanOut += !run.normal() && !run.neverRan();
    }
    // Memory ran out in the program itself somewhere in the spread; else it
    // no longer reaches where it was meant to.
    EXPECT_GT(programRanOut, 0) << "no limit of the sweep made the program itself run out of memory";
}

} // namespace
