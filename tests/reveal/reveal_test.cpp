// The whole toy, headless: the real form, the real handlers, input through
// the runtime's input layer.
#include "assets/constant_pool.h"
#include "pictures/bmp_codec.h"
#include "controls/draw_panel.h"
#include "controls/hyper_linker.h"
#include "runtime/operations.h"
#include "controls/pic_btn.h"
#include "runtime/runtime.h"
#include "start_window/start_window_form.h"
#include "controls/timer_unit.h"
#include "controls/window.h"
#include "reveal/handlers.h"
#include "reveal/state.h"
#include "tests/support/fake_platform.h"
#include "tests/support/headless.h"
#include "tests/support/pictures.h"

#include <QFontMetrics>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace {

using namespace form::start;
using testing_support::isBlack;
using testing_support::FakePlatform;
using testing_support::PointerDriver;

enum class Layer { Canvas, PictureButton };

class RevealTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = reveal::loadProgram(runtime);
        pointer = std::make_unique<PointerDriver>(*window);
        cover = canvas().image().copy();
    }

    void TearDown() override
    {
        runtime.shutdown();
        EXPECT_TRUE(reveal::revealSnapshot.isNull()) << "a snapshot outlived the exit routine";
        reveal::isSmearing = 0;
        reveal::canvasWindowHandle = 0;
        reveal::coverPictureHandle = 0;
    }

    form::DrawPanel& canvas() { return *dynamic_cast<form::DrawPanel*>(runtime.unit(windowId, form::start::canvas)); }
    form::PicBtn& picBtn() { return *dynamic_cast<form::PicBtn*>(runtime.unit(windowId, pictureButton)); }

    Layer visibleLayer()
    {
        const bool canvasShown = !canvas().isHidden();
        const bool buttonShown = !picBtn().isHidden();
        EXPECT_NE(canvasShown, buttonShown) << "exactly one layer is visible";
        return canvasShown ? Layer::Canvas : Layer::PictureButton;
    }

    QImage snapshotPicture() { return form::decodeBmp(reveal::revealSnapshot.data()).value_or(QImage()); }

    void replay()
    {
        auto* button = dynamic_cast<QPushButton*>(runtime.unit(windowId, replayButton));
        button->click();
    }

    FakePlatform platform;
    form::Runtime runtime {platform};
    form::Window* window = nullptr;
    std::unique_ptr<PointerDriver> pointer;
    QImage cover;
    std::vector<FakePlatform::Box>& boxes = platform.boxes;
};

TEST_F(RevealTest, StartUpDrawsTheCoverAndLaysBothLayersOverTheWindow)
{
    EXPECT_EQ(visibleLayer(), Layer::Canvas);
    EXPECT_EQ(reveal::isSmearing, 0);
    EXPECT_EQ(picBtn().geometry(), QRect(0, 0, 354, 692));
    EXPECT_EQ(canvas().geometry(), QRect(0, 0, 354, 692));
    EXPECT_EQ(reveal::canvasWindowHandle, form::nativeWindowHandle(windowId, form::start::canvas));
    EXPECT_EQ(reveal::revealSnapshot.data().size(), 736342u);
    // The cover is drawn: it has no black pixel, so the picture button has no hole.
    EXPECT_EQ(snapshotPicture(), cover);
    EXPECT_FALSE(isBlack(cover.pixelColor(0, 0)));
    EXPECT_TRUE(picBtn().shapeContains({177, 346}));
    auto* timer = dynamic_cast<form::TimerUnit*>(runtime.unit(windowId, hintTimer));
    EXPECT_EQ(timer->period(), 500);
    EXPECT_TRUE(timer->isRunning());
}

