// The program's two pictures as its window's client area shows them, pixel
// for pixel: for the tests that tell a hole from the cover by one pixel.
#pragma once

#include <QColor>
#include <QImage>
#include <QSize>

namespace e2e {

struct ShownPictures {
    QImage cover;  // the canvas draws it as it is
    QImage hidden; // the window's background, stretched to the whole client area
};

// What a client area of this size shows: on bare X the window's own
// 354x692, inside a window manager's frame less.
ShownPictures picturesShownIn(QSize clientArea);
// Colours the same but for the rounding a grab may add.
bool nearColour(QColor a, QColor b, int tolerance = 2);

} // namespace e2e
