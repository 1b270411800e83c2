// The real build/velquin on five desktops, each on a private Xvfb server and
// driven with xdotool: bare X, X with Openbox, nested Weston and nested mutter
// with the program as a native Wayland client, and bare X with QT_SCALE_FACTOR=2;
// and, where a Windows build is configured, the real velquin.exe under Wine,
// which draws the title bar and frame itself as Windows does.
// Behaviour that shows the same on several desktops is one test run on each.
#include "assets/constant_pool.h"
#include "bytes/byte_set.h"
#include "pictures/jpeg_decoder.h"
#include "pictures/scale.h"
#include "tests/desktop/desktop.h"
#include "tests/e2e/program_windows.h"

#include <QColor>
#include <QDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace std::chrono_literals;
using e2e::Desktop;
using e2e::DesktopKind;
using e2e::holdsThroughout;
using e2e::waitUntil;

using namespace program_windows;
// The credit link's text: normal and under the pointer. The text is
// antialiased: only the glyphs' solid cores carry the exact colour.
const QColor linkNormal(0, 0, 255);
const QColor linkHover(10, 36, 106);

QImage poolPicture(const std::uint8_t* block)
{
    const auto pool = assets::constantPool();
    const auto data = form::readByteSet(pool.subspan(std::size_t(block - pool.data())));
    return form::decodeJpeg(*data).value_or(QImage()).convertToFormat(QImage::Format_RGB32);
}

bool near(QColor a, QColor b, int tolerance = 2)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

int count(const QImage& picture, QColor colour)
{
    int n = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            n += picture.pixelColor(x, y) == colour;
    return n;
}

QRect scaled(QRect r, int scale)
{
    return {r.topLeft() * scale, r.size() * scale};
}

void saveScreenshot(const QImage& picture, const char* name)
{
    if (const char* folder = std::getenv("VELQUIN_SCREENSHOTS"))
        picture.save(QDir(folder).filePath(name));
}

std::string nameOf(const ::testing::TestParamInfo<DesktopKind>& info)
{
    return e2e::desktopName(info.param);
}

// The cases given, and the Wine ones where a Windows build is configured.
template <typename Case>
std::vector<Case> andOnWine(std::vector<Case> cases, const std::vector<Case>& onWine)
{
    if (!e2e::withWine({}).empty())
        cases.insert(cases.end(), onWine.begin(), onWine.end());
    return cases;
}

// The program on one desktop, its main window found.
class VelquinTest : public ::testing::Test {
protected:
    void start(DesktopKind kind, std::optional<QSize> screenSize = std::nullopt)
    {
        desktop = Desktop::start(kind,
                                 {.title = title,
                                  .boxTitle = hintTitle,
                                  .firstPicture = cover,
                                  .pictureArea = QRect(16, 100, 320, 540),
                                  .controls = {replayButton, creditLink}},
                                 screenSize);
        ASSERT_TRUE(desktop && desktop->failure().empty()) << (desktop ? desktop->failure() : "no desktop");
        scale = desktop->scale();
        program = desktop->startProgram();
        ASSERT_TRUE(program.started());
        const auto found = desktop->waitForMainWindow(15s);
        ASSERT_TRUE(found.has_value()) << "the main window did not show on " << desktop->name();
        coverShown = cover.scaled(cover.size() * scale);
        takePlace(*found);
    }

    // What the client area shows, device pixel for device pixel: the canvas
    // draws the cover as it is; the window's background is the hidden picture
    // stretched by averaging to the whole client area.
    void takePlace(const e2e::WindowPlace& found)
    {
        place = found;
        hiddenShown = form::stretchPicture(hidden, place.client.size());
    }

    // Where windows are found by their pixels, a box that opened over the main
    // window's edge while it was first looked for hid part of it: look again
    // once the box has gone.
    void lookAgainAfterTheBox()
    {
        if (const auto found = desktop->mainWindow())
            takePlace(*found);
    }

    e2e::XSession& x() { return desktop->x(); }

    // Closes the box with Return, the pointer moved to `client` while the box
    // is open; the main window is not activated after, which on some desktops
    // takes a click on its title bar.
    void dismissHintWithThePointerAt(QPoint client)
    {
        ASSERT_TRUE(waitUntil([&] { return desktop->box().has_value(); }, 10s)) << "the hint box did not appear";
        desktop->activateBox();
        x().moveTo(screen(client));
        x().key("Return");
        ASSERT_TRUE(waitUntil([&] { return !desktop->box(); }, 5s)) << "the hint box did not go";
        lookAgainAfterTheBox();
    }

    void dismissHint()
    {
        ASSERT_TRUE(waitUntil([&] { return desktop->box().has_value(); }, 10s)) << "the hint box did not appear";
        desktop->activateBox();
        x().key("Return");
        ASSERT_TRUE(waitUntil([&] { return !desktop->box(); }, 5s)) << "the hint box did not go";
        desktop->activateMainWindow();
        lookAgainAfterTheBox();
    }

