#include "runtime/pointer_router.h"

#include "runtime/runtime.h"
#include "controls/window.h"

#include <QWidget>

#include <cstdlib>

namespace form {

PointerRouter::PointerRouter(Runtime& runtime, Window& window) : m_runtime(runtime), m_window(window) {}

bool PointerRouter::isDoubleClick(const Control* target, const RawPointer& input)
{
    const Platform& platform = m_runtime.platform();
    const NativeHandle handle = target ? target->nativeHandle() : 0;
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

void PointerRouter::endLostPress(const RawPointer& input)
{
    if (!m_pressHolder)
        return;
    Control* holder = m_runtime.unitByHandle(m_pressHolder);
    if (!holder || m_runtime.capture() != holder || !holder->widget()) {
        m_pressHolder = 0;
        return;
    }
    const bool leftRelease = input.type == RawPointer::Type::Release && input.leftButton;
    const bool newLeftPress = input.type == RawPointer::Type::Press && input.leftButton;
    if (leftRelease || (input.leftDown && !newLeftPress))
        return;

    m_pressHolder = 0;
    const NativeHandle handle = holder->nativeHandle();
    const QPoint local = holder->widget()->mapFrom(&m_window, input.windowPos);
    m_runtime.raiseMouse(*holder, event::leftReleased, local, input.keys);
    if (m_runtime.unitByHandle(handle) != holder)
        return;
    m_runtime.releaseCapture(*holder);
    holder->handlePointer({PointerInput::Type::LostRelease, local, input.windowPos, false, false});
}

void PointerRouter::apply(Control& target, const PointerInput& input, const PointerReply& reply)
{
    switch (reply.capture) {
    case PointerReply::Capture::Take:
        m_runtime.setCapture(target);
        if (input.type == PointerInput::Type::Press || input.type == PointerInput::Type::DoublePress)
            m_pressHolder = target.nativeHandle();
        break;
    case PointerReply::Capture::Release:
        m_runtime.releaseCapture(target);
        if (m_pressHolder == target.nativeHandle())
            m_pressHolder = 0;
        break;
    case PointerReply::Capture::Keep:
        break;
    }
    if (reply.clicked)
        m_runtime.raise(target, event::click);
}

bool PointerRouter::route(const RawPointer& input)
{
    endLostPress(input);

    Control* target = m_runtime.capture();
    if (target && target->windowId() != m_window.windowId())
        return false;
    if (!target)
        target = m_window.controlAt(input.windowPos);
    const bool routed = target && target->routesPointer() && target->widget();
    // Presses the toolkit keeps (the push button, the window itself) still
    // break a pair of presses on a routed control.
    if (input.type == RawPointer::Type::Press && (!routed || !input.leftButton))
        isDoubleClick(nullptr, input);
    if (!routed)
        return false;

    const NativeHandle handle = target->nativeHandle();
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
        // Leaving the window is a move to wherever the pointer went, so that a
        // control holding the capture sees the pointer go.
        if (input.type == RawPointer::Type::Leave && m_runtime.capture() != target)
            return false;
        m_runtime.raiseMouse(*target, event::mouseMoved, local, input.keys);
        break;
    }
    // The handler may have destroyed the window and with it the control.
    if (m_runtime.unitByHandle(handle) != target)
        return true;
    // Asked after the handler ran: it may have hidden or shown a layer.
    own.underPointer = m_window.controlAt(input.windowPos) == target;
    apply(*target, own, target->handlePointer(own));
    return input.type == RawPointer::Type::Press || input.type == RawPointer::Type::Release;
}

} // namespace form
