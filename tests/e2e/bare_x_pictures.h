// The program's two pictures as its window shows them on bare X, where the
// client area is the window's 354x692: for the tests that tell a hole from
// the cover by one pixel.
#pragma once

#include <QColor>
#include <QImage>

namespace e2e {

// The canvas draws the cover as it is.
QImage coverOnBareX();
// The window's background: the hidden picture stretched to the client area.
QImage hiddenOnBareX();
// Colours the same but for the rounding a grab may add.
bool nearColour(QColor a, QColor b, int tolerance = 2);

} // namespace e2e