    // Client (logical) point to screen (device) point.
    QPoint screen(QPoint client) const { return place.client.topLeft() + client * scale; }
    QRect screen(QRect client) const { return scaled(client, scale).translated(place.client.topLeft()); }
    // The client area's size in logical pixels.
    QSize clientSize() const { return place.client.size() / scale; }
    QImage shot() { return x().grab(place.frame); }

    // A nested compositor draws the pointer into what a grab shows: keep it
    // off a point about to be looked at (it can move only while no button is down).
    void keepPointerOff(QRect area)
    {
        if (!desktop->grabsShowPointer())
            return;
        const QRect pointerImage(x().pointer() - QPoint(4, 4), QSize(40, 40));
        if (!pointerImage.intersects(area))
            return;
        if (buttonDown)
            ADD_FAILURE() << "the pointer hides the area looked at while the button is down";
        else
            x().moveTo(desktop->parkingSpot());
    }

    // Waits for the program to paint what the predicate expects at a point.
    QColor pixelWhen(QPoint client, const std::function<bool(QColor)>& expected)
    {
        const QRect area(screen(client), QSize(1, 1));
        keepPointerOff(area);
        const QImage picture = x().grabUntil(area, [&](const QImage& p) { return expected(p.pixelColor(0, 0)); }, 3s);
        return picture.pixelColor(0, 0);
    }
    ::testing::AssertionResult shows(const char* what, const QImage& reference, QPoint client)
    {
        const QColor expected = reference.pixelColor(client * scale);
        const QColor actual = pixelWhen(client, [&](QColor c) { return near(c, expected); });
        if (near(actual, expected))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "at " << client.x() << "," << client.y() << " expected the " << what
                                             << " picture's " << expected.name().toStdString() << ", the screen shows "
                                             << actual.name().toStdString() << " (cover "
                                             << coverShown.pixelColor(client * scale).name().toStdString() << ")";
    }
    // How many pixels of `part` differ from the cover, in `shown`, a grab of
    // `area` (both in screen pixels, `part` inside `area` and the client).
    int notCover(const QImage& shown, QRect area, QRect part) const
    {
        int n = 0;
        for (int y = part.top(); y <= part.bottom(); ++y) {
            for (int x = part.left(); x <= part.right(); ++x) {
                const QPoint p(x, y);
                n += !near(shown.pixelColor(p - area.topLeft()), coverShown.pixelColor(p - place.client.topLeft()), 8);
            }
        }
        return n;
    }
    ::testing::AssertionResult showsHidden(QPoint client) { return shows("hidden", hiddenShown, client); }
    ::testing::AssertionResult showsCover(QPoint client) { return shows("cover", coverShown, client); }
    bool showsBlack(QPoint client)
    {
        return pixelWhen(client, [](QColor c) { return c == Qt::black; }) == Qt::black;
    }

    void press()
    {
        x().press();
        buttonDown = true;
    }
    void release()
    {
        x().release();
        buttonDown = false;
    }
    void smear(const std::vector<QPoint>& clientPath)
    {
        x().moveTo(screen(clientPath.front()));
        press();
        for (std::size_t i = 1; i < clientPath.size(); ++i)
            x().moveTo(screen(clientPath[i]));
        release();
    }

    // The credit link shows its normal colour, or its hover colour, in its solid glyph cores.
    bool linkShows(QColor colour)
    {
        const QRect link = screen(creditLink);
        const QImage shown = x().grabUntil(link, [&](const QImage& p) { return count(p, colour) > 3; }, 3s);
        return count(shown, colour) > 3;
    }

    // A round trip through the program: the credit link turns dark blue under
    // the pointer and back once it leaves, so once both show, the program has
    // handled every input sent before. Each way is two motions, as a hand
    // makes: a control holding the capture lets go on the first one. Leaves
    // the pointer over the picture, clear of the link.
    ::testing::AssertionResult syncWithProgram()
    {
        if (buttonDown)
            return ::testing::AssertionFailure() << "a round trip through the program needs the button up";
        x().moveTo(screen(creditLink.center() - QPoint(2, 0)));
        x().moveTo(screen(creditLink.center()));
        if (!linkShows(linkHover))
            return noAnswer("the credit link did not turn dark blue under the pointer");
        x().moveTo(screen({creditLink.right() + 38, 60}));
        x().moveTo(screen({creditLink.right() + 40, 60}));
        if (!linkShows(linkNormal))
            return noAnswer("the credit link did not turn back once the pointer left");
        return ::testing::AssertionSuccess();
    }
    ::testing::AssertionResult noAnswer(const char* what)
    {
        auto failure = ::testing::AssertionFailure() << what;
        if (const auto code = program.waitForExit(0ms))
            failure << " (the program has ended, exit code " << *code << ")";
        return failure;
    }

    std::unique_ptr<Desktop> desktop;
    e2e::Process program;
    e2e::WindowPlace place;
    int scale = 1;
    bool buttonDown = false;
    QImage cover = poolPicture(assets::coverPicture());
    QImage hidden = poolPicture(assets::hiddenPicture());
    QImage coverShown;
    QImage hiddenShown;
};

// --- Every desktop ----------------------------------------------------------------

