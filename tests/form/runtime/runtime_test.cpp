// The runtime's life cycle, dispatch, properties, timer and fatal errors.
#include "assets/constant_pool.h"
#include "runtime/fatal_error.h"
#include "runtime/operations.h"
#include "controls/pic_btn.h"
#include "runtime/qt_platform.h"
#include "runtime/runtime.h"
#include "controls/timer_unit.h"
#include "controls/window.h"
#include "tests/form/runtime/test_form.h"
#include "tests/support/exit_status.h"
#include "tests/support/fake_platform.h"
#include "tests/support/headless.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

using namespace testing_support;
using form::property::timerPeriod;

class RuntimeTest : public ::testing::Test {
protected:
    void SetUp() override { calls().clear(); }

    form::Window* load()
    {
        return loadTestWindow(runtime);
    }

    form::TimerUnit& timer() { return *dynamic_cast<form::TimerUnit*>(runtime.unit(testWindow, testTimer)); }

    FakePlatform platform;
    form::Runtime runtime {platform};
};

TEST_F(RuntimeTest, CreatedEventRunsOnceAfterEveryControlExists)
{
    form::Window* window = load();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(handlerNames(), std::vector<std::string> {"created"});
    for (form::UnitId unit : {testTimer, testLink, testButton, testPicBtn, testCanvas})
        EXPECT_NE(runtime.unit(testWindow, unit), nullptr) << unit;
}

TEST_F(RuntimeTest, InitialVisibilityAndStackingFollowTheForm)
{
    form::Window* window = load();
    EXPECT_EQ(form::readProperty(testWindow, testPicBtn, form::property::visible), 0);
    EXPECT_EQ(form::readProperty(testWindow, testCanvas, form::property::visible), 1);
    // The button lies above the canvas where they overlap.
    EXPECT_EQ(window->controlAt({5, 5}), runtime.unit(testWindow, testButton));
    EXPECT_EQ(window->controlAt({250, 300}), runtime.unit(testWindow, testCanvas));
    EXPECT_EQ(window->controlAt({320, 300}), nullptr);
}

TEST_F(RuntimeTest, WindowReportsItsOuterSize)
{
    load();
    EXPECT_EQ(form::readProperty(testWindow, testWindowUnit, form::property::width), 354);
    EXPECT_EQ(form::readProperty(testWindow, testWindowUnit, form::property::height), 692);
}

