#include "pictures/picture.h"

#include "bytes/allocation_failure.h"
#include "pictures/bmp_codec.h"
#include "pictures/jpeg_decoder.h"

namespace form {

bool isAcceptablePictureSize(std::int64_t width, std::int64_t height)
{
    return width > 0 && height > 0 && width <= maxPictureSide && height <= maxPictureSide
        && width * height <= maxPicturePixels;
}

QImage allocatePicture(QSize size, QImage::Format format)
{
    QImage picture(size, format);
    // QImage answers a failed allocation with a null image; the bytes it asked
    // for are its rows, padded to four bytes each.
    if (picture.isNull() && !size.isEmpty()) {
        const std::int64_t rowBytes = (std::int64_t(size.width()) * QImage::toPixelFormat(format).bitsPerPixel() + 31) / 32 * 4;
        throw AllocationFailure {std::size_t(rowBytes * size.height())};
    }
    return picture;
}

std::optional<QImage> decodePicture(std::span<const std::uint8_t> file)
{
    if (file.size() >= 2 && file[0] == 'B' && file[1] == 'M')
        return decodeBmp(file);
    if (file.size() >= 2 && file[0] == 0xFF && file[1] == 0xD8)
        return decodeJpeg(file);
    return std::nullopt;
}

} // namespace form