class EveryDesktop : public VelquinTest, public ::testing::WithParamInterface<DesktopKind> {
protected:
    void start() { VelquinTest::start(GetParam()); }
};

INSTANTIATE_TEST_SUITE_P(, EveryDesktop,
                         ::testing::ValuesIn(e2e::withWine({DesktopKind::BareX, DesktopKind::Openbox,
                                                            DesktopKind::Weston, DesktopKind::Mutter,
                                                            DesktopKind::Scale2})),
                         nameOf);

TEST_P(EveryDesktop, HintAppearsOnceAndBlocksInputUntilDismissed)
{
    const auto started = std::chrono::steady_clock::now();
    start();
    std::optional<QRect> box;
    ASSERT_TRUE(waitUntil([&] { return (box = desktop->box()).has_value(); }, 10s)) << "the hint box did not appear";
    EXPECT_GE(std::chrono::steady_clock::now() - started, 400ms);
    if (GetParam() == DesktopKind::BareX) {
        // The box is a window of its own over the main one: wait until the
        // grab shows it painted, and no longer changing.
        const QRect overPicture = box->intersected(place.client);
        const auto showsBox = [&](const QImage& p) {
            return !overPicture.isEmpty()
                && notCover(p, place.frame, overPicture) * 10 >= overPicture.width() * overPicture.height() * 9;
        };
        const QImage shown = x().grabUntilSettled(place.frame, showsBox, 5s);
        EXPECT_TRUE(showsBox(shown)) << "the box does not show over the picture";
        saveScreenshot(shown, "hint.png");
    }

    // While the box is open a drag over the picture, on a row clear of the box,
    // changes nothing.
    int row = 0;
    for (int candidate : {600, 450, 150}) {
        if (!screen(QRect(40, candidate - 12, 100, 24)).intersects(*box)) {
            row = candidate;
            break;
        }
    }
    ASSERT_NE(row, 0) << "the box covers every row tried";
    smear({{60, row}, {90, row}, {120, row}});
    // The box takes the Return after the drag: once it has gone, the drag has
    // been handled too.
    dismissHint();
    EXPECT_TRUE(showsCover({90, row}));

    smear({{60, row}, {90, row}, {120, row}});
    EXPECT_TRUE(showsHidden({90, row}));
    // The hint shows once: it does not come back within more than two periods
    // of the 500 ms timer that showed it.
    EXPECT_TRUE(holdsThroughout([&] { return !desktop->box(); }, 1200ms));
}

TEST_P(EveryDesktop, DragRevealsTheHiddenPictureAlongThePath)
{
    start();
    dismissHint();
    smear({{100, 200}, {115, 200}, {130, 200}, {145, 200}, {160, 200}, {175, 200}, {190, 200}});
    // Discs are stamped where the pointer moved to, not where it went down.
    for (QPoint p : {QPoint(105, 200), QPoint(145, 195), QPoint(190, 204), QPoint(199, 200)})
        EXPECT_TRUE(showsHidden(p));
    for (QPoint p : {QPoint(150, 400), QPoint(100, 200), QPoint(200, 200), QPoint(145, 189), QPoint(300, 100)})
        EXPECT_TRUE(showsCover(p));

    // Pressing on an opaque pixel shows the discs in black again.
    x().moveTo(screen({250, 500}));
    press();
    EXPECT_TRUE(showsBlack({145, 200}));
    release();
    EXPECT_TRUE(showsHidden({145, 200}));
}

TEST_P(EveryDesktop, PressOnAHoleDoesNothing)
{
    start();
    dismissHint();
    smear({{100, 300}, {120, 300}, {140, 300}, {160, 300}});
    ASSERT_TRUE(showsHidden({140, 300}));

    // A press on a hole, a move over the picture, a release: no disc is
    // stamped and the holes stay holes.
    x().moveTo(screen({140, 300}));
    press();
    x().moveTo(screen({200, 330}));
    x().moveTo(screen({230, 360}));
    release();
    ASSERT_TRUE(syncWithProgram());
    for (QPoint p : {QPoint(200, 330), QPoint(230, 360)})
        EXPECT_TRUE(showsCover(p));
    for (QPoint p : {QPoint(120, 300), QPoint(140, 300)})
        EXPECT_TRUE(showsHidden(p));
}

TEST_P(EveryDesktop, ReleaseOutsideTheWindowEndsTheStroke)
{
    start();
    dismissHint();
    x().moveTo(screen({100, 300}));
    press();
    x().moveTo(screen({130, 300}));
    x().moveTo(desktop->parkingSpot()); // beside the window
    release();
    EXPECT_TRUE(showsHidden({130, 300}));
    // The button is up: moving over the picture stamps nothing.
    x().moveTo(screen({200, 450}));
    x().moveTo(screen({220, 450}));
    ASSERT_TRUE(syncWithProgram());
    EXPECT_TRUE(showsCover({210, 450}));
}

