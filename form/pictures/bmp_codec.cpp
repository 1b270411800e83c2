/*
 * Writes and reads the 24-bit BMP files the header describes, converting between the runtime's
 * picture format and blue-green-red rows. encodeBmp allocates a ByteSet of bmpFileSize bytes, then
 * writeWholeBmp fills the 54-byte header and every row. writeBmpRow later rewrites a single row of
 * such a file in place, so a file can be refreshed one row at a time. On the way in, bmpPixels
 * checks the header against the bytes present and returns a BitmapView over the rows without
 * copying them. toImage copies that view into a new picture, which decodeBmpInto and decodeBmp
 * hand back only when every step succeeded.
 */
#include "pictures/bmp_codec.h"

#include "pictures/picture.h"
#include "pictures/pixel_rows.h"

#include <cstring>

namespace form {

namespace {

// Little-endian stores and loads, as BMP headers use, whatever the host's byte order.
void put16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}

void put32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = std::uint8_t(v >> (8 * i));
}

std::uint16_t get16(const std::uint8_t* p)
{
    return std::uint16_t(p[0] | p[1] << 8);
}

std::uint32_t get32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

constexpr std::uint32_t pixelsPerMetreAt96Dpi = 3780;

// Fills the 54 header bytes: file size at 2, pixel offset at 10, a 40-byte info header, width, a
// positive height (so rows are bottom-up), one plane, 24 bits, no compression, and the pixel byte
// count at 34. Example: width 5 and height 2 give stride 16, pixelBytes 32 and a file size of 86.
void writeBmpHeader(std::uint8_t* out, int width, int height)
{
    const std::size_t pixelBytes = std::size_t(bmpStride(width)) * std::size_t(height);
    out[0] = 'B';
    out[1] = 'M';
    put32(out + 2, std::uint32_t(bmpHeaderSize + pixelBytes));
    put32(out + 6, 0);
    put32(out + 10, bmpHeaderSize);
    put32(out + 14, 40);
    put32(out + 18, std::uint32_t(width));
    put32(out + 22, std::uint32_t(height));
    put16(out + 26, 1);
    put16(out + 28, 24);
    put32(out + 30, 0);
    put32(out + 34, std::uint32_t(pixelBytes));
    put32(out + 38, pixelsPerMetreAt96Dpi);
    put32(out + 42, pixelsPerMetreAt96Dpi);
    put32(out + 46, 0);
    put32(out + 50, 0);
}

const std::uint32_t* pictureRow(const QImage& picture, int y)
{
    return reinterpret_cast<const std::uint32_t*>(picture.constScanLine(y));
}

// Row y of the picture into its place in the file `out`, bottom-up, with
// its padding cleared.
void writeRow(std::uint8_t* out, const QImage& picture, int y)
{
    const auto stride = std::size_t(bmpStride(picture.width()));
    const std::size_t rowBytes = std::size_t(picture.width()) * 3;
    // Picture row y lands at file row height - 1 - y, so with height 10, y 0 is written at 54 + 9
    // * stride, the last row in the file.
    std::uint8_t* row = out + bmpHeaderSize + stride * std::size_t(picture.height() - 1 - y);
    pictureToBgrRow(pictureRow(picture, y), row, picture.width());
    // Only the bytes after the 3 * width pixel bytes are zeroed; for width 5 that is 16 - 15 = 1
    // byte.
    std::memset(row + rowBytes, 0, stride - rowBytes);
}

void writeWholeBmp(std::uint8_t* out, const QImage& picture)
{
    writeBmpHeader(out, picture.width(), picture.height());
    // In the order the rows lie in the file.
    for (int y = picture.height() - 1; y >= 0; --y)
        writeRow(out, picture, y);
}

} // namespace

std::size_t bmpFileSize(QSize size)
{
    return bmpHeaderSize + std::size_t(bmpStride(size.width())) * std::size_t(size.height());
}

void writeBmpRow(std::span<std::uint8_t> file, const QImage& picture, int y)
{
    // Out-of-range rows and a file whose size does not match the picture's are ignored without a
    // word, so writeRow cannot run past the span.
    if (y >= 0 && y < picture.height() && file.size() == bmpFileSize(picture.size()))
        writeRow(file.data(), picture, y);
}

