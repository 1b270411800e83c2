// Small helpers for tests that look at pictures.
#pragma once

#include "pictures/bitmap_view.h"
#include "pictures/colour.h"
#include "pictures/picture.h"

#include <QColor>
#include <QImage>

#include <cstdint>
#include <span>
#include <vector>

namespace testing_support {

// A picture in the runtime's format, filled with one colour.
inline QImage filledPicture(int width, int height, QColor colour)
{
    QImage picture(width, height, form::pictureFormat);
    picture.fill(colour);
    return picture;
}

// The same as BMP rows (blue, green, red), as the shape scanner reads them.
inline QImage filledRows(int width, int height, QColor colour)
{
    QImage rows(width, height, form::bgrRowsFormat);
    rows.fill(colour);
    return rows;
}

inline QColor pixelAt(const QImage& picture, int x, int y)
{
    return picture.pixelColor(x, y);
}

inline bool isBlack(QColor colour)
{
    return colour.red() == 0 && colour.green() == 0 && colour.blue() == 0;
}

inline std::vector<std::uint8_t> bytesOf(std::span<const std::uint8_t> span)
{
    return {span.begin(), span.end()};
}

} // namespace testing_support