TEST_P(EveryDesktop, ReplayButtonRestoresTheCoverByClickAndBySpace)
{
    start();
    dismissHint();
    smear({{150, 350}, {170, 350}});
    ASSERT_TRUE(showsHidden({160, 350}));
    x().click(screen(replayButton.center()));
    EXPECT_TRUE(showsCover({160, 350}));

    smear({{150, 450}, {170, 450}});
    ASSERT_TRUE(showsHidden({160, 450}));
    desktop->activateMainWindow();
    x().key("space");
    EXPECT_TRUE(showsCover({160, 450}));
    // After a replay, a press and release without moving reveals nothing.
    x().click(screen({160, 450}));
    ASSERT_TRUE(syncWithProgram());
    EXPECT_TRUE(showsCover({160, 450}));
}

TEST_P(EveryDesktop, PlainEscapeExitsWithZeroModifiedEscapeDoesNot)
{
    start();
    dismissHint();
    for (const char* keys : {"ctrl+Escape", "shift+Escape", "alt+Escape"}) {
        desktop->activateMainWindow();
        x().key(keys);
        ASSERT_TRUE(syncWithProgram()) << keys;
        EXPECT_TRUE(program.running()) << keys;
    }
    desktop->activateMainWindow();
    x().key("Escape");
    const auto code = program.waitForExit(5s);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0);
}

TEST_P(EveryDesktop, CreditLinkTurnsDarkBlueUnderThePointer)
{
    start();
    dismissHint();
    x().moveTo(screen({300, 600}));
    EXPECT_TRUE(linkShows(linkNormal));
    EXPECT_EQ(count(x().grab(screen(creditLink)), linkHover), 0);
    x().moveTo(screen({170, 12}));
    EXPECT_TRUE(linkShows(linkHover));
    EXPECT_EQ(count(x().grab(screen(creditLink)), linkNormal), 0);
    x().moveTo(screen({170, 200}));
    EXPECT_TRUE(linkShows(linkNormal));
}

// --- Interruptions: nothing is left behind ---------------------------------------

// The hint box opens while the pointer rests on a control that took the
// capture for hover; the pointer moves on while the box is open, where the
// window hears nothing of it. Waits for the box; returns whether the control
// was seen hovered before the box came (the pointer may lose that race).
bool hoverUntilTheBox(const std::function<bool()>& hovered, Desktop& desktop)
{
    bool seen = false;
    waitUntil([&] {
        seen = seen || (!desktop.box() && hovered());
        return desktop.box().has_value();
    }, 10s);
    return seen;
}

TEST_P(EveryDesktop, LinkHoverEndsWithTheHintBoxAndTheNextPressDraws)
{
    start();
    // On the link before the box opens, onto the picture while it is open.
    x().moveTo(screen(creditLink.center() - QPoint(2, 0)));
    x().moveTo(screen(creditLink.center()));
    const bool hovered = hoverUntilTheBox([&] {
        return count(x().grab(screen(creditLink)), linkHover) > 3;
    }, *desktop);
    ASSERT_TRUE(desktop->box().has_value()) << "the hint box did not appear";
    if (!hovered)
        std::printf("note: the hint came before the link showed its hover colour\n");
    dismissHintWithThePointerAt({120, 400});
    // A press and drag with no move first: it draws, and the link is blue.
    press();
    for (QPoint p : {QPoint(140, 400), QPoint(160, 400), QPoint(180, 400)})
        x().moveTo(screen(p));
    release();
    // Where the drag ended: a busy toolkit may merge the moves before it.
    EXPECT_TRUE(showsHidden({180, 400}));
    EXPECT_TRUE(linkShows(linkNormal));
    EXPECT_EQ(count(x().grab(screen(creditLink)), linkHover), 0);
}

TEST_P(EveryDesktop, PressOnAHoleAfterTheHintBoxDoesNothing)
{
    start();
    // Holes before the box: a quick stroke, then rest on an opaque pixel.
    smear({{100, 500}, {115, 500}, {130, 500}});
    x().moveTo(screen({240, 300}));
    x().moveTo(screen({242, 300}));
    ASSERT_TRUE(waitUntil([&] { return desktop->box().has_value(); }, 10s)) << "the hint box did not appear";
    if (!showsHidden({115, 500}))
        GTEST_SKIP() << "the hint came before the stroke ended";
    // Onto a hole while the box is open, then a press there and a drag.
    dismissHintWithThePointerAt({115, 500});
    press();
    for (QPoint p : {QPoint(115, 540), QPoint(115, 580), QPoint(115, 620)})
        x().moveTo(screen(p));
    release();
    ASSERT_TRUE(syncWithProgram());
    EXPECT_TRUE(showsHidden({115, 500}));
    for (QPoint p : {QPoint(115, 580), QPoint(115, 620)})
        EXPECT_TRUE(showsCover(p));
}