ByteSet encodeBmp(const QImage& picture)
{
    // Pictures in another format give a null ByteSet; allocate throws AllocationFailure rather
    // than returning null.
    if (picture.isNull() || picture.format() != pictureFormat)
        return {};
    ByteSet file = ByteSet::allocate(bmpFileSize(picture.size()));
    // mutableData also drops any row origin on the new block.
    writeWholeBmp(file.mutableData().data(), picture);
    return file;
}

std::optional<BitmapView> bmpPixels(std::span<const std::uint8_t> file)
{
    if (file.size() < bmpHeaderSize)
        return std::nullopt;
    const std::uint8_t* in = file.data();
    if (in[0] != 'B' || in[1] != 'M')
        return std::nullopt;
    const std::uint32_t pixelOffset = get32(in + 10);
    const std::uint32_t infoSize = get32(in + 14);
    // Width and height are read as signed 32-bit values; a negative height marks top-down rows.
    const auto width = std::int64_t(std::int32_t(get32(in + 18)));
    const auto signedHeight = std::int64_t(std::int32_t(get32(in + 22)));
    const std::uint16_t planes = get16(in + 26);
    const std::uint16_t bitsPerPixel = get16(in + 28);
    const std::uint32_t compression = get32(in + 30);

    // infoSize must leave room after the 14-byte file header, and pixelOffset must fall after the
    // info header and inside the file. file.size() is at least 54 here, so the subtraction cannot
    // wrap.
    if (infoSize < 40 || infoSize > file.size() - 14)
        return std::nullopt;
    if (pixelOffset < 14 + infoSize || pixelOffset > file.size())
        return std::nullopt;
    if (planes != 1 || bitsPerPixel != 24 || compression != 0)
        return std::nullopt;
    const bool topDown = signedHeight < 0;
    const std::int64_t height = topDown ? -signedHeight : signedHeight;
    if (!isAcceptablePictureSize(width, height))
        return std::nullopt;
    // Every row must fit between pixelOffset and the end: width 5 and height 3 need 48 bytes. The
    // product is taken in int64 after the size check.
    const std::int64_t stride = bmpStride(width);
    if (stride * height > std::int64_t(file.size() - pixelOffset))
        return std::nullopt;

    const std::uint8_t* pixels = in + pixelOffset;
    if (topDown)
        return BitmapView {pixels, std::ptrdiff_t(stride), int(width), int(height)};
    // A bottom-up file's view starts at the last stored row and steps back by stride, so
    // view.row(0) is the picture's top row either way.
    return BitmapView {pixels + stride * (height - 1), -std::ptrdiff_t(stride), int(width), int(height)};
}

QImage toImage(const BitmapView& view)
{
    if (view.isNull())
        return {};
    QImage picture = allocatePicture({view.width, view.height});
    for (int y = 0; y < view.height; ++y)
        bgrToPictureRow(view.row(y), reinterpret_cast<std::uint32_t*>(picture.scanLine(y)), view.width);
    return picture;
}

QImage bgrRowsOf(const QImage& picture)
{
    if (picture.isNull() || picture.format() != pictureFormat)
        return {};
    QImage rows = allocatePicture(picture.size(), bgrRowsFormat);
    for (int y = 0; y < picture.height(); ++y)
        pictureToBgrRow(pictureRow(picture, y), rows.scanLine(y), picture.width());
    return rows;
}

bool decodeBmpInto(std::span<const std::uint8_t> file, QImage& picture)
{
    const std::optional<BitmapView> view = bmpPixels(file);
    if (!view)
        return false;
    // The result is assigned only after decoding succeeds, which is what keeps `picture` unchanged
    // on failure.
    QImage decoded = toImage(*view);
    if (decoded.isNull())
        return false;
    picture = std::move(decoded);
    return true;
}

std::optional<QImage> decodeBmp(std::span<const std::uint8_t> file)
{
    QImage picture;
    if (!decodeBmpInto(file, picture))
        return std::nullopt;
    return picture;
}

} // namespace form
