// The real program on a desktop of two monitors side by side, the primary
// one on the right or on the left, on bare X and under Openbox: the window
// opens centred on the primary monitor's whole rectangle, wherever that
// monitor starts. Once the user has moved it, a new frame (another theme)
// leaves it where the user put it.
#include "tests/desktop/desktop.h"
#include "tests/e2e/shown_pictures.h"
#include "tests/e2e/program_windows.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

using namespace std::chrono_literals;
using e2e::DesktopKind;
using e2e::waitUntil;
using Monitor = e2e::XSession::Monitor;

using namespace program_windows;
const QSize outerSize(354, 692);

struct Layout {
    std::string name;
    std::vector<Monitor> monitors;
    QPoint centred; // the outer frame's top-left, centred on the primary monitor
};

// A laptop's 1024 x 768 beside a 1280 x 1024 primary monitor, either way round.
const Layout layouts[] = {
    {"PrimaryOnTheRight",
     {{"LEFT", {0, 0, 1024, 768}, false}, {"RIGHT", {1024, 0, 1280, 1024}, true}},
     {1024 + (1280 - 354) / 2, (1024 - 692) / 2}},
    {"PrimaryOnTheLeft",
     {{"LEFT", {0, 0, 1280, 1024}, true}, {"RIGHT", {1280, 0, 1024, 768}, false}},
     {(1280 - 354) / 2, (1024 - 692) / 2}},
};

void PrintTo(const Layout& layout, std::ostream* os)
{
    *os << layout.name;
}

class TwoMonitors : public ::testing::TestWithParam<std::tuple<Layout, DesktopKind>> {
protected:
    const Layout& layout() const { return std::get<0>(GetParam()); }

    void SetUp() override
    {
        desktop = e2e::Desktop::start(std::get<1>(GetParam()), {.title = title,
                                                                .boxTitle = hintTitle,
                                                                .firstPicture = cover(),
                                                                .pictureArea = QRect(16, 100, 320, 540)},
                                      QSize(2304, 1024));
        ASSERT_TRUE(desktop && desktop->failure().empty()) << (desktop ? desktop->failure() : "no desktop");
        ASSERT_TRUE(desktop->x().setMonitors(layout().monitors)) << "the server took no monitors";
        program = desktop->startProgram();
        ASSERT_TRUE(program.started());
        const auto found = desktop->waitForMainWindow(15s);
        ASSERT_TRUE(found.has_value()) << "the main window did not show on " << desktop->name();
        place = *found;
    }

    static QImage cover() { return e2e::picturesShownIn(QSize(354, 692)).cover; }

    // The place once it has held still for a few reads.
    std::optional<e2e::WindowPlace> settledPlace(std::function<bool(const e2e::WindowPlace&)> wanted)
    {
        std::optional<e2e::WindowPlace> last;
        int sameReads = 0;
        waitUntil(
            [&] {
                const auto now = desktop->mainWindow();
                sameReads = now && now == last ? sameReads + 1 : 0;
                last = now;
                return sameReads >= 3 && wanted(*now);
            },
            10s);
        return last;
    }

    std::unique_ptr<e2e::Desktop> desktop;
    e2e::Process program;
    e2e::WindowPlace place;
};

TEST_P(TwoMonitors, OpensCentredOnThePrimaryMonitor)
{
    EXPECT_EQ(place.frame.topLeft(), layout().centred) << desktop->name();
    EXPECT_EQ(place.frame.size(), outerSize);
}

// Only a window manager draws frames, and changes them.
using TwoMonitorsFramed = TwoMonitors;

TEST_P(TwoMonitorsFramed, ANewFrameLeavesTheWindowWhereTheUserPutIt)
{
    // The hint box goes first: the user drags the main window's title bar.
    ASSERT_TRUE(waitUntil([&] { return desktop->box().has_value(); }, 10s)) << "the hint box did not appear";
    desktop->activateBox();
    desktop->x().key("Return");
    ASSERT_TRUE(waitUntil([&] { return !desktop->box(); }, 5s)) << "the hint box did not go";

    const QPoint grip(place.frame.center().x(), place.frame.top() + (place.client.top() - place.frame.top()) / 2);
    const QPoint drag(-300, 40);
    desktop->x().moveTo(grip);
    desktop->x().press();
    for (int step = 1; step <= 10; ++step)
        desktop->x().moveTo(grip + drag * step / 10);
    desktop->x().release();
    const QPoint moved = place.frame.topLeft() + drag;
    const auto afterMove = settledPlace([&](const e2e::WindowPlace& p) { return p.frame.topLeft() == moved; });
    ASSERT_TRUE(afterMove && afterMove->frame.topLeft() == moved) << "the drag did not move the window";

    // A theme whose title bar is lower than the first one's: the frame
    // changes, and the client area with it.
    ASSERT_TRUE(desktop->changeTheme("Bear2")) << "Openbox took no other theme";
    const auto afterTheme = settledPlace(
        [&](const e2e::WindowPlace& p) { return p.client.size() != afterMove->client.size(); });
    ASSERT_TRUE(afterTheme && afterTheme->client.size() != afterMove->client.size()) << "the frame did not change";
    // The window manager keeps either the outer corner or the client area
    // where it was when it draws a new frame; either way the window stays.
    const bool cornerKept = afterTheme->frame.topLeft() == moved;
    const bool clientKept = afterTheme->client.topLeft() == afterMove->client.topLeft();
    EXPECT_TRUE(cornerKept || clientKept)
        << "frame " << afterMove->frame.x() << "," << afterMove->frame.y() << " -> " << afterTheme->frame.x() << ","
        << afterTheme->frame.y() << "; client " << afterMove->client.x() << "," << afterMove->client.y() << " -> "
        << afterTheme->client.x() << "," << afterTheme->client.y();
    EXPECT_EQ(afterTheme->frame.size(), outerSize);
}

std::string nameOf(const ::testing::TestParamInfo<std::tuple<Layout, DesktopKind>>& info)
{
    return std::get<0>(info.param).name + "_" + e2e::desktopName(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(, TwoMonitors,
                         ::testing::Combine(::testing::ValuesIn(layouts),
                                            ::testing::Values(DesktopKind::BareX, DesktopKind::Openbox)),
                         nameOf);
INSTANTIATE_TEST_SUITE_P(, TwoMonitorsFramed,
                         ::testing::Combine(::testing::ValuesIn(layouts), ::testing::Values(DesktopKind::Openbox)),
                         nameOf);

} // namespace
