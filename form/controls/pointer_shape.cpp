/*
 * Converts pointer shapes between the form and Qt; anything but the pointing hand maps to the
 * arrow both ways.
 */
#include "controls/pointer_shape.h"

namespace form {

Qt::CursorShape cursorShapeFor(Pointer pointer)
{
    return pointer == Pointer::PointingHand ? Qt::PointingHandCursor : Qt::ArrowCursor;
}

Pointer pointerFor(Qt::CursorShape shape)
{
    return shape == Qt::PointingHandCursor ? Pointer::PointingHand : Pointer::Arrow;
}

} // namespace form