TEST_F(RevealTest, StrokeStampsDiscsAndReleaseRevealsThem)
{
    pointer->press({100, 200});
    EXPECT_EQ(reveal::isSmearing, 1);
    EXPECT_EQ(visibleLayer(), Layer::Canvas);
    pointer->move({100, 200});
    pointer->move({130, 200});
    pointer->move({160, 210});
    pointer->release({160, 210});

    EXPECT_EQ(reveal::isSmearing, 0);
    EXPECT_EQ(visibleLayer(), Layer::PictureButton);
    const QImage snapshot = snapshotPicture();
    // Each disc covers columns x-10..x+9 and rows y-10..y+9 around the pointer.
    for (QPoint centre : {QPoint(100, 200), QPoint(130, 200), QPoint(160, 210)}) {
        EXPECT_TRUE(isBlack(snapshot.pixelColor(centre)));
        EXPECT_TRUE(isBlack(snapshot.pixelColor(centre + QPoint(-10, 0))));
        EXPECT_TRUE(isBlack(snapshot.pixelColor(centre + QPoint(9, 0))));
        EXPECT_FALSE(isBlack(snapshot.pixelColor(centre + QPoint(0, -11))));
    }
    EXPECT_EQ(snapshot.pixelColor(300, 600), cover.pixelColor(300, 600));
    // Holes exactly where the snapshot is black.
    for (int y = 180; y < 230; ++y) {
        for (int x = 80; x < 180; ++x)
            ASSERT_EQ(picBtn().shapeContains({x, y}), !isBlack(snapshot.pixelColor(x, y))) << x << "," << y;
    }
    EXPECT_EQ(window->controlAt({100, 200}), nullptr); // a hole: the bare window shows
    EXPECT_EQ(window->controlAt({300, 600}), &picBtn());
}

TEST_F(RevealTest, PressAndReleaseWithoutMovingRevealsNothing)
{
    pointer->click({120, 300});
    EXPECT_EQ(visibleLayer(), Layer::PictureButton);
    EXPECT_TRUE(picBtn().shapeContains({120, 300}));
    EXPECT_EQ(snapshotPicture(), cover);
}

TEST_F(RevealTest, PressOnAHoleDoesNothingPressOnThePictureResumes)
{
    pointer->drag({{100, 200}, {100, 200}});
    ASSERT_EQ(visibleLayer(), Layer::PictureButton);
    pointer->pause();
    pointer->press({100, 200}); // in the hole
    EXPECT_EQ(reveal::isSmearing, 0);
    EXPECT_EQ(visibleLayer(), Layer::PictureButton);
    pointer->release({100, 200});

    pointer->pause();
    pointer->press({250, 400}); // opaque
    EXPECT_EQ(reveal::isSmearing, 1);
    EXPECT_EQ(visibleLayer(), Layer::Canvas);
    // The canvas shows the earlier disc in black again, and the stroke goes on
    // through the hidden picture button's capture.
    EXPECT_TRUE(isBlack(canvas().image().pixelColor(100, 200)));
    EXPECT_EQ(runtime.capture(), &picBtn());
    pointer->move({250, 420});
    EXPECT_TRUE(isBlack(canvas().image().pixelColor(250, 420)));
    pointer->release({250, 420});
    EXPECT_EQ(visibleLayer(), Layer::PictureButton);
    EXPECT_EQ(reveal::isSmearing, 0);
    EXPECT_FALSE(picBtn().shapeContains({100, 200}));
    EXPECT_FALSE(picBtn().shapeContains({250, 420}));
}

TEST_F(RevealTest, DoubleClickOnThePictureButtonDoesNotSwapLayers)
{
    pointer->click({200, 300}); // reveals (nothing)
    ASSERT_EQ(visibleLayer(), Layer::PictureButton);
    pointer->pause();
    pointer->click({200, 300}); // a press on the picture button: smearing, then revealed again
    ASSERT_EQ(visibleLayer(), Layer::PictureButton);
    pointer->press({200, 300}); // quick second press on the same control: a double click
    EXPECT_EQ(reveal::isSmearing, 0);
    EXPECT_EQ(visibleLayer(), Layer::PictureButton);
    pointer->release({200, 300});
    EXPECT_EQ(visibleLayer(), Layer::PictureButton);
}

