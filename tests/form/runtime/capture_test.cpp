// Who holds the pointer capture, and when it goes: a capture taken for hover
// never outlives the pointer's stay, and a press keeps its capture, on a
// routed control or on the push button, until the button goes up.
#include "assets/constant_pool.h"
#include "pictures/bmp_codec.h"
#include "controls/hyper_linker.h"
#include "runtime/operations.h"
#include "controls/pic_btn.h"
#include "runtime/runtime.h"
#include "controls/window.h"
#include "tests/form/runtime/test_form.h"
#include "tests/support/fake_platform.h"
#include "tests/support/headless.h"
#include "tests/support/pictures.h"

#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace testing_support;

// The test form: link at (80, 5) 180 x 16, push button at (0, 0) 40 x 32,
// picture button at (100, 100) 100 x 100, shown here with a black hole from
// (140, 140) to (160, 160) over the hidden canvas at (0, 0) 300 x 400, as
// between strokes.
constexpr QPoint onLink {100, 10};
constexpr QPoint onButton {20, 16};
constexpr QPoint onPicture {110, 110};
constexpr QPoint onHole {150, 150};

// The test window, loaded into `runtime`, as the comment above shows it.
form::Window* loadBetweenStrokes(form::Runtime& runtime)
{
    form::Window* window = loadTestWindow(runtime);
    QImage holed = filledPicture(100, 100, Qt::white);
    for (int y = 40; y < 60; ++y)
        for (int x = 40; x < 60; ++x)
            holed.setPixelColor(x, y, Qt::black);
    form::writePictureProperty(testWindow, testPicBtn, form::property::normalPicture, form::encodeBmp(holed));
    form::show(testWindow, testPicBtn);
    form::hide(testWindow, testCanvas);
    return window;
}

class CaptureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        calls().clear();
        window = loadBetweenStrokes(runtime);
        calls().clear();
    }

    form::HyperLinker& link() { return *dynamic_cast<form::HyperLinker*>(runtime.unit(testWindow, testLink)); }
    form::PicBtn& picBtn() { return *dynamic_cast<form::PicBtn*>(runtime.unit(testWindow, testPicBtn)); }
    QPushButton& button() { return *dynamic_cast<QPushButton*>(runtime.unit(testWindow, testButton)->widget()); }

    FakePlatform platform;
    form::Runtime runtime {platform};
    form::Window* window = nullptr;
};

// The pointer sits on a hover holder; then something happens that the window
// does not see as a move, and the next press lands elsewhere.
TEST_F(CaptureTest, HoverCaptureNeverDecidesWhereAPressGoes)
{
    struct Case {
        const char* name;
        QPoint hoverAt;
        std::function<void(PointerDriver&)> unseen;
        QPoint pressAt;
        std::vector<std::string> expected;
    };
    const auto box = [this](PointerDriver&) { form::messageBox("text", "title"); };
    const auto nothing = [](PointerDriver&) {};
    const std::vector<std::string> pictureClicked {"picPressed", "picReleased", "picClick"};
    const Case cases[] = {
        {"link, box, press on the picture", onLink, box, onPicture, pictureClicked},
        {"link, press on the picture", onLink, nothing, onPicture, pictureClicked},
        {"link, box, press on a hole", onLink, box, onHole, {}},
        {"picture, box, press on a hole", onPicture, box, onHole, {}},
        {"picture, press on a hole", onPicture, nothing, onHole, {}},
        {"picture, box, press on the link", onPicture, box, onLink, {}},
        {"picture, box, press on the picture", onPicture, box, onPicture, pictureClicked},
        {"link, box, press on the link", onLink, box, onLink, {}},
    };
    PointerDriver pointer(*window);
    for (const Case& c : cases) {
        pointer.pause();
        pointer.move(c.hoverAt);
        ASSERT_NE(runtime.capture(), nullptr) << c.name;
        calls().clear();
        c.unseen(pointer);
        pointer.press(c.pressAt);
        pointer.release(c.pressAt);
        EXPECT_EQ(handlerNames(), c.expected) << c.name;
        EXPECT_EQ(link().textColour(), form::HyperLinker::normalColour) << c.name;
        EXPECT_EQ(runtime.capture(), nullptr) << c.name;
        pointer.move({-50, -50});
    }
}

TEST_F(CaptureTest, ModalBoxEndsHoverWhenItOpensAndWhenItCloses)
{
    PointerDriver pointer(*window);
    pointer.move(onLink);
    ASSERT_EQ(link().textColour(), form::HyperLinker::hoverColour);
    const form::Control* holderWhileOpen = &link();
    platform.whileBoxIsOpen = [&] {
        holderWhileOpen = runtime.capture();
        // Hover taken while the box is open (a platform may still deliver
        // moves to the window) goes when it closes.
        pointer.move(onPicture);
    };
    form::messageBox("text", "title");
    EXPECT_EQ(holderWhileOpen, nullptr);
    EXPECT_EQ(link().textColour(), form::HyperLinker::normalColour);
    EXPECT_EQ(runtime.capture(), nullptr);
}

