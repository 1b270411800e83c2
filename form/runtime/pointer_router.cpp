#include "runtime/pointer_router.h"

#include "runtime/runtime.h"
#include "controls/window.h"

#include <QPointer>
#include <QWidget>

#include <cstdlib>

namespace form {

PointerRouter::PointerRouter(Runtime& runtime, Window& window) : m_runtime(runtime), m_window(window) {}

bool PointerRouter::isDoubleClick(const Control* target, const RawPointer& input)
{
    const Platform& platform = m_runtime.platform();
    const ControlHandle handle = target ? target->controlHandle() : 0;
    const bool second = handle != 0 && m_lastPressTarget == handle
        && input.timestamp - m_lastPressTime <= std::uint64_t(platform.doubleClickInterval())
        && std::abs(input.windowPos.x() - m_lastPressPos.x()) <= platform.doubleClickDistance()
        && std::abs(input.windowPos.y() - m_lastPressPos.y()) <= platform.doubleClickDistance();
    // A double click ends the pair: the next press starts a new one. So does
    // a press anywhere else in the window, and any other button's press.
    m_lastPressTarget = second || !input.leftButton ? 0 : handle;
    m_lastPressTime = input.timestamp;
    m_lastPressPos = input.windowPos;
    return second;
}

Control* PointerRouter::pressHolder() const
{
    Control* holder = m_runtime.capture();
    if (!holder || !m_runtime.captureIsForPress() || holder->windowId() != m_window.windowId()
        || !holder->widget())
        return nullptr;
    return holder;
}

bool PointerRouter::endLostPress(const RawPointer& input)
{
    Control* holder = pressHolder();
    if (!holder)
        return true;
    const bool leftRelease = input.type == RawPointer::Type::Release && input.leftButton;
    const bool newLeftPress = input.type == RawPointer::Type::Press && input.leftButton;
    if (leftRelease || (input.leftDown && !newLeftPress))
        return true;

    const QPointer<Window> window(&m_window);
    const ControlHandle handle = holder->controlHandle();
    const QPoint local = holder->widget()->mapFrom(&m_window, input.windowPos);
    if (holder->routesPointer()) {
        m_runtime.raiseMouse(*holder, event::leftReleased, local, input.keys);
        if (!window)
            return false;
    }
    // The handler may have destroyed the holder's window, if not this one.
    if (m_runtime.unitByHandle(handle) != holder)
        return true;
    m_runtime.releaseCapture(*holder);
    holder->handlePointer({PointerInput::Type::LostRelease, local, input.windowPos, false, false});
    return true;
}

void PointerRouter::dropStaleHover(QPoint windowPos)
{
    Control* holder = m_runtime.capture();
    if (holder && !m_runtime.captureIsForPress() && holder->windowId() == m_window.windowId()
        && m_window.controlAt(windowPos) != holder)
        m_runtime.endHoverCapture();
}

bool PointerRouter::leaveToToolkit(Control& holder, const RawPointer& input)
{
    // The toolkit's grab brings the moves and the release to the holder
    // wherever the pointer is; a release off it is no click.
    if (input.type == RawPointer::Type::Release && input.leftButton)
        m_runtime.releaseCapture(holder);
    return false;
}

void PointerRouter::apply(Control& target, const PointerInput& input, const PointerReply& reply)
{
    switch (reply.capture) {
    case PointerReply::Capture::Take: {
        const bool press = input.type == PointerInput::Type::Press || input.type == PointerInput::Type::DoublePress;
        // A move while a press holds the capture keeps it a press's capture.
        const bool keepsPress = m_runtime.capture() == &target && m_runtime.captureIsForPress();
        m_runtime.setCapture(target, press || keepsPress ? Runtime::CaptureFor::Press : Runtime::CaptureFor::Hover);
        break;
    }
    case PointerReply::Capture::Release:
        m_runtime.releaseCapture(target);
        break;
    case PointerReply::Capture::Keep:
        break;
    }
    // Last: the handler may destroy the window, and this router with it.
    if (reply.clicked)
        m_runtime.raise(target, event::click);
}

bool PointerRouter::route(const RawPointer& given)
{
    // A handler may destroy the window, and this router with it: after each
    // event raised, nothing of the router is touched once the window is gone.
    const QPointer<Window> window(&m_window);
    RawPointer input = given;
    if (input.type == RawPointer::Type::Leave) {
        input.windowPos = m_lastSeen;
        input.leftDown = m_lastLeftDown;
    }
    m_lastSeen = input.windowPos;
    m_lastLeftDown = input.leftDown;
    if (!endLostPress(input))
        return true;

    if (input.type == RawPointer::Type::Leave) {
        // The pointer is outside the window now. A press's holder keeps the
        // capture: the window system still sends it the moves and the release.
        if (!input.leftDown)
            m_runtime.endHoverCapture();
        return false;
    }
    if (input.type == RawPointer::Type::Press)
        dropStaleHover(input.windowPos);

    Control* target = m_runtime.capture();
    if (target && target->windowId() != m_window.windowId())
        return false;
    if (target && !target->routesPointer() && m_runtime.captureIsForPress())
        return leaveToToolkit(*target, input);
    if (!target)
        target = m_window.controlAt(input.windowPos);
    const bool routed = target && target->routesPointer() && target->widget();
    // Presses the toolkit keeps (the push button, the window itself) still
    // break a pair of presses on a routed control.
    if (input.type == RawPointer::Type::Press && (!routed || !input.leftButton))
        isDoubleClick(nullptr, input);
    if (!routed) {
        // A left press on the push button holds the capture until its release.
        if (target && target->widget() && input.type == RawPointer::Type::Press && input.leftButton)
            m_runtime.setCapture(*target, Runtime::CaptureFor::Press);
        return false;
    }

    const ControlHandle handle = target->controlHandle();
    const QPoint local = target->widget()->mapFrom(&m_window, input.windowPos);
    PointerInput own {PointerInput::Type::Move, local, input.windowPos, input.leftDown, false};
    switch (input.type) {
    case RawPointer::Type::Press: {
        if (!input.leftButton)
            return true;
        const bool doubleClick = isDoubleClick(target, input);
        own.type = doubleClick ? PointerInput::Type::DoublePress : PointerInput::Type::Press;
        m_runtime.raiseMouse(*target, doubleClick ? event::doubleClick : event::leftPressed, local, input.keys);
        break;
    }
    case RawPointer::Type::Release:
        if (!input.leftButton)
            return true;
        own.type = PointerInput::Type::Release;
        m_runtime.raiseMouse(*target, event::leftReleased, local, input.keys);
        break;
    case RawPointer::Type::Move:
    case RawPointer::Type::Leave:
        m_runtime.raiseMouse(*target, event::mouseMoved, local, input.keys);
        break;
    }
    // The handler may have destroyed the window (this router with it) or
    // the control's own window.
    if (!window || m_runtime.unitByHandle(handle) != target)
        return true;
    // Asked after the handler ran: it may have hidden or shown a layer.
    own.underPointer = m_window.controlAt(input.windowPos) == target;
    apply(*target, own, target->handlePointer(own));
    return input.type == RawPointer::Type::Press || input.type == RawPointer::Type::Release;
}

} // namespace form