TEST_P(EveryDesktop, ReplayPressDraggedOffIsNoClickAndLeavesTheButtonAsItWas)
{
    start();
    dismissHint();
    // The button's look at rest is the one it comes back to once the pointer
    // has been over it and gone: hover handled both ways.
    x().moveTo(screen(replayButton.center()));
    ASSERT_TRUE(syncWithProgram());
    x().moveTo(desktop->parkingSpot());
    // Styles fade hover in and out: the look at rest is one that holds.
    QImage buttonAtRest;
    ASSERT_TRUE(waitUntil(
        [&] {
            buttonAtRest = x().grab(screen(replayButton));
            return holdsThroughout([&] { return x().grab(screen(replayButton)) == buttonAtRest; }, 300ms);
        },
        5s));
    smear({{150, 350}, {170, 350}});
    ASSERT_TRUE(showsHidden({160, 350}));

    // Pressed on 重玩, released over the picture: no replay, no disc.
    x().moveTo(screen(replayButton.center()));
    press();
    for (QPoint p : {QPoint(60, 200), QPoint(200, 250), QPoint(230, 260)})
        x().moveTo(screen(p));
    release();
    ASSERT_TRUE(syncWithProgram());
    EXPECT_TRUE(showsHidden({160, 350})) << "a release off the button replayed";
    for (QPoint p : {QPoint(200, 250), QPoint(230, 260)})
        EXPECT_TRUE(showsCover(p)) << "the drag off the button stamped a disc";
    x().moveTo(desktop->parkingSpot());
    const QImage buttonNow = x().grabUntil(screen(replayButton), [&](const QImage& p) { return p == buttonAtRest; }, 3s);
    EXPECT_EQ(buttonNow, buttonAtRest) << "the button did not come back to its look at rest";

    // Dragged off and back on before the release: a click.
    x().moveTo(screen(replayButton.center()));
    press();
    x().moveTo(screen({120, 200}));
    x().moveTo(screen(replayButton.center() + QPoint(3, 2)));
    release();
    EXPECT_TRUE(showsCover({160, 350}));
}

TEST_P(EveryDesktop, LinkHoverEndsWhenThePointerLeavesTheWindowInOneMotion)
{
    start();
    dismissHint();
    x().moveTo(screen(creditLink.center() - QPoint(2, 0)));
    x().moveTo(screen(creditLink.center()));
    ASSERT_TRUE(linkShows(linkHover));
    // Straight from the link to a point beside the window.
    x().moveTo(desktop->parkingSpot());
    EXPECT_TRUE(linkShows(linkNormal));
    EXPECT_EQ(count(x().grab(screen(creditLink)), linkHover), 0);
}

// --- X desktops: the program places its window itself -----------------------------

struct Placement {
    DesktopKind desktop;
    QRect frame; // expected outer frame on the screen
};

void PrintTo(const Placement& p, std::ostream* os)
{
    *os << e2e::desktopName(p.desktop);
}

class PlacedByTheProgram : public VelquinTest, public ::testing::WithParamInterface<Placement> {};

INSTANTIATE_TEST_SUITE_P(, PlacedByTheProgram,
                         ::testing::ValuesIn(andOnWine<Placement>(
                             {
                                 // 1024 x 768 screens: ((1024 - 354) / 2, (768 - 692) / 2).
                                 Placement {DesktopKind::BareX, {335, 38, 354, 692}},
                                 Placement {DesktopKind::Openbox, {335, 38, 354, 692}},
                                 // Every logical pixel two device pixels wide on a 2048 x 1536 screen.
                                 Placement {DesktopKind::Scale2, {670, 76, 708, 1384}},
                             },
                             // Windows places the window rectangle, frame included.
                             {Placement {DesktopKind::Wine, {335, 38, 354, 692}}})),
                         [](const auto& info) { return e2e::desktopName(info.param.desktop); });

TEST_P(PlacedByTheProgram, WindowIsTitledSizedAndCentred)
{
    start(GetParam().desktop);
    const auto window = desktop->mainXWindow();
    ASSERT_TRUE(window.has_value());
    EXPECT_EQ(x().windowTitle(*window), title);
    EXPECT_EQ(place.frame, GetParam().frame);
    EXPECT_TRUE(place.frame.contains(place.client));
    dismissHint();
    EXPECT_TRUE(showsCover({200, 300}));
    // The client area's last pixel.
    EXPECT_TRUE(showsCover({clientSize().width() - 1, clientSize().height() - 1}));
    if (GetParam().desktop == DesktopKind::BareX)
        saveScreenshot(shot(), "window.png");
}

TEST_F(VelquinTest, WindowOnASmallScreenIsPlacedAtNegativeCoordinates)
{
    start(DesktopKind::BareX, QSize(320, 240));
    EXPECT_EQ(place.frame.topLeft(), QPoint(-17, -226));
    EXPECT_EQ(place.frame.size(), QSize(354, 692));
}

TEST_F(VelquinTest, ScribbleOverTheCatRevealsThePartyBeneath)
{
    start(DesktopKind::BareX);
    dismissHint();
    // A zig-zag scribble over the cat, the cake and the fireworks above them.
    std::vector<QPoint> path;
    for (int row = 0; row < 12; ++row) {
        const int y = 250 + row * 16;
        for (int step = 0; step <= 26; ++step) {
            const int x = 30 + step * 10;
            path.push_back({row % 2 ? 290 - (x - 30) : x, y});
        }
    }
    smear(path);
    for (QPoint p : {QPoint(150, 394), QPoint(60, 250), QPoint(280, 426)})
        EXPECT_TRUE(showsHidden(p));
    EXPECT_TRUE(showsCover({150, 600}));
    saveScreenshot(shot(), "revealed.png");
}

