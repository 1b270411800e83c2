#include "ico_writer.h"

#include <stdexcept>
#include <string>

namespace {

constexpr std::size_t kDirectorySize = 6;
constexpr std::size_t kEntrySize = 16;
constexpr std::size_t kBitmapHeaderSize = 40;

void put16(std::vector<std::uint8_t> &out, std::uint32_t value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put32(std::vector<std::uint8_t> &out, std::uint32_t value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// A BITMAPINFOHEADER and its rows, bottom-up as bitmaps are: blue, green,
// red, alpha (not premultiplied), then the AND mask, a bit per pixel set
// where the pixel is fully transparent, each row padded to 32 bits. The
// header's height counts both the colour rows and the mask rows.
std::vector<std::uint8_t> bitmapEntry(const QImage &source)
{
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const int size = image.width();
    const std::uint32_t maskStride = static_cast<std::uint32_t>((size + 31) / 32 * 4);
    const std::uint32_t pixelBytes = static_cast<std::uint32_t>(size * size * 4);
    std::vector<std::uint8_t> out;
    put32(out, kBitmapHeaderSize);
    put32(out, static_cast<std::uint32_t>(size));
    put32(out, static_cast<std::uint32_t>(size * 2));
    put16(out, 1);   // planes
    put16(out, 32);  // bits per pixel
    put32(out, 0);   // BI_RGB: uncompressed
    put32(out, pixelBytes + maskStride * static_cast<std::uint32_t>(size));
    for (int i = 0; i < 4; ++i)
        put32(out, 0);  // resolution and palette: unused
    for (int y = size - 1; y >= 0; --y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < size; ++x) {
            out.push_back(static_cast<std::uint8_t>(qBlue(line[x])));
            out.push_back(static_cast<std::uint8_t>(qGreen(line[x])));
            out.push_back(static_cast<std::uint8_t>(qRed(line[x])));
            out.push_back(static_cast<std::uint8_t>(qAlpha(line[x])));
        }
    }
    for (int y = size - 1; y >= 0; --y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        std::vector<std::uint8_t> row(maskStride, 0);
        for (int x = 0; x < size; ++x) {
            if (qAlpha(line[x]) == 0)
                row[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

}  // namespace

std::vector<std::uint8_t> encodeIco(const std::vector<IcoImage> &images)
{
    if (images.empty() || images.size() > 0xFFFF)
        throw std::runtime_error("an icon file holds 1 to 65535 images");
    std::vector<std::vector<std::uint8_t>> entries;
    for (const IcoImage &i : images) {
        const int size = i.image.width();
        if (size != i.image.height() || size < 1 || size > 256)
            throw std::runtime_error("an icon image must be square, 1 to 256 px, not "
                                     + std::to_string(i.image.width()) + "x" + std::to_string(i.image.height()));
        entries.push_back(i.png.empty() ? bitmapEntry(i.image) : i.png);
    }

    std::vector<std::uint8_t> out;
    put16(out, 0);  // reserved
    put16(out, 1);  // type: icon
    put16(out, static_cast<std::uint32_t>(images.size()));
    std::size_t offset = kDirectorySize + kEntrySize * images.size();
    for (std::size_t n = 0; n < images.size(); ++n) {
        const int size = images[n].image.width();
        // A size byte of 0 stands for 256.
        out.push_back(static_cast<std::uint8_t>(size == 256 ? 0 : size));
        out.push_back(static_cast<std::uint8_t>(size == 256 ? 0 : size));
        out.push_back(0);  // no palette
        out.push_back(0);  // reserved
        put16(out, 1);     // planes
        put16(out, 32);    // bits per pixel
        put32(out, static_cast<std::uint32_t>(entries[n].size()));
        put32(out, static_cast<std::uint32_t>(offset));
        offset += entries[n].size();
    }
    for (const std::vector<std::uint8_t> &entry : entries)
        out.insert(out.end(), entry.begin(), entry.end());
    return out;
}
