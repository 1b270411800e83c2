#pragma once

#include <QImage>

#include <cstdint>
#include <vector>

// One image of a Windows icon file: the picture, and for the large sizes its
// PNG encoding, which the file then carries as it is.
struct IcoImage {
    QImage image;
    std::vector<std::uint8_t> png;  // empty: stored as a 32-bit bitmap
};

// Encodes a multi-size .ico file: the images in the order given, each square
// and at most 256 px. Images with PNG bytes are stored as PNG (what Windows
// expects at 256 px); the others as 32-bit bitmaps with an alpha channel and
// the 1-bit mask older readers look at. The result depends only on the
// pixels and the PNG bytes.
// Throws std::runtime_error for an image that does not fit the format.
std::vector<std::uint8_t> encodeIco(const std::vector<IcoImage> &images);
