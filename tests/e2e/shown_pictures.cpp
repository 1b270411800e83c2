/*
 * Rebuilds the two pictures the program shows, from its constant pool: the cover is decoded and
 * converted to RGB32, and the hidden picture is decoded and stretched to the given client area.
 * nearColour compares colours channel by channel.
 */
#include "tests/e2e/shown_pictures.h"

#include "assets/constant_pool.h"
#include "bytes/byte_set.h"
#include "pictures/jpeg_decoder.h"
#include "pictures/scale.h"

#include <cstdlib>

namespace e2e {

namespace {

QImage poolPicture(const std::uint8_t* block)
{
    const auto pool = assets::constantPool();
    // The block's offset within the pool locates its byte set; value_or turns a failed decode into
    // a null QImage.
    const auto data = form::readByteSet(pool.subspan(std::size_t(block - pool.data())));
    return form::decodeJpeg(*data).value_or(QImage());
}

} // namespace

ShownPictures picturesShownIn(QSize clientArea)
{
    return {poolPicture(assets::coverPicture()).convertToFormat(QImage::Format_RGB32),
            form::stretchPicture(poolPicture(assets::hiddenPicture()), clientArea)};
}

bool nearColour(QColor a, QColor b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace e2e
