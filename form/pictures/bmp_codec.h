// The 24-bit BMP files that snapshots produce and the picture button decodes:
// a 14-byte file header, a 40-byte info header, then rows bottom-up, each
// pixel blue, green, red, each row padded to a multiple of four bytes.
// Pictures made here are allocated with allocatePicture: no memory for one
// throws AllocationFailure.
#pragma once

#include "pictures/bitmap_view.h"
#include "bytes/byte_set.h"

#include <QImage>

#include <cstdint>
#include <optional>
#include <span>

namespace form {

inline constexpr std::size_t bmpHeaderSize = 54;

constexpr std::int64_t bmpStride(std::int64_t width)
{
    return ((24 * width + 31) / 32) * 4;
}

// A ByteSet holding a whole BMP file of `picture` (which is in the runtime's
// picture format); null for a null picture.
ByteSet encodeBmp(const QImage& picture);

// The size of a BMP file of a picture of `size`.
std::size_t bmpFileSize(QSize size);
// Rewrites row y (top-down) of `picture` in `file`, a BMP file that encodeBmp
// made of a picture of the same size.
void writeBmpRow(std::span<std::uint8_t> file, const QImage& picture, int y);

// The pixel rows of a 24-bit uncompressed BMP (bottom-up or top-down), read
// in place: nullopt unless the header and the rows it describes lie within
// the bytes present. Bytes after the last row are ignored.
std::optional<BitmapView> bmpPixels(std::span<const std::uint8_t> file);

// A picture of its own (in the runtime's format) with the view's pixels.
QImage toImage(const BitmapView& view);
// The rows of a picture in the runtime's format, as a BMP lays them out
// (bgrRowsFormat, top-down); null for a null picture or another format.
QImage bgrRowsOf(const QImage& picture);

// Decodes a 24-bit uncompressed BMP into a picture of its own; on any
// header that bmpPixels refuses, returns false and leaves `picture` as it was.
bool decodeBmpInto(std::span<const std::uint8_t> file, QImage& picture);
std::optional<QImage> decodeBmp(std::span<const std::uint8_t> file);

} // namespace form
