// Stretching a picture to another size, by averaging (a halftone stretch:
// every pixel of the result is the mean of the source area it covers, each
// source pixel weighted by how much of it lies there) or by taking the
// nearest pixel. The runtime's own code, on the calling thread: Qt's smooth
// scaling runs large pictures on a thread pool.
#pragma once

#include <QImage>
#include <QSize>

namespace form {

enum class Stretch {
    Averaging, // each pixel the mean of the area it covers
    Nearest,   // each pixel the source pixel under its centre
};

// `picture` (in the runtime's format) stretched to `size`, in the runtime's
// format; null for a null picture, another format or an empty size. No
// memory for the result throws AllocationFailure.
QImage stretchPicture(const QImage& picture, QSize size, Stretch stretch = Stretch::Averaging);

} // namespace form