// --- Pixel for pixel: a disc and its hole ----------------------------------------------

class DiscAndHole : public VelquinTest, public ::testing::WithParamInterface<DesktopKind> {};

// Where Wine runs the Windows build, at 100 % and at 200 %.
std::vector<DesktopKind> discDesktops()
{
    std::vector<DesktopKind> kinds = e2e::withWine({DesktopKind::BareX, DesktopKind::Openbox, DesktopKind::Scale2});
    if (kinds.back() == DesktopKind::Wine)
        kinds.push_back(DesktopKind::Wine200);
    return kinds;
}

INSTANTIATE_TEST_SUITE_P(, DiscAndHole, ::testing::ValuesIn(discDesktops()), nameOf);

// A disc of radius r stamped at logical point p covers logical columns
// p.x-r..p.x+r-1 and rows p.y-r..p.y+r-1 (device pixels: each of those,
// scale times over), drawn black while the button is down; after the release
// exactly those pixels are holes showing the hidden picture.
TEST_P(DiscAndHole, HoleMatchesTheDiscPixelForPixel)
{
    start(GetParam());
    dismissHint();
    const QPoint p(180, 400);
    const QRect around = screen(QRect(p - QPoint(16, 16), QSize(32, 32)));
    const int r = int(assets::discRadius());
    const QRect disc = screen(QRect(p - QPoint(r, r), QSize(2 * r, 2 * r)));
    const auto isBlack = [](QRgb c) { return (c & 0xFFFFFF) == 0; };
    const QImage before = x().grab(around);
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x)
            ASSERT_FALSE(isBlack(before.pixel(x, y))) << "the cover has black of its own here";

    // Down beside the spot (no disc there), then one move onto it: one disc.
    x().moveTo(screen(p - QPoint(40, 0)));
    press();
    x().moveTo(screen(p));
    const QImage down = x().grabUntilSettled(
        around, [&](const QImage& shown) { return isBlack(shown.pixel(screen(p) - around.topLeft())); }, 3s);
    release();

    QRect blackBounds;
    for (int y = 0; y < down.height(); ++y)
        for (int x = 0; x < down.width(); ++x)
            if (isBlack(down.pixel(x, y)))
                blackBounds |= QRect(around.topLeft() + QPoint(x, y), QSize(1, 1));
    EXPECT_EQ(blackBounds, disc) << "the disc is not centred on the pointer";
    // Round, symmetric about its centre, and made of whole logical pixels.
    const QPoint discOrigin = disc.topLeft() - around.topLeft();
    const auto blackAt = [&](int x, int y) { return isBlack(down.pixel(discOrigin + QPoint(x, y))); };
    int asymmetric = 0, splitPixels = 0;
    for (int y = 0; y < disc.height(); ++y) {
        for (int x = 0; x < disc.width(); ++x) {
            asymmetric += blackAt(x, y) != blackAt(disc.width() - 1 - x, y);
            asymmetric += blackAt(x, y) != blackAt(x, disc.height() - 1 - y);
            splitPixels += blackAt(x, y) != blackAt(x - x % scale, y - y % scale);
        }
    }
    EXPECT_EQ(asymmetric, 0);
    EXPECT_EQ(splitPixels, 0);
    EXPECT_FALSE(blackAt(0, 0)) << "the disc is square";

    // After the release: the black pixels, and only those, show the hidden picture.
    const auto asExpected = [&](const QImage& shown, QString* where) {
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                const QPoint client = around.topLeft() + QPoint(x, y) - place.client.topLeft();
                const QImage& reference = isBlack(down.pixel(x, y)) ? hiddenShown : coverShown;
                if (!near(shown.pixelColor(x, y), reference.pixelColor(client))) {
                    if (where)
                        *where = QStringLiteral("device pixel %1,%2 of the client shows %3, expected %4")
                                     .arg(client.x())
                                     .arg(client.y())
                                     .arg(shown.pixelColor(x, y).name(), reference.pixelColor(client).name());
                    return false;
                }
            }
        }
        return true;
    };
    const QImage after =
        x().grabUntilSettled(around, [&](const QImage& shown) { return asExpected(shown, nullptr); }, 3s);
    QString where;
    EXPECT_TRUE(asExpected(after, &where)) << where.toStdString();
}

// --- Desktops that frame the window: Openbox, Qt's own decoration on Wayland, Wine -----

class Framed : public VelquinTest, public ::testing::WithParamInterface<DesktopKind> {
protected:
    void start() { VelquinTest::start(GetParam()); }
};

INSTANTIATE_TEST_SUITE_P(, Framed,
                         ::testing::ValuesIn(e2e::withWine({DesktopKind::Openbox, DesktopKind::Weston,
                                                            DesktopKind::Mutter})),
                         nameOf);

