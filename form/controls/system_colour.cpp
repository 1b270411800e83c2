/*
 * Resolves a form colour to a QColor, taking the default from the palette.
 */
#include "controls/system_colour.h"

#include <QApplication>
#include <QPalette>

namespace form {

QColor backgroundQColor(Colour colour)
{
    if (colour == defaultColour)
        return QApplication::palette().color(QPalette::Button);
    return toQColor(colour);
}

} // namespace form
