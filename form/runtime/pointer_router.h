// Routes a window's pointer input to its controls in the runtime's own terms:
// the control holding the capture gets everything; otherwise the topmost
// visible control whose shape holds the point. The bound handler runs first,
// then the control's own handling. A second left press on the same control
// within the double-click time and distance is a double click, not a press;
// any other press in the window between the two starts a new pair.
//
// A stroke ends when the left button goes up, wherever that release went: a
// control that took the capture with a press and then sees input showing
// the button is up again (or a new press) gets its release first. A press on
// a control the toolkit handles (the push button) holds the capture the same
// way, so nothing under the pointer hears of that press's moves or release.
//
// A capture held for hover never decides where a press goes: a press lands
// on what is under the pointer, and a hover holder not under it lets go
// first. Leaving the window ends hover too; where the pointer went is not
// asked of the platform, which may not know (Wayland).
#pragma once

#include "controls/control.h"

#include <QPoint>

#include <cstdint>

namespace form {

class Runtime;
class Window;

struct RawPointer {
    enum class Type { Press, Release, Move, Leave } type;
    bool leftButton;    // for Press and Release: whether it is the left button
    QPoint windowPos;   // window client coordinates, signed
    bool leftDown;      // the left button is held after this input
    // Leave carries neither: the router knows them from the input before.
    int keys;           // 1 Ctrl + 2 Shift + 4 Alt
    std::uint64_t timestamp; // milliseconds
};

class PointerRouter {
public:
    PointerRouter(Runtime& runtime, Window& window);

    // True when the input went to a routed control and the toolkit should
    // not also deliver it; false leaves it to the toolkit (push buttons, the
    // window's own area, and every move so that pointer shapes stay right).
    // Also true when a handler destroyed the window, this router with it:
    // there is nothing left to deliver to.
    bool route(const RawPointer& input);

private:
    // Pairs presses for double clicks; `target` is null for a press on the
    // window itself or on a control the toolkit handles.
    bool isDoubleClick(const Control* target, const RawPointer& input);
    // The control holding the capture it took with a left press in this
    // window, until its release; null otherwise.
    Control* pressHolder() const;
    // Raises the left-released event the press holder never got, lets it
    // end its pressed state and frees the capture. False when the handler
    // destroyed the window.
    bool endLostPress(const RawPointer& input);
    // Ends a hover capture whose holder is not what the pointer is over.
    void dropStaleHover(QPoint windowPos);
    // Input for a press the toolkit took: the toolkit's own grab delivers it.
    bool leaveToToolkit(Control& holder, const RawPointer& input);
    // Acts on what the control asked for after its own handling.
    void apply(Control& target, const PointerInput& input, const PointerReply& reply);

    Runtime& m_runtime;
    Window& m_window;
    // The pointer as the window's own input last showed it.
    QPoint m_lastSeen;
    bool m_lastLeftDown = false;
    ControlHandle m_lastPressTarget = 0;
    std::uint64_t m_lastPressTime = 0;
    QPoint m_lastPressPos;
};

} // namespace form
