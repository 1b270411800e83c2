// Pixel rows in the two layouts the runtime meets: a picture's rows
// (Format_RGB32, one little-endian 0xFFRRGGBB word a pixel) and a BMP's rows
// (blue, green, red: three bytes a pixel). Converting between them is done
// here, a row at a time, rather than by Qt, whose conversions of large images
// run on a thread pool. A canvas snapshot converts the rows each stroke move
// changed, so the conversion is on the stroke's fast path.
#pragma once

#include <cstdint>

namespace form {

// `width` pixels from a BMP row to a picture row.
void bgrToPictureRow(const std::uint8_t* bgr, std::uint32_t* out, int width);
// `width` pixels from a picture row to a BMP row.
void pictureToBgrRow(const std::uint32_t* in, std::uint8_t* bgr, int width);

} // namespace form
