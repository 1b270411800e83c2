// Colours that depend on the desktop: the system's default stands for the
// button face of the application's palette.
#pragma once

#include "pictures/colour.h"

#include <QColor>

namespace form {

// The button-face colour for the default value, the colour itself otherwise.
QColor backgroundQColor(Colour colour);

} // namespace form