TEST_F(RuntimeTest, CentringTruncatesTowardsZero)
{
    const QSize outer(354, 692);
    struct Case {
        QRect screen;
        QPoint expected;
    } cases[] = {
        {{0, 0, 1024, 768}, {335, 38}},
        {{0, 0, 355, 693}, {0, 0}},
        // A screen smaller than the window: negative, rounded towards zero.
        {{0, 0, 320, 240}, {-17, -226}},
        {{0, 0, 321, 241}, {-16, -225}},
        // A screen that does not start at 0,0: centred on its whole rectangle.
        {{1024, 0, 1280, 1024}, {1487, 166}},
        {{-1280, -200, 1280, 1024}, {-817, -34}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(form::Window::centredPosition(c.screen, outer), c.expected) << c.screen.x() << "," << c.screen.y();
}

TEST_F(RuntimeTest, UnknownUnitsReadZeroAndIgnoreWrites)
{
    load();
    EXPECT_EQ(form::readProperty(testWindow, 0xDEAD, form::property::width), 0);
    EXPECT_EQ(form::readProperty(0xBAD, testCanvas, form::property::width), 0);
    form::writeProperty(testWindow, 0xDEAD, form::property::visible, 1);
    EXPECT_EQ(form::nativeWindowHandle(testWindow, 0xDEAD), 0);
    EXPECT_EQ(form::nativeWindowHandle(testWindow, testTimer), 0);
}

TEST_F(RuntimeTest, MoveKeepsPartsGivenAsMinusOne)
{
    load();
    form::moveControl(testWindow, testPicBtn, 3, form::keep, form::keep, 50);
    EXPECT_EQ(form::readProperty(testWindow, testPicBtn, form::property::left), 3);
    EXPECT_EQ(form::readProperty(testWindow, testPicBtn, form::property::top), 100);
    EXPECT_EQ(form::readProperty(testWindow, testPicBtn, form::property::width), 100);
    EXPECT_EQ(form::readProperty(testWindow, testPicBtn, form::property::height), 50);
}

TEST_F(RuntimeTest, TimerPeriodWrites)
{
    load();
    EXPECT_EQ(timer().period(), 0);
    EXPECT_FALSE(timer().isRunning());

    form::writeProperty(testWindow, testTimer, timerPeriod, -5);
    EXPECT_EQ(form::readProperty(testWindow, testTimer, timerPeriod), 0);
    EXPECT_FALSE(timer().isRunning());

    // Watched on the fake clock: a countdown that was restarted ticks a whole
    // period after the write, one left alone when its period is due.
    const auto ticks = [] {
        const std::vector<std::string> names = handlerNames();
        return std::count(names.begin(), names.end(), "tick");
    };
    form::writeProperty(testWindow, testTimer, timerPeriod, 60000);
    EXPECT_TRUE(timer().isRunning());
    platform.advance(59000);
    // The same value again leaves the running countdown alone.
    form::writeProperty(testWindow, testTimer, timerPeriod, 60000);
    platform.advance(1000);
    EXPECT_EQ(ticks(), 1);
    // Any other value starts afresh.
    platform.advance(400);
    form::writeProperty(testWindow, testTimer, timerPeriod, 500);
    EXPECT_TRUE(timer().isRunning());
    platform.advance(499);
    EXPECT_EQ(ticks(), 1);
    platform.advance(1);
    EXPECT_EQ(ticks(), 2);

    EXPECT_EQ(platform.runningCountdowns(), 1u);

    form::writeProperty(testWindow, testTimer, timerPeriod, 0);
    EXPECT_FALSE(timer().isRunning());
    EXPECT_EQ(platform.runningCountdowns(), 0u);
}

TEST_F(RuntimeTest, TimerTicksFromTheMessageLoopOnlyOnceStarted)
{
    load();
    platform.advance(60000);
    EXPECT_TRUE(calls().size() == 1); // only "created": a stopped timer never ticks
    form::writeProperty(testWindow, testTimer, timerPeriod, 100);
    // The tick comes from the loop, never from inside the write.
    EXPECT_EQ(handlerNames().back(), "created");
    platform.advance(99);
    EXPECT_EQ(handlerNames().back(), "created");
    platform.advance(1);
    EXPECT_EQ(handlerNames().back(), "tick");
    // Periodic, and a rewrite of the same period does not restart the count.
    platform.advance(50);
    form::writeProperty(testWindow, testTimer, timerPeriod, 100);
    platform.advance(50);
    EXPECT_EQ(handlerNames(), (std::vector<std::string> {"created", "tick", "tick"}));
}

TEST_F(RuntimeTest, BoundHandlerRunsBeforeTheControlsOwnHandling)
{
    form::Window* window = load();
    PointerDriver pointer(*window);
    form::Control* canvas = runtime.unit(testWindow, testCanvas);
    pointer.press({150, 150});
    ASSERT_EQ(calls().back().handler, "canvasPressed");
    // The canvas takes the capture in its own handling, after the handler ran.
    EXPECT_EQ(calls().back().captureDuringHandler, nullptr);
    EXPECT_EQ(runtime.capture(), canvas);
    pointer.release({150, 150});
    EXPECT_EQ(calls().back().captureDuringHandler, canvas);
    EXPECT_EQ(runtime.capture(), nullptr);
}

TEST_F(RuntimeTest, MouseHandlersGetSignedClientCoordinatesAndKeyState)
{
    form::Window* window = load();
    form::moveControl(testWindow, testCanvas, 20, 30);
    PointerDriver pointer(*window);
    pointer.press({25, 35}, Qt::ControlModifier);
    EXPECT_EQ(calls().back().x, 5);
    EXPECT_EQ(calls().back().y, 5);
    EXPECT_EQ(calls().back().keys, 1);
    // Under the capture, a position left of and above the canvas is negative.
    pointer.move({10, 0}, Qt::ShiftModifier | Qt::AltModifier);
    EXPECT_EQ(calls().back().handler, "canvasMoved");
    EXPECT_EQ(calls().back().x, -10);
    EXPECT_EQ(calls().back().y, -30);
    EXPECT_EQ(calls().back().keys, 6);
    pointer.release({-40, -50});
    EXPECT_EQ(calls().back().handler, "canvasReleased");
    EXPECT_EQ(calls().back().x, -60);
    EXPECT_EQ(calls().back().y, -80);
}

TEST_F(RuntimeTest, SecondQuickPressOnTheSameControlIsADoubleClick)
{
    form::Window* window = load();
    PointerDriver pointer(*window);
    pointer.click({150, 150});
    pointer.click({151, 150});
    pointer.click({151, 150}); // a third press starts a new pair
    EXPECT_EQ(handlerNames(), (std::vector<std::string> {"created", "canvasPressed", "canvasReleased",
                                                         "canvasDoubleClick", "canvasReleased", "canvasPressed",
                                                         "canvasReleased"}));
    calls().clear();
    pointer.pause();
    pointer.click({150, 150});
    pointer.pause();
    pointer.click({150, 150});
    EXPECT_EQ(handlerNames(),
              (std::vector<std::string> {"canvasPressed", "canvasReleased", "canvasPressed", "canvasReleased"}));
}

TEST_F(RuntimeTest, QuickPressesOnDifferentControlsAreTwoPresses)
{
    form::Window* window = load();
    form::show(testWindow, testPicBtn);
    PointerDriver pointer(*window);
    pointer.click({50, 300});  // canvas
    pointer.click({150, 150}); // picture button, above the canvas
    EXPECT_EQ(handlerNames(), (std::vector<std::string> {"created", "canvasPressed", "canvasReleased",
                                                         "picPressed", "picReleased", "picClick"}));
}

// Only consecutive presses on the same control pair up: a press anywhere else
// in between, or of another button, starts a new pair.
TEST_F(RuntimeTest, AnyOtherPressBetweenTwoPressesStartsANewPair)
{
    struct Case {
        const char* name;
        std::function<void(PointerDriver&)> pressBetween;
    };
    const Case cases[] = {
        {"the push button", [](PointerDriver& p) { p.click({20, 16}); }},
        {"the link", [](PointerDriver& p) { p.click({170, 12}); }},
        {"the window itself", [](PointerDriver& p) { p.click({330, 600}); }},
        {"the right button on the canvas", [](PointerDriver& p) { p.pressOther({150, 150}, Qt::RightButton); }},
    };
    form::Window* window = load();
    PointerDriver pointer(*window);
    for (const Case& c : cases) {
        pointer.pause();
        pointer.click({150, 150});
        pointer.click({151, 150}); // a double click: the reference for "quick enough"
        pointer.pause();
        calls().clear();
        pointer.click({150, 150});
        c.pressBetween(pointer);
        pointer.click({151, 150});
        std::vector<std::string> canvasCalls;
        for (const std::string& name : handlerNames()) {
            if (name.starts_with("canvas"))
                canvasCalls.push_back(name);
        }
        EXPECT_EQ(canvasCalls,
                  (std::vector<std::string> {"canvasPressed", "canvasReleased", "canvasPressed", "canvasReleased"}))
            << c.name;
    }
}

// A press that took the capture ends with a release, wherever the release
// went: input that shows the button is up again raises it first.
TEST_F(RuntimeTest, LostReleaseIsRaisedBeforeTheNextInput)
{
    struct Case {
        const char* name;
        std::function<void(PointerDriver&)> next;
        std::vector<std::string> expected; // after the press
        bool canvasCapturedAfter;
    };
    const Case cases[] = {
        {"a move over the canvas", [](PointerDriver& p) { p.move({60, 70}); },
         {"canvasReleased", "canvasMoved"}, false},
        {"a move out of the window", [](PointerDriver& p) { p.move({400, 800}); }, {"canvasReleased"}, false},
        {"a new press", [](PointerDriver& p) { p.pause(); p.press({60, 70}); },
         {"canvasReleased", "canvasPressed"}, true},
        {"another button's press", [](PointerDriver& p) { p.pressOther({60, 70}, Qt::RightButton); },
         {"canvasReleased"}, false},
    };
    form::Window* window = load();
    form::Control* canvas = runtime.unit(testWindow, testCanvas);
    PointerDriver pointer(*window);
    for (const Case& c : cases) {
        pointer.pause();
        calls().clear();
        pointer.press({50, 50});
        ASSERT_EQ(runtime.capture(), canvas);
        pointer.loseRelease();
        c.next(pointer);
        std::vector<std::string> expected {"canvasPressed"};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(handlerNames(), expected) << c.name;
        // Raised once, at the input's position, while the canvas still held the capture.
        const Call& release = calls()[1];
        EXPECT_EQ(release.captureDuringHandler, canvas) << c.name;
        EXPECT_EQ(QPoint(release.x, release.y), c.name == std::string("a move out of the window")
                                                    ? QPoint(400, 800) : QPoint(60, 70)) << c.name;
        EXPECT_EQ(runtime.capture() == canvas, c.canvasCapturedAfter) << c.name;
        if (pointer.leftDown())
            pointer.release({60, 70});
    }
}

TEST_F(RuntimeTest, PictureButtonThatLostItsReleaseLetsGoOfTheCapture)
{
    form::Window* window = load();
    form::show(testWindow, testPicBtn);
    auto* picBtn = dynamic_cast<form::PicBtn*>(runtime.unit(testWindow, testPicBtn));
    PointerDriver pointer(*window);
    pointer.press({150, 150});
    form::hide(testWindow, testPicBtn); // as the program's press handler does
    ASSERT_EQ(runtime.capture(), picBtn);
    calls().clear();
    pointer.loseRelease();
    pointer.move({160, 150});
    // The release, no click (the button never went up on it), then the move
    // goes to what lies under the pointer.
    EXPECT_EQ(handlerNames(), (std::vector<std::string> {"picReleased", "canvasMoved"}));
    EXPECT_EQ(runtime.capture(), nullptr);
}

TEST_F(RuntimeTest, MessageBoxIsKeptInFrontOfTheProgramsWindow)
{
    EXPECT_EQ(form::messageBox("text", "title"), 1) << "shown even before any window exists";
    form::Window* window = load();
    EXPECT_EQ(form::messageBox("\xc4\xe3\xba\xc3", "title"), 1);
    ASSERT_EQ(platform.boxes.size(), 2u);
    EXPECT_EQ(platform.boxes[0].front, nullptr);
    EXPECT_EQ(platform.boxes[1].text, QStringLiteral("你好"));
    EXPECT_EQ(platform.boxes[1].front, window->windowHandle());
}

TEST_F(RuntimeTest, QtMessageBoxStaysInFrontOfTheWindowWithoutAnOwner)
{
    form::Window* window = load();
    form::QtPlatform qt;
    QWidget* shown = nullptr;
    QWidget* owner = nullptr;
    QWindow* transientParent = nullptr;
    Qt::WindowModality modality = Qt::NonModal;
    QTimer::singleShot(0, [&] {
        shown = QApplication::activeModalWidget();
        if (!shown)
            return;
        owner = shown->parentWidget();
        transientParent = shown->windowHandle()->transientParent();
        modality = shown->windowModality();
        shown->close();
    });
    qt.showMessageBox("text", "title", window->windowHandle());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(owner, nullptr);
    EXPECT_EQ(transientParent, window->windowHandle());
    EXPECT_EQ(modality, Qt::ApplicationModal);
}

TEST_F(RuntimeTest, PlainEscapeClosesTheWindowModifiedEscapeDoesNot)
{
    form::Window* window = load();
    QPointer<form::Window> alive(window);
    PointerDriver keys(*window);
    for (auto modifier : {Qt::ControlModifier, Qt::ShiftModifier, Qt::AltModifier}) {
        keys.key(Qt::Key_Escape, modifier);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(alive) << modifier;
    }
    keys.key(Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(alive);
    EXPECT_EQ(runtime.unit(testWindow, testWindowUnit), nullptr);
    EXPECT_EQ(runtime.unit(testWindow, testCanvas), nullptr);
}

TEST_F(RuntimeTest, ReplayButtonTakesTheFocusAndSpaceClicksIt)
{
    form::Window* window = load();
    auto* button = dynamic_cast<QPushButton*>(runtime.unit(testWindow, testButton));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(window->focusWidget(), button);
    calls().clear();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(button, &enter);
    EXPECT_TRUE(calls().empty());
    QKeyEvent spaceDown(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    QKeyEvent spaceUp(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier);
    QCoreApplication::sendEvent(button, &spaceDown);
    QCoreApplication::sendEvent(button, &spaceUp);
    EXPECT_EQ(handlerNames(), std::vector<std::string> {"click"});
    // No other control can take the focus, so Tab leaves it where it is.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QCoreApplication::sendEvent(button, &tab);
    EXPECT_EQ(window->focusWidget(), button);
}

TEST_F(RuntimeTest, ExitRoutineRunsOnceAfterTheWindowIsGone)
{
    static form::Runtime* watched;
    static int runs;
    static bool windowGone;
    watched = &runtime;
    runs = 0;
    load();
    runtime.setExitRoutine([] {
        ++runs;
        windowGone = watched->unit(testWindow, testWindowUnit) == nullptr
            && watched->unit(testWindow, testCanvas) == nullptr;
    });
    runtime.shutdown();
    runtime.shutdown();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(windowGone);
}

TEST_F(RuntimeTest, NothingIsRaisedAfterShutdown)
{
    form::Window* window = load();
    PointerDriver pointer(*window);
    QPointer<form::Window> alive(window);
    runtime.shutdown();
    EXPECT_FALSE(alive);
    EXPECT_EQ(handlerNames(), std::vector<std::string> {"created"});
}

// A runtime destroyed without shutdown(), as when a start fails, takes its
// windows with it; the exit routine belongs to the program's end only.
TEST(RuntimeEnd, DestroyedWithoutShutdownItsWindowsGoButTheExitRoutineDoesNotRun)
{
    static int exitRuns;
    exitRuns = 0;
    QPointer<form::Window> alive;
    {
        FakePlatform platform;
        form::Runtime runtime {platform};
        alive = loadTestWindow(runtime);
        runtime.setExitRoutine([] { ++exitRuns; });
        ASSERT_TRUE(alive);
    }
    EXPECT_FALSE(alive);
    EXPECT_EQ(exitRuns, 0);
    EXPECT_EQ(form::Runtime::current(), nullptr);
}

// Dispatch stays off for good: a window loaded after shutdown() hears
// nothing, and the runtime still destroys it when it goes.
TEST(RuntimeEnd, AWindowLoadedAfterShutdownRaisesNothingAndGoesWithTheRuntime)
{
    static int exitRuns;
    exitRuns = 0;
    calls().clear();
    QPointer<form::Window> late;
    {
        FakePlatform platform;
        form::Runtime runtime {platform};
        loadTestWindow(runtime);
        runtime.setExitRoutine([] { ++exitRuns; });
        runtime.shutdown();
        late = runtime.loadWindow(testWindow);
        ASSERT_TRUE(late);
        PointerDriver(*late).click({150, 150});
        EXPECT_EQ(handlerNames(), std::vector<std::string> {"created"});
    }
    EXPECT_FALSE(late);
    EXPECT_EQ(exitRuns, 1);
}

// Fatal errors end the process; they run in a child process, and the fake
// platform prints the box on stderr.
using RuntimeDeathTest = RuntimeTest;

TEST_F(RuntimeDeathTest, UnreadableFormIsFatal)
{
    static constexpr form::EventBinding events[] = {{form::event::created, "noSuchHandler"}};
    static constexpr form::WindowForm broken = {.windowId = 7, .unitId = 1, .name = "w", .title = "t",
                                                .geometry = {0, 0, 10, 10}, .events = events};
    const form::WindowForm* forms[] = {&broken};
    EXPECT_EXIT(
        {
            runtime.setExitRoutine([] { std::fprintf(stderr, "exit routine ran"); });
            runtime.initialise(forms, testBindings(), assets::constantPool());
        },
        ::testing::ExitedWithCode(testing_support::fatalExitStatus),
        "\\[错误\\] 运行时出错!\r\n\r\n错误信息：载入窗口模板数据段出错!\r\n$");
}

TEST_F(RuntimeDeathTest, MissingStartWindowIsFatal)
{
    EXPECT_EXIT(
        {
            runtime.loadWindow(0x12345678);
        },
        ::testing::ExitedWithCode(testing_support::fatalExitStatus), "错误信息：载入启动窗口失败\r\n$");
}

// 3 GiB is past what a ByteSet may hold (its length is 32 bits): refused as
// memory that cannot be had, with the count asked for.
TEST_F(RuntimeDeathTest, AByteSetPastItsLengthLimitIsReportedWithTheByteCount)
{
    EXPECT_EXIT(
        {
            runtime.runAsHandler([] { form::ByteSet::allocate(std::size_t(3) << 30); });
        },
        ::testing::ExitedWithCode(testing_support::fatalExitStatus), "错误信息：分配 3221225472 字节内存失败!\r\n$");
}

TEST_F(RuntimeDeathTest, NoHandlerRunsAfterAFatalError)
{
    EXPECT_EXIT(
        {
            form::Window* window = load();
            platform.whileFatalBoxIsOpen = [window] {
                // While the box is open, input must not reach the handlers.
                PointerDriver(*window).click({150, 150});
                std::fprintf(stderr, "calls=%zu", calls().size());
            };
            runtime.setExitRoutine([] { std::fprintf(stderr, " exit routine ran"); });
            runtime.fatalError("x");
        },
        ::testing::ExitedWithCode(testing_support::fatalExitStatus), "calls=1$");
}

} // namespace
