/*
 * Gives every control kind the common properties, indexes 0 to 7, by reading and writing its
 * widget's geometry, visibility, enabled state and pointer shape. Kinds override the virtual
 * methods for their own indexes and fall back to these, and both methods answer "no such property"
 * for any index they do not know.
 */
#include "controls/control.h"

#include "controls/pointer_shape.h"

#include <QCursor>
#include <QWidget>

#include <algorithm>

namespace form {

Control::Control(WindowId window, UnitId unit, Kind kind) : m_window(window), m_unit(unit), m_kind(kind) {}

std::optional<std::int64_t> Control::readProperty(int index)
{
    // The tag lives in the Control, not the widget, and is tested first, so a kind without a
    // window (the timer) still keeps one.
    if (index == property::tag)
        return m_tag;
    QWidget* w = widget();
    if (!w)
        return std::nullopt;
    switch (index) {
    case property::left:
        return w->x();
    case property::top:
        return w->y();
    case property::width:
        return w->width();
    case property::height:
        return w->height();
    case property::visible:
        // isHidden reflects the widget's own hidden state, so a control reads 1 while its parent
        // window is hidden.
        return w->isHidden() ? 0 : 1;
    case property::disabled:
        // Inverted: disabled reads 1 when the widget is not enabled.
        return w->isEnabled() ? 0 : 1;
    case property::cursor:
        return int(pointerFor(w->cursor().shape()));
    default:
        return std::nullopt;
    }
}

bool Control::writeProperty(int index, std::int64_t value)
{
    if (index == property::tag) {
        m_tag = value;
        return true;
    }
    QWidget* w = widget();
    if (!w)
        return false;
    switch (index) {
    case property::left:
        w->move(int(value), w->y());
        return true;
    case property::top:
        w->move(w->x(), int(value));
        return true;
    case property::width:
        // A negative size is clamped to 0, so -5 resizes to width 0.
        w->resize(int(std::max<std::int64_t>(value, 0)), w->height());
        return true;
    case property::height:
        w->resize(w->width(), int(std::max<std::int64_t>(value, 0)));
        return true;
    case property::visible:
        w->setVisible(value != 0);
        return true;
    case property::disabled:
        w->setEnabled(value == 0);
        return true;
    case property::cursor:
        w->setCursor(cursorShapeFor(Pointer(value)));
        return true;
    default:
        return false;
    }
}

bool Control::writeBytesProperty(int, const ByteSet&, const SnapshotJournal*)
{
    return false;
}

bool Control::shapeContains(QPoint local) const
{
    // The const_cast is needed because widget() is not const; a kind with no widget contains no
    // point.
    QWidget* w = const_cast<Control*>(this)->widget();
    return w && w->rect().contains(local);
}

} // namespace form
