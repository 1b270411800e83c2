// Painting a picture 1:1 into a widget's paint region without Qt's threads.
// Qt blends an image into a clip made of many rectangles span by span, and
// spreads those spans over its thread pool; into a clip of one rectangle it
// copies on the painting thread. A control whose region is cut up (covered
// by other controls, or cut out by its own shape) therefore paints it one
// rectangle at a time.
#pragma once

#include <QImage>
#include <QPainter>
#include <QRegion>

namespace form {

// Draws `picture` with its top-left corner at the painter's origin, clipped to
// each rectangle of `region` in turn. Every rectangle must lie inside the
// paint event's region, so that it is the whole clip while it is drawn.
void paintPictureInRegion(QPainter& painter, const QRegion& region, const QImage& picture);

} // namespace form