TEST_P(Framed, OuterFrameIs354x692AroundASmallerClientArea)
{
    start();
    EXPECT_EQ(place.frame.size(), QSize(354, 692));
    EXPECT_TRUE(place.frame.contains(place.client));
    EXPECT_LT(place.client.width(), 354);
    EXPECT_LT(place.client.height(), 692);
}

TEST_P(Framed, HiddenPictureIsStretchedToTheClientArea)
{
    start();
    dismissHint();
    // Near the client's bottom-right corner the stretched picture is furthest
    // from the picture as it is; look where the two differ clearly.
    const int y = clientSize().height() - 40;
    const int right = clientSize().width() - 30;
    std::vector<QPoint> path;
    for (int x = right - 100; x <= right; x += 5)
        path.push_back({x, y});
    smear(path);
    int telling = 0;
    for (int x = right - 85; x <= right; x += 3) {
        const QColor stretched = hiddenShown.pixelColor(x, y);
        const QColor asIs = hidden.pixelColor(x, y);
        if (near(stretched, asIs, 24))
            continue;
        ++telling;
        EXPECT_TRUE(showsHidden({x, y}));
    }
    EXPECT_GE(telling, 5) << "the stretched and the plain picture hardly differ here";
}

TEST_P(Framed, HintStaysInFrontAfterAClickOnTheMainWindow)
{
    start();
    std::optional<QRect> box;
    ASSERT_TRUE(waitUntil([&] { return (box = desktop->box()).has_value(); }, 10s)) << "the hint box did not appear";
    // Bring the box over the picture by its title bar, as a user would, where
    // the desktop put it elsewhere.
    if (!box->intersects(place.client)) {
        const QPoint grip = box->topLeft() + QPoint(12, 10);
        const QPoint target = screen({20, 300});
        x().moveTo(grip);
        press();
        // Where the program draws the title bar, the desktop takes the window
        // up only once the program has asked it to, after the press: nudge
        // the pointer until the box follows.
        int nudges = 0;
        const QPoint before = box->topLeft();
        const bool follows = waitUntil(
            [&] {
                x().moveTo(grip + QPoint(0, 4 + ++nudges % 2 * 4));
                const auto now = desktop->box();
                return now && now->topLeft() != before;
            },
            5s);
        x().moveTo(grip + (target - grip) / 2);
        x().moveTo(target);
        release();
        ASSERT_TRUE(follows) << "the box did not follow the pointer";
        ASSERT_TRUE(desktop->roundTrip());
        ASSERT_TRUE(waitUntil([&] { return (box = desktop->box()) && box->intersects(place.client); }, 5s))
            << "the box could not be moved over the main window";
    }
    const QRect overlap = box->intersected(place.client);
    const auto boxPixelsOverPicture = [&] { return notCover(x().grab(overlap), overlap, overlap); };
    keepPointerOff(overlap);
    // A box's window may show a moment before its first paint (Wine maps it first).
    const auto boxShows = [&](const QImage& shown) {
        return notCover(shown, overlap, overlap) * 2 > overlap.width() * overlap.height();
    };
    const int inFront = notCover(x().grabUntil(overlap, boxShows, 5s), overlap, overlap);
    ASSERT_GT(inFront * 2, overlap.width() * overlap.height()) << "the box does not show over the picture";

    // A click on the main window, clear of the box (the box is modal: the
    // program ignores it, the desktop may raise the window).
    std::optional<QPoint> clear;
    for (QPoint p : {QPoint(300, 600), QPoint(40, 600), QPoint(300, 120), QPoint(40, 120)}) {
        if (!QRect(screen(p) - QPoint(8, 8), QSize(16, 16)).intersects(*box)) {
            clear = p;
            break;
        }
    }
    ASSERT_TRUE(clear.has_value());
    x().click(screen(*clear));
    ASSERT_TRUE(desktop->roundTrip());
    keepPointerOff(overlap);

    EXPECT_GE(boxPixelsOverPicture() * 10, inFront * 9) << "the hint box went behind the main window";
}

// --- Ways to resize a window a desktop offers: none may change this one -------------

enum class ResizeBy { SizeRequest, CornerDrag, MaximizeButton };

struct Resizing {
    DesktopKind desktop;
    ResizeBy by;
};

std::string nameOf(const Resizing& r)
{
    const char* by[] = {"SizeRequest", "CornerDrag", "MaximizeButton"};
    return e2e::desktopName(r.desktop) + "_" + by[int(r.by)];
}

void PrintTo(const Resizing& r, std::ostream* os)
{
    *os << nameOf(r);
}

class ResizedByTheUser : public VelquinTest, public ::testing::WithParamInterface<Resizing> {};

