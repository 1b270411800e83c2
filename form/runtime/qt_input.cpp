/*
 * Turns Qt events arriving at a window's QWindow into the runtime's input. Presses, releases and
 * moves become RawPointer records for the window's PointerRouter, and the router's answer decides
 * whether Qt still delivers the event. Qt's double-click event is swallowed only when the capture
 * holder, or else the control under the pointer, is one the router handles. A leave carries only
 * the current modifier keys. Plain Esc closes a window that allows it, and other event types fall
 * through to QObject's filter.
 */
#include "runtime/qt_input.h"

#include "runtime/runtime.h"
#include "controls/window.h"

#include <QGuiApplication>

#include <QKeyEvent>
#include <QMouseEvent>

namespace form {

// Packs the modifiers into the runtime's key bits, so Ctrl+Alt gives 5; Meta and any other
// modifier are dropped.
int keyState(Qt::KeyboardModifiers modifiers)
{
    return (modifiers & Qt::ControlModifier ? 1 : 0) | (modifiers & Qt::ShiftModifier ? 2 : 0)
        | (modifiers & Qt::AltModifier ? 4 : 0);
}

// The window is the adapter's parent, so Qt deletes the adapter, and the router it owns, along
// with the window.
QtInputAdapter::QtInputAdapter(Runtime& runtime, Window& window)
    : QObject(&window), m_runtime(runtime), m_window(window), m_router(runtime, window)
{
}

bool QtInputAdapter::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        RawPointer input {};
        input.type = event->type() == QEvent::MouseButtonPress ? RawPointer::Type::Press
            : event->type() == QEvent::MouseButtonRelease      ? RawPointer::Type::Release
                                                               : RawPointer::Type::Move;
        // For a move, button() is NoButton, so leftButton is false; leftDown comes from buttons(),
        // the state after this event.
        input.leftButton = mouse->button() == Qt::LeftButton;
        input.windowPos = mouse->position().toPoint();
        input.leftDown = (mouse->buttons() & Qt::LeftButton) != 0;
        input.keys = keyState(mouse->modifiers());
        input.timestamp = mouse->timestamp();
        return m_router.route(input);
    }
    case QEvent::MouseButtonDblClick: {
        // The router tells double clicks apart itself; Qt's extra event is
        // only for the push button and the window.
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // The capture holder is asked first, as it would have been given the press.
        const Control* target = m_runtime.capture();
        if (!target)
            target = m_window.controlAt(mouse->position().toPoint());
        // A null target, meaning the window's own area, or a control the router does not handle
        // lets Qt deliver the double click.
        return target && target->routesPointer();
    }
    case QEvent::Leave: {
        RawPointer input {};
        // Only that the pointer left: a platform may not know where it went.
        input.type = RawPointer::Type::Leave;
        // A leave has no mouse event, so the keys come from the application's current keyboard
        // state.
        input.keys = keyState(QGuiApplication::keyboardModifiers());
        // Qt hears of the leave too, unless a handler destroyed the window.
        return m_router.route(input);
    }
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Meta and keypad flags do not stop a press from being plain.
        const bool plain = (key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier)) == 0;
        if (key->key() == Qt::Key_Escape && plain && m_window.escapeCloses()) {
            m_window.close();
            // Consumed, so no child widget also acts on this Esc.
            return true;
        }
        return false;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}

} // namespace form
