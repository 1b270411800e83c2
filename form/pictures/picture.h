// Decoded pictures. Every picture the runtime draws or paints (the canvas's
// persistent image, loaded pictures, the window's background) is a QImage in
// Format_RGB32, which is what the windows' backing stores hold: offscreen's
// is Format_RGB32, and xcb's and Wayland's are Format_ARGB32_Premultiplied,
// whose opaque pixels are the same bits. Qt paints such a picture as a plain
// copy: no conversion at paint time, and none of the threads Qt converts
// large images on. BMP files keep their rows as blue, green, red (see
// pixel_rows.h).
#pragma once

#include <QImage>

#include <cstdint>
#include <optional>
#include <span>

namespace form {

inline constexpr QImage::Format pictureFormat = QImage::Format_RGB32;

// Pictures larger than this are refused by every decoder, so a lying header
// can never ask for an unbounded allocation.
inline constexpr int maxPictureSide = 16384;
inline constexpr std::int64_t maxPicturePixels = 64LL * 1024 * 1024;

bool isAcceptablePictureSize(std::int64_t width, std::int64_t height);

// A picture of `size` in the runtime's format, contents unspecified. Running
// out of memory throws AllocationFailure with the bytes asked for.
QImage allocatePicture(QSize size, QImage::Format format = pictureFormat);

// JPEG (libjpeg, default decompression settings) or 24-bit BMP, told apart by
// their signatures. Anything else, or any damage, gives nullopt.
std::optional<QImage> decodePicture(std::span<const std::uint8_t> file);

} // namespace form