INSTANTIATE_TEST_SUITE_P(, ResizedByTheUser,
                         ::testing::ValuesIn(andOnWine<Resizing>(
                             {Resizing {DesktopKind::Openbox, ResizeBy::SizeRequest},
                              Resizing {DesktopKind::Openbox, ResizeBy::CornerDrag},
                              Resizing {DesktopKind::Openbox, ResizeBy::MaximizeButton},
                              Resizing {DesktopKind::Weston, ResizeBy::CornerDrag},
                              Resizing {DesktopKind::Weston, ResizeBy::MaximizeButton},
                              Resizing {DesktopKind::Mutter, ResizeBy::CornerDrag},
                              Resizing {DesktopKind::Mutter, ResizeBy::MaximizeButton}},
                             // Windows offers no maximize box here (see WineOnly below), and
                             // takes no size requests from outside the program.
                             {Resizing {DesktopKind::Wine, ResizeBy::CornerDrag}})),
                         [](const auto& info) { return nameOf(info.param); });

TEST_P(ResizedByTheUser, SizeStaysTheSame)
{
    start(GetParam().desktop);
    dismissHint();
    const e2e::WindowPlace before = place;
    switch (GetParam().by) {
    case ResizeBy::SizeRequest: {
        // What a tool or another program asks of the window manager.
        const auto window = desktop->mainXWindow();
        ASSERT_TRUE(window.has_value());
        x().xdotool({"windowsize", std::to_string(*window), "500", "500"});
        break;
    }
    case ResizeBy::CornerDrag: {
        const QPoint corner = place.frame.bottomRight();
        x().moveTo(corner);
        press();
        x().moveTo(corner + QPoint(30, 20));
        x().moveTo(corner + QPoint(60, 40));
        release();
        break;
    }
    case ResizeBy::MaximizeButton: {
        const auto buttons = desktop->titleBarButtons();
        ASSERT_GE(buttons.size(), 2u) << "no maximize button found";
        x().click(buttons[1]);
        break;
    }
    }
    ASSERT_TRUE(desktop->roundTrip());
    ASSERT_TRUE(syncWithProgram());
    const auto after = desktop->mainWindow();
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(after->frame, before.frame);
    EXPECT_EQ(after->client, before.client);
}

// --- Ways to close the window a desktop offers --------------------------------------

enum class CloseBy { CloseButton, AltF4 };

struct Closing {
    DesktopKind desktop;
    CloseBy by;
};

std::string nameOf(const Closing& c)
{
    return e2e::desktopName(c.desktop) + (c.by == CloseBy::CloseButton ? "_CloseButton" : "_AltF4");
}

void PrintTo(const Closing& c, std::ostream* os)
{
    *os << nameOf(c);
}

class ClosedByTheDesktop : public VelquinTest, public ::testing::WithParamInterface<Closing> {};

INSTANTIATE_TEST_SUITE_P(, ClosedByTheDesktop,
                         ::testing::ValuesIn(andOnWine<Closing>({Closing {DesktopKind::Openbox, CloseBy::CloseButton},
                                                                 Closing {DesktopKind::Openbox, CloseBy::AltF4},
                                                                 Closing {DesktopKind::Weston, CloseBy::CloseButton},
                                                                 Closing {DesktopKind::Mutter, CloseBy::CloseButton}},
                                                                {Closing {DesktopKind::Wine, CloseBy::CloseButton},
                                                                 Closing {DesktopKind::Wine, CloseBy::AltF4}})),
                         [](const auto& info) { return nameOf(info.param); });

TEST_P(ClosedByTheDesktop, ExitsWithZero)
{
    start(GetParam().desktop);
    dismissHint();
    if (GetParam().by == CloseBy::CloseButton) {
        const auto buttons = desktop->titleBarButtons();
        ASSERT_FALSE(buttons.empty()) << "no close button found";
        x().click(buttons[0]);
    } else {
        desktop->activateMainWindow();
        x().key("alt+F4");
    }
    // Generous: a nested compositor on a loaded machine may take its time
    // to pass the click on; a passing run waits only as long as it must.
    const auto code = program.waitForExit(20s);
    ASSERT_TRUE(code.has_value()) << "the program is still running";
    EXPECT_EQ(*code, 0);
}

// --- Windows only: the frame Windows draws -------------------------------------------

class WineOnly : public VelquinTest, public ::testing::WithParamInterface<DesktopKind> {};

INSTANTIATE_TEST_SUITE_P(, WineOnly, ::testing::ValuesIn(e2e::withWine({})),
                         [](const auto& info) { return e2e::desktopName(info.param); });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(WineOnly);

// A fixed dialog frame whose title bar has the system menu and the close box
// only: no minimize or maximize box, no sizing border.
TEST_P(WineOnly, TitleBarHasTheCloseBoxOnly)
{
    start(GetParam());
    const auto frame = desktop->windowsFrame();
    ASSERT_TRUE(frame.has_value());
    constexpr unsigned long caption = 0x00C00000, systemMenu = 0x00080000, sizingBorder = 0x00040000,
                            minimizeBox = 0x00020000, maximizeBox = 0x00010000, clipChildren = 0x02000000;
    EXPECT_EQ(frame->style & (caption | systemMenu | clipChildren), caption | systemMenu | clipChildren);
    EXPECT_EQ(frame->style & (sizingBorder | minimizeBox | maximizeBox), 0u);
    EXPECT_EQ(frame->buttons, std::vector<std::string> {"close"});
}

} // namespace