TEST_F(RevealTest, ReleaseOutsideTheWindowEndsTheStroke)
{
    pointer->press({50, 50});
    pointer->move({60, 60});
    pointer->move({400, 800});
    pointer->release({400, 800});
    EXPECT_EQ(reveal::isSmearing, 0);
    EXPECT_EQ(visibleLayer(), Layer::PictureButton);
    // With the button up, moving over the picture stamps nothing.
    const QImage before = snapshotPicture();
    pointer->move({200, 200});
    EXPECT_EQ(snapshotPicture(), before);
}

// Scratching at once: the hint box opens mid-stroke and takes the release.
// The stroke ends at the next input, and nothing is stamped with the button up.
TEST_F(RevealTest, ReleaseTakenByTheHintBoxEndsTheStroke)
{
    platform.whileBoxIsOpen = [this] { pointer->loseRelease(); };
    pointer->press({100, 200});
    pointer->move({120, 200});
    runtime.raise(*runtime.unit(windowId, hintTimer), form::event::periodic);
    ASSERT_EQ(boxes.size(), 1u);
    const QImage stamped = canvas().image().copy();

    pointer->move({200, 400});
    EXPECT_EQ(reveal::isSmearing, 0);
    EXPECT_EQ(visibleLayer(), Layer::PictureButton);
    EXPECT_FALSE(picBtn().shapeContains({120, 200})) << "the stroke is revealed";
    EXPECT_EQ(canvas().image(), stamped) << "a move with the button up stamped a disc";
    EXPECT_TRUE(picBtn().shapeContains({200, 400}));
    EXPECT_TRUE(runtime.capture() == nullptr || runtime.capture() == &picBtn()) << "only hover holds the capture";
}

// The fault users met: after a lost release a click on the replay button
// went to the canvas, which still held the capture.
TEST_F(RevealTest, ReplayClickAfterALostReleaseRestoresTheCover)
{
    window->show();
    pointer->press({100, 200});
    pointer->move({120, 200});
    pointer->loseRelease();
    pointer->pause();
    pointer->click({20, 16});
    EXPECT_EQ(reveal::isSmearing, 0);
    EXPECT_EQ(visibleLayer(), Layer::Canvas);
    EXPECT_EQ(canvas().image(), cover);
    EXPECT_EQ(runtime.capture(), nullptr);
}

TEST_F(RevealTest, HiddenPictureButtonThatLostItsReleaseRevealsTheStroke)
{
    pointer->drag({{100, 200}, {100, 200}});
    pointer->pause();
    pointer->press({250, 400}); // opaque: resumes through the hidden button
    pointer->move({250, 420});
    ASSERT_EQ(runtime.capture(), &picBtn());
    ASSERT_TRUE(picBtn().isHidden());
    const QImage stamped = canvas().image().copy();
    pointer->loseRelease();

    pointer->move({260, 500});
    EXPECT_EQ(reveal::isSmearing, 0);
    EXPECT_EQ(visibleLayer(), Layer::PictureButton);
    EXPECT_FALSE(picBtn().shapeContains({250, 420}));
    EXPECT_EQ(canvas().image(), stamped);
    pointer->move({300, 600});
    EXPECT_EQ(canvas().image(), stamped);
    EXPECT_TRUE(runtime.capture() == nullptr || runtime.capture() == &picBtn());
}

TEST_F(RevealTest, DiscJustPastTheLeftEdgePaintsItsVisiblePart)
{
    pointer->press({5, 100});
    pointer->move({-4, 100}); // possible under the capture
    pointer->release({-4, 100});
    const QImage snapshot = snapshotPicture();
    // The disc at x = -4 covers columns -14 to 5: the visible ones are black.
    for (int x = 0; x <= 5; ++x)
        EXPECT_TRUE(isBlack(snapshot.pixelColor(x, 100))) << "column " << x;
    // Right of it nothing: the disc ends there, and the press stamped none.
    for (int x = 6; x <= 20; ++x)
        EXPECT_FALSE(isBlack(snapshot.pixelColor(x, 100))) << "column " << x;
}

