// The form's pointer shapes in Qt's terms, both ways. Only the pointing hand
// stands out; every other shape, the default included, is the arrow.
#pragma once

#include "controls/form_definition.h"

#include <Qt>

namespace form {

Qt::CursorShape cursorShapeFor(Pointer pointer);
// What a handler reads back: the arrow for any shape but the pointing hand.
Pointer pointerFor(Qt::CursorShape shape);

} // namespace form
