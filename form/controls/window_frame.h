// Where a top-level window's frame lies, as the window system itself keeps
// it: on Windows, the window rectangle Windows keeps; elsewhere, the frame
// Qt reports.
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace form {

// The frame's width on each side of the client area, in logical pixels;
// empty until the window system has made the window.
QMargins frameWidths(const QWidget& window);
// The client size, in logical pixels, that the window's frame leaves of an
// outer size of `outer` logical pixels; empty until the window system has
// made the window.
QSize clientSizeWithin(const QWidget& window, QSize outer);
// The outer rectangle, frame included, in logical pixels.
QRect outerRect(const QWidget& window);
// Moves the window so that its outer rectangle starts at `topLeft`.
void moveOuterTo(QWidget& window, QPoint topLeft);

} // namespace form