TEST_F(RevealTest, ReplayRestoresTheCoverFromEveryState)
{
    const auto smear = [this] {
        pointer->pause();
        pointer->press({150, 150});
        pointer->move({150, 160});
    };
    // From Smearing: the stroke stays in progress on the fresh cover.
    smear();
    replay();
    EXPECT_EQ(visibleLayer(), Layer::Canvas);
    EXPECT_EQ(reveal::isSmearing, 1);
    EXPECT_EQ(canvas().image(), cover);
    pointer->release({150, 160});

    // From Revealed.
    smear();
    pointer->release({150, 160});
    ASSERT_EQ(visibleLayer(), Layer::PictureButton);
    replay();
    EXPECT_EQ(visibleLayer(), Layer::Canvas);
    EXPECT_EQ(reveal::isSmearing, 0);
    EXPECT_EQ(canvas().image(), cover);
    // The old holes do not come back: a click right after shows the clean cover.
    pointer->pause();
    pointer->click({150, 160});
    EXPECT_EQ(visibleLayer(), Layer::PictureButton);
    EXPECT_TRUE(picBtn().shapeContains({150, 160}));

    // From Covered.
    replay();
    EXPECT_EQ(visibleLayer(), Layer::Canvas);
    EXPECT_EQ(canvas().image(), cover);
}

TEST_F(RevealTest, HintShowsOnceWithThePoolsTexts)
{
    auto* timer = dynamic_cast<form::TimerUnit*>(runtime.unit(windowId, hintTimer));
    reveal::onHintTimerTick();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("按住鼠标左键涂一涂，有惊喜"));
    EXPECT_EQ(boxes[0].title, QStringLiteral("Marnothmarnoth.example"));
    EXPECT_EQ(boxes[0].front, window->windowHandle()) << "in front of the start window";
    EXPECT_FALSE(timer->isRunning());
    EXPECT_EQ(timer->period(), 0);
}

TEST_F(RevealTest, HintArrivesFromTheMessageLoop)
{
    platform.advance(499);
    EXPECT_TRUE(boxes.empty());
    platform.advance(1);
    ASSERT_EQ(boxes.size(), 1u);
    // Stopped for good: no second box however long the loop runs on.
    platform.advance(60000);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_FALSE(dynamic_cast<form::TimerUnit*>(runtime.unit(windowId, hintTimer))->isRunning());
}

// The program frees each snapshot before it keeps the next, so the canvas's
// journal always finds a file nobody holds and writes it again in place: a
// whole stroke takes turns between two blocks. A snapshot the program kept
// would stay held, and every later one would need a block of its own.
TEST_F(RevealTest, LongStrokeKeepsOneSnapshotAlive)
{
    std::set<const std::uint8_t*> blocks {reveal::revealSnapshot.block()};
    pointer->press({10, 10});
    for (int i = 0; i < 300; ++i) {
        pointer->move({10 + i % 330, 10 + (i * 7) % 660});
        blocks.insert(reveal::revealSnapshot.block());
        ASSERT_LE(blocks.size(), 2u) << "move " << i;
    }
    pointer->release({10, 10});
    reveal::onProgramExit();
    EXPECT_TRUE(reveal::revealSnapshot.isNull());
}

// The credit line is drawn whole: the "M" and "出品" at its ends are not cut off.
TEST_F(RevealTest, CreditLineFitsItsLabel)
{
    auto* link = dynamic_cast<form::HyperLinker*>(runtime.unit(windowId, creditLink));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->caption(), QStringLiteral("Marnoth marnoth.example 出品"));
    EXPECT_LE(QFontMetrics(link->font()).horizontalAdvance(link->caption()), link->width());

    const QImage drawn = link->grab().toImage();
    const QColor fill = drawn.pixelColor(0, 0);
    int left = drawn.width();
    int right = -1;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            if (drawn.pixelColor(x, y) != fill) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    ASSERT_GE(right, left) << "no text drawn";
    EXPECT_GT(left, 0);
    EXPECT_LT(right, drawn.width() - 1);
}

} // namespace