TEST_F(CaptureTest, LeavingTheWindowEndsHoverButNotAPress)
{
    PointerDriver pointer(*window);
    pointer.move(onLink);
    pointer.leave();
    EXPECT_EQ(link().textColour(), form::HyperLinker::normalColour);
    EXPECT_EQ(runtime.capture(), nullptr);

    pointer.move(onPicture);
    ASSERT_EQ(runtime.capture(), &picBtn());
    pointer.leave();
    EXPECT_EQ(runtime.capture(), nullptr);

    // A press that leaves the window keeps its capture to the release.
    calls().clear();
    pointer.press(onPicture);
    pointer.leave();
    EXPECT_EQ(runtime.capture(), &picBtn());
    pointer.release({400, 500});
    EXPECT_EQ(handlerNames(), (std::vector<std::string> {"picPressed", "picReleased"}));
}

// A press on the push button holds the capture until the button goes up:
// nothing beneath hears of the drag, and only a release on it clicks.
TEST_F(CaptureTest, PushButtonKeepsItsPress)
{
    struct Case {
        const char* name;
        std::vector<QPoint> dragThrough;
        QPoint releaseAt;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"released on it", {}, onButton, {"click"}},
        {"dragged over the picture, released on it", {onPicture}, onPicture, {}},
        {"dragged over a hole, released on it", {onHole}, onHole, {}},
        {"dragged off and back", {onPicture, {30, 20}}, {30, 20}, {"click"}},
        {"released outside the window", {{500, 900}}, {500, 900}, {}},
    };
    PointerDriver pointer(*window);
    for (const Case& c : cases) {
        pointer.pause();
        calls().clear();
        pointer.press(onButton);
        EXPECT_TRUE(button().isDown()) << c.name;
        for (QPoint at : c.dragThrough)
            pointer.move(at);
        pointer.release(c.releaseAt);
        EXPECT_EQ(handlerNames(), c.expected) << c.name;
        EXPECT_FALSE(button().isDown()) << c.name;
        EXPECT_EQ(runtime.capture(), nullptr) << c.name;
    }
}

TEST_F(CaptureTest, PushButtonPressWhoseReleaseWasLostComesBackUp)
{
    PointerDriver pointer(*window);
    pointer.press(onButton);
    pointer.move(onPicture);
    pointer.loseRelease();
    pointer.move(onPicture);
    EXPECT_FALSE(button().isDown());
    // The move that showed the button up is the picture's: hover.
    EXPECT_EQ(runtime.capture(), &picBtn());
    calls().clear();
    pointer.pause();
    pointer.press(onPicture);
    pointer.release(onPicture);
    EXPECT_EQ(handlerNames(), (std::vector<std::string> {"picPressed", "picReleased", "picClick"}));
}

// The window owns its input router, so a handler that destroys the window
// at once destroys the router in the middle of routing: from there on the
// router must read nothing of itself (the sanitizer build shows any read as
// a use after free) and raise nothing more.
TEST(WindowDestroyedByAHandler, RoutingStopsAtOnce)
{
    struct Case {
        const char* name;
        const char* destroyingHandler;
        std::function<void(PointerDriver&)> input;
    };
    const Case cases[] = {
        {"press", "picPressed", [](PointerDriver& p) { p.press(onPicture); }},
        {"double press", "picDoubleClick",
         [](PointerDriver& p) {
             p.click(onPicture);
             p.press(onPicture);
         }},
        {"hover move", "picMoved", [](PointerDriver& p) { p.move(onPicture); }},
        {"move in a stroke", "picMoved",
         [](PointerDriver& p) {
             p.press(onPicture);
             p.move(onPicture + QPoint(5, 5));
         }},
        {"release", "picReleased", [](PointerDriver& p) { p.click(onPicture); }},
        {"click", "picClick", [](PointerDriver& p) { p.click(onPicture); }},
        {"lost release, seen at the next move", "picReleased",
         [](PointerDriver& p) {
             p.press(onPicture);
             p.loseRelease();
             p.move(onPicture);
         }},
        {"lost release, seen at the next press", "picReleased",
         [](PointerDriver& p) {
             p.press(onPicture);
             p.loseRelease();
             p.press(onHole);
         }},
    };
    for (const Case& c : cases) {
        FakePlatform platform;
        form::Runtime runtime {platform};
        QPointer<form::Window> window = loadBetweenStrokes(runtime);
        calls().clear();
        insideHandler() = [&](const Call& call) {
            if (call.handler == c.destroyingHandler)
                delete window.data();
        };
        struct Reset {
            ~Reset() { insideHandler() = nullptr; }
        } reset;
        PointerDriver pointer(*window);
        c.input(pointer);

        EXPECT_FALSE(window) << c.name;
        ASSERT_FALSE(calls().empty()) << c.name;
        EXPECT_EQ(calls().back().handler, c.destroyingHandler) << c.name << ": raised after the window went";
        EXPECT_EQ(runtime.capture(), nullptr) << c.name;
        EXPECT_EQ(runtime.unit(testWindow, testPicBtn), nullptr) << c.name;
    }
}

} // namespace
