// The real program on bare X under a series of limits on its address space.
// Each run dismisses the hint, makes a stroke, and presses plain Esc once the
// stroke shows; memory may run out anywhere on the way. Whatever happens, the
// program either ends with exit code -1 (255 here), after its fatal-error box
// if it could show one, which the test closes, or runs normally and ends
// with 0 on Esc: never by a signal, an abort or a wait that does not end.
#include "assets/constant_pool.h"
#include "pictures/byte_set.h"
#include "pictures/jpeg_decoder.h"
#include "pictures/scale.h"
#include "tests/desktop/desktop.h"

#include <QColor>

#include <gtest/gtest.h>

#include <sstream>
#include <thread>

namespace {

using namespace std::chrono_literals;

// The address-space limits, in KiB as `ulimit -v` counts them, found by
// running this sweep over wider ranges (Debian 12, Qt 6.4.2, this harness's
// Xvfb). From 110 000 KiB the window appears; below that the program runs out
// while Qt starts up (and from about 80 000 KiB down the dynamic loader or
// Qt's platform plugin fails before the program runs at all). Up to 121 000
// KiB memory runs out before the stroke is done: at start-up, while the hint
// box is built, during the stroke or while the window is painted. The last
// limit, just above, is a normal run.
constexpr std::uint64_t limitsKiB[] = {110000, 112000, 114000, 116000, 118000, 119000, 120000, 121000, 123000};

// A run hung if it is still going after this: far longer than a run takes
// (a few seconds), and longer than the ten seconds the program allows its
// fatal-error box to come up.
constexpr auto runDeadline = 40s;

const std::string title = "Velquin1.0";
const std::string hintTitle = "Marnothmarnoth.example";
const std::string fatalTitle = "错误";

QImage poolPicture(const std::uint8_t* block)
{
    const auto pool = assets::constantPool();
    const auto data = form::readByteSet(pool.subspan(std::size_t(block - pool.data())));
    return form::decodeJpeg(*data).value_or(QImage());
}

bool near(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2
        && std::abs(a.blue() - b.blue()) <= 2;
}

// What one run went through.
struct LimitedRun {
    std::uint64_t limitKiB = 0;
    bool windowSeen = false;
    bool hintDismissed = false;
    bool stroked = false;
    bool holeSeen = false;
    bool escapePressed = false;
    int fatalBoxes = 0;
    std::optional<int> exitCode;

    std::string describe() const
    {
        std::ostringstream out;
        out << limitKiB << " KiB:" << (windowSeen ? " window" : "") << (hintDismissed ? ", hint dismissed" : "")
            << (stroked ? ", stroke" : "") << (holeSeen ? ", hole shown" : "") << (escapePressed ? ", Esc" : "")
            << (fatalBoxes ? ", fatal-error box closed" : "") << ", exit "
            << (exitCode ? std::to_string(*exitCode) : std::string("none"));
        return out.str();
    }
};

class OutOfMemorySweep : public ::testing::Test {
protected:
    void SetUp() override
    {
        desktop = e2e::Desktop::start(e2e::DesktopKind::BareX, {.title = title, .boxTitle = hintTitle});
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

    LimitedRun runUnder(std::uint64_t limitKiB)
    {
        LimitedRun run {.limitKiB = limitKiB};
        e2e::Process program = desktop->startProgram(limitKiB * 1024);
        std::optional<unsigned long> window;
        QRect client;
        const QPoint strokeEnd(220, 300);
        const auto end = std::chrono::steady_clock::now() + runDeadline;
        while (std::chrono::steady_clock::now() < end) {
            if ((run.exitCode = program.waitForExit(0ms)))
                break;
            if (const auto box = x().findWindow(fatalTitle)) {
                ++run.fatalBoxes;
                pressKey(*box, "Return");
                std::this_thread::sleep_for(100ms);
                continue;
            }
            if (!window && (window = x().findWindow(title)))
                run.windowSeen = true;
            if (window && !run.hintDismissed) {
                if (const auto hint = x().findWindow(hintTitle)) {
                    pressKey(*hint, "Return");
                    run.hintDismissed = true;
                }
            } else if (run.hintDismissed && !run.stroked) {
                client = x().windowGeometry(*window);
                const QPoint at = client.topLeft();
                input({"mousemove", std::to_string(at.x() + 100), std::to_string(at.y() + 300), "mousedown", "1"});
                for (int step = 1; step <= 6; ++step)
                    input({"mousemove", std::to_string(at.x() + 100 + 20 * step), std::to_string(at.y() + 300)});
                input({"mouseup", "1"});
                run.stroked = true;
            } else if (run.stroked && !run.escapePressed) {
                // The stroke has been handled once its last disc is a hole.
                const QPoint p = client.topLeft() + strokeEnd;
                const QColor shown = x().grab(QRect(p, QSize(1, 1))).pixelColor(0, 0);
                if (near(shown, hidden.pixelColor(strokeEnd))) {
                    run.holeSeen = true;
                    pressKey(*window, "Escape");
                    run.escapePressed = true;
                }
            }
            std::this_thread::sleep_for(20ms);
        }
        return run;
    }

    std::unique_ptr<e2e::Desktop> desktop;
    // The window's background on bare X, where the client area is the picture's size.
    const QImage hidden = form::stretchPicture(poolPicture(assets::hiddenPicture()), QSize(354, 692));
};

TEST_F(OutOfMemorySweep, EveryRunEndsWithMinusOneOrNormally)
{
    int fatal = 0;
    int normal = 0;
    for (const std::uint64_t limit : limitsKiB) {
        const LimitedRun r = runUnder(limit);
        std::printf("%s\n", r.describe().c_str());
        ASSERT_TRUE(r.exitCode.has_value()) << r.describe() << ": still running after " << runDeadline.count() << " s";
        if (*r.exitCode == 255) {
            ++fatal;
        } else {
            EXPECT_EQ(*r.exitCode, 0) << r.describe() << " (255 is a fatal error, 128 + n the signal n)";
            EXPECT_TRUE(r.escapePressed && r.fatalBoxes == 0) << r.describe() << ": ended without Esc";
            ++normal;
        }
    }
    // The limits still span what they were chosen for.
    EXPECT_GT(fatal, 0) << "no run ran out of memory: the limits need finding again";
    EXPECT_GT(normal, 0) << "no run was a normal one: the limits need finding again";
}

} // namespace
