// A stroke made with a finger or a pen reveals exactly as a mouse stroke
// does, and a press of any of them on a hole does nothing. Touch and tablet
// input enter where a platform hands them to Qt, so they reach the program
// the way real ones would: turned into mouse input by Qt itself.
#include "assets/constant_pool.h"
#include "controls/draw_panel.h"
#include "controls/pic_btn.h"
#include "runtime/runtime.h"
#include "start_window/start_window_form.h"
#include "controls/window.h"
#include "reveal/handlers.h"
#include "reveal/state.h"
#include "tests/support/fake_platform.h"
#include "tests/support/headless.h"

#include <QPointingDevice>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>
#include <qpa/qwindowsysteminterface_p.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using namespace form::start;

// Down, moves and up, for one kind of pointing device.
struct Hand {
    const char* name;
    std::function<void(QPoint)> down;
    std::function<void(QPoint)> move;
    std::function<void(QPoint)> up;
};

class Fingers {
public:
    explicit Fingers(QWindow& window) : m_window(window)
    {
        QWindowSystemInterface::registerInputDevice(&m_device);
    }
    void touch(QPoint at, QEventPoint::State state)
    {
        QWindowSystemInterface::TouchPoint point;
        point.id = 1;
        point.state = state;
        point.pressure = state == QEventPoint::State::Released ? 0 : 1;
        point.area = QRectF(QPointF(m_window.mapToGlobal(at)) - QPointF(2, 2), QSizeF(4, 4));
        QWindowSystemInterface::handleTouchEvent<QWindowSystemInterface::SynchronousDelivery>(&m_window, &m_device,
                                                                                             {point});
    }

private:
    QWindow& m_window;
    QPointingDevice m_device {"velquin test touch screen", 0x7001, QInputDevice::DeviceType::TouchScreen,
                              QPointingDevice::PointerType::Finger,
                              QInputDevice::Capability::Position | QInputDevice::Capability::Area, 1, 0};
};

#if QT_CONFIG(tabletevent)
class Pen {
public:
    explicit Pen(QWindow& window) : m_window(window)
    {
        QWindowSystemInterface::registerInputDevice(&m_device);
        // As the X11 and Wayland plugins say: the platform sends no mouse
        // input of its own for the pen, Qt makes it from the tablet events.
        QWindowSystemInterfacePrivate::TabletEvent::setPlatformSynthesizesMouse(false);
    }
    void report(QPoint at, Qt::MouseButtons buttons)
    {
        QWindowSystemInterface::handleTabletEvent(&m_window, &m_device, QPointF(at), QPointF(m_window.mapToGlobal(at)),
                                                  buttons, buttons ? 0.6 : 0.0, 0, 0, 0, 0, 0);
        QWindowSystemInterface::flushWindowSystemEvents();
    }

private:
    QWindow& m_window;
    QPointingDevice m_device {"velquin test pen", 0x7002, QInputDevice::DeviceType::Stylus,
                              QPointingDevice::PointerType::Pen,
                              QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3};
};
#endif

// The whole program on a window of its own, for one hand.
class Toy {
public:
    Toy()
    {
        window = reveal::loadProgram(runtime);
    }
    ~Toy()
    {
        runtime.shutdown();
        reveal::isSmearing = 0;
        reveal::canvasWindowHandle = 0;
        reveal::coverPictureHandle = 0;
    }
    form::DrawPanel& canvas() { return *dynamic_cast<form::DrawPanel*>(runtime.unit(windowId, form::start::canvas)); }
    form::PicBtn& picBtn() { return *dynamic_cast<form::PicBtn*>(runtime.unit(windowId, pictureButton)); }

    testing_support::FakePlatform platform;
    form::Runtime runtime {platform};
    form::Window* window = nullptr;
};

std::vector<Hand> handsFor(testing_support::PointerDriver& mouse, Fingers& fingers
#if QT_CONFIG(tabletevent)
                           , Pen& pen
#endif
)
{
    std::vector<Hand> hands {
        {"mouse", [&](QPoint p) { mouse.pause(); mouse.press(p); }, [&](QPoint p) { mouse.move(p); },
         [&](QPoint p) { mouse.release(p); }},
        {"finger", [&](QPoint p) { fingers.touch(p, QEventPoint::State::Pressed); },
         [&](QPoint p) { fingers.touch(p, QEventPoint::State::Updated); },
         [&](QPoint p) { fingers.touch(p, QEventPoint::State::Released); }},
    };
#if QT_CONFIG(tabletevent)
    hands.push_back({"pen", [&](QPoint p) { pen.report(p, Qt::LeftButton); },
                     [&](QPoint p) { pen.report(p, Qt::LeftButton); }, [&](QPoint p) { pen.report(p, Qt::NoButton); }});
#endif
    return hands;
}

TEST(InputKinds, EveryHandRevealsAsTheMouseDoesAndNoneActsOnAHole)
{
    struct Case {
        const char* name;
        std::vector<QPoint> path;
        bool startsOnAHole;
    };
    const Case cases[] = {
        {"a stroke reveals its discs", {{100, 200}, {130, 200}, {160, 200}}, false},
        {"a press on a hole does nothing", {{100, 300}, {140, 330}, {180, 360}}, true},
    };
    // One hand at a time, each on a fresh program, compared with the mouse.
    std::vector<QImage> mouseResults;
    for (std::size_t hand = 0;; ++hand) {
        Toy toy;
        QWindow& qwindow = *toy.window->windowHandle();
        testing_support::PointerDriver mouse(*toy.window);
        Fingers fingers(qwindow);
#if QT_CONFIG(tabletevent)
        Pen pen(qwindow);
        const std::vector<Hand> hands = handsFor(mouse, fingers, pen);
#else
        const std::vector<Hand> hands = handsFor(mouse, fingers);
#endif
        if (hand == hands.size())
            break;
        const Hand& h = hands[hand];
        for (std::size_t c = 0; c < std::size(cases); ++c) {
            const Case& test = cases[c];
            SCOPED_TRACE(std::string(h.name) + ": " + test.name);
            if (test.startsOnAHole) {
                // A hole made with the mouse under where the hand goes down.
                mouse.pause();
                mouse.drag({test.path.front() - QPoint(5, 0), test.path.front()});
                ASSERT_EQ(toy.window->controlAt(test.path.front()), nullptr) << "no hole to press on";
            }
            const QImage before = toy.canvas().image().copy();
            h.down(test.path.front());
            for (std::size_t i = 1; i < test.path.size(); ++i)
                h.move(test.path[i]);
            h.up(test.path.back());
            EXPECT_EQ(reveal::isSmearing, 0);
            EXPECT_TRUE(toy.canvas().isHidden());
            EXPECT_FALSE(toy.picBtn().isHidden());
            const QImage after = toy.canvas().image().copy();
            if (test.startsOnAHole) {
                EXPECT_EQ(after, before) << "a press on a hole stamped something";
            } else {
                for (std::size_t i = 1; i < test.path.size(); ++i)
                    EXPECT_EQ(toy.window->controlAt(test.path[i]), nullptr) << "no hole at move " << i;
            }
            if (hand == 0)
                mouseResults.push_back(after);
            else
                EXPECT_EQ(after, mouseResults[c]) << "not what the mouse made";
        }
    }
    EXPECT_EQ(mouseResults.size(), std::size(cases));
}

} // namespace
