// The real program on bare X and under Openbox, with allocators other than
// glibc's plain one: jemalloc and tcmalloc preloaded, glibc's checking
// allocator preloaded with its strictest checks, and glibc's allocator
// filling every block it hands out and takes back. Each must see a whole
// run through (the hint, a stroke, a replay, Esc) and no misused block: the
// program's own operator new and malloc must pair with whichever free the
// process ends up with.
#include "tests/desktop/desktop.h"
#include "tests/e2e/program_output.h"
#include "tests/e2e/shown_pictures.h"
#include "tests/e2e/program_windows.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <tuple>

namespace {

using namespace std::chrono_literals;
using e2e::DesktopKind;
using e2e::waitUntil;

using namespace program_windows;

struct AllocatorEnvironment {
    std::string name;
    // The library the environment needs: the row is skipped without it.
    std::string library;
    std::vector<std::string> variables;
};

void PrintTo(const AllocatorEnvironment& row, std::ostream* os)
{
    *os << row.name;
}

const std::string libraries = "/usr/lib/x86_64-linux-gnu/";

const AllocatorEnvironment rows[] = {
    {"Jemalloc", libraries + "libjemalloc.so.2", {"LD_PRELOAD=" + libraries + "libjemalloc.so.2"}},
    {"Tcmalloc", libraries + "libtcmalloc_minimal.so.4", {"LD_PRELOAD=" + libraries + "libtcmalloc_minimal.so.4"}},
    {"GlibcMallocDebug",
     libraries + "libc_malloc_debug.so.0",
     {"LD_PRELOAD=" + libraries + "libc_malloc_debug.so.0", "MALLOC_CHECK_=3"}},
    // 165 is 0xA5: blocks handed out hold 0x5A bytes, freed ones 0xA5.
    {"MallocPerturb", "", {"MALLOC_PERTURB_=165"}},
};

const DesktopKind desktops[] = {DesktopKind::BareX, DesktopKind::Openbox};

class AllocatorEnvironments
    : public ::testing::TestWithParam<std::tuple<AllocatorEnvironment, DesktopKind>> {
protected:
    const AllocatorEnvironment& environment() const { return std::get<0>(GetParam()); }

    void SetUp() override
    {
        const std::string& library = environment().library;
        if (!library.empty() && !std::filesystem::exists(library))
            GTEST_SKIP() << library << " is not installed";
        desktop = e2e::Desktop::start(std::get<1>(GetParam()), {.title = title,
                                                                .boxTitle = hintTitle,
                                                                .firstPicture = pictures.cover,
                                                                .pictureArea = QRect(16, 100, 320, 540),
                                                                .controls = {replayButton, creditLink}});
        ASSERT_TRUE(desktop && desktop->failure().empty()) << (desktop ? desktop->failure() : "no desktop");
    }

    e2e::XSession& x() { return desktop->x(); }
    QPoint screen(QPoint client) const { return place.client.topLeft() + client; }

    // How the program fared so far, for a failure's message.
    std::string aftermath()
    {
        const auto code = program.waitForExit(0ms);
        return "\nexit code: " + (code ? std::to_string(*code) : std::string("none, still running"))
            + "\nstandard error:\n" + e2e::readWholeFile(errorLog());
    }
    std::string errorLog() const { return scratch.file("stderr"); }

    // Waits for the program to paint the picture's pixel at a client point.
    ::testing::AssertionResult shows(const char* what, const QImage& picture, QPoint client)
    {
        const QColor expected = picture.pixelColor(client);
        const auto matches = [&](const QImage& grab) { return e2e::nearColour(grab.pixelColor(0, 0), expected); };
        const QImage shown = x().grabUntil(QRect(screen(client), QSize(1, 1)), matches, 3s);
        if (matches(shown))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "at " << client.x() << "," << client.y() << " expected the " << what
                                             << " picture's " << expected.name().toStdString() << ", the screen shows "
                                             << shown.pixelColor(0, 0).name().toStdString() << aftermath();
    }

    std::unique_ptr<e2e::Desktop> desktop;
    e2e::TempDir scratch;
    e2e::Process program;
    e2e::WindowPlace place;
    // The cover, the same in any client area, finds the window; the hidden
    // picture is made again for the client area once the window is found.
    e2e::ShownPictures pictures = e2e::picturesShownIn(QSize(354, 692));
};

INSTANTIATE_TEST_SUITE_P(, AllocatorEnvironments,
                         ::testing::Combine(::testing::ValuesIn(rows), ::testing::ValuesIn(desktops)),
                         [](const auto& info) {
                             return std::get<0>(info.param).name + "_" + e2e::desktopName(std::get<1>(info.param));
                         });

TEST_P(AllocatorEnvironments, WholeRunEndsWithZeroAndNoMisusedBlock)
{
    program = desktop->startClient({e2e::programPath()}, environment().variables, errorLog());
    // A program that fails at start ends long before a window would be given up on.
    ASSERT_TRUE(waitUntil([&] { return x().findWindow(title) || !program.running(); }, 15s))
        << "the main window did not show" << aftermath();
    ASSERT_TRUE(program.running()) << "the program ended before its window showed" << aftermath();
    const auto found = desktop->waitForMainWindow(15s);
    ASSERT_TRUE(found.has_value()) << "the main window did not show" << aftermath();
    place = *found;
    pictures = e2e::picturesShownIn(place.client.size());

    ASSERT_TRUE(waitUntil([&] { return desktop->box().has_value(); }, 10s)) << "no hint box" << aftermath();
    desktop->activateBox();
    x().key("Return");
    ASSERT_TRUE(waitUntil([&] { return !desktop->box(); }, 5s)) << "the hint box stayed" << aftermath();
    // The main window is given the focus back before the stroke, as after
    // the hint in the other end-to-end tests: under Openbox, a stroke made
    // while the focus was still on its way back has been seen lost.
    desktop->activateMainWindow();

    // A stroke along a row: the pointer's last position becomes a hole.
    x().moveTo(screen({150, 350}));
    x().press();
    for (int step = 1; step <= 4; ++step)
        x().moveTo(screen({150 + 10 * step, 350}));
    x().release();
    ASSERT_TRUE(shows("hidden", pictures.hidden, {190, 350}));

    x().click(screen(replayButton.center()));
    EXPECT_TRUE(shows("cover", pictures.cover, {190, 350}));

    desktop->activateMainWindow();
    x().key("Escape");
    const auto code = program.waitForExit(10s);
    ASSERT_TRUE(code.has_value()) << "no exit after Esc" << aftermath();
    EXPECT_EQ(*code, 0) << aftermath();
    EXPECT_FALSE(e2e::allocatorComplaint(e2e::readWholeFile(errorLog()))) << aftermath();
}

} // namespace
