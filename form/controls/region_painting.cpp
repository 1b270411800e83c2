/*
 * Draws a picture through a region, one clip rectangle at a time.
 */
#include "controls/region_painting.h"

namespace form {

void paintPictureInRegion(QPainter& painter, const QRegion& region, const QImage& picture)
{
    for (const QRect& rect : region) {
        painter.setClipRect(rect);
        // Source coordinates are in device pixels: at ratio 2, the rectangle (5,5,10x10) reads
        // (10,10,20x20) of the picture.
        painter.drawImage(rect.topLeft(), picture, QRectF(rect.topLeft() * picture.devicePixelRatio(),
                                                          QSizeF(rect.size()) * picture.devicePixelRatio()));
    }
    painter.setClipping(false);
}

} // namespace form
