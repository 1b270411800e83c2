#include "pictures/scale.h"

#include "pictures/picture.h"

#include <cstdint>
#include <vector>

namespace form {

namespace {

// One stretch along an axis, as the overlaps of source and result pixels.
// Measured in units of 1 / (source length x result length) of the axis, a
// source pixel is `to` units long and a result pixel `from` units, so every
// overlap is a whole number of units and a result pixel's overlaps add up
// to `from`.
class Overlaps {
public:
    Overlaps(int from, int to) : m_from(from), m_to(to) {}

    // Calls visit(source, result, units) for each overlap, in order.
    template <typename Visit>
    void forEach(Visit visit) const
    {
        const std::int64_t end = std::int64_t(m_from) * m_to;
        std::int64_t at = 0;
        int source = 0;
        int result = 0;
        while (at < end) {
            const std::int64_t sourceEnd = std::int64_t(source + 1) * m_to;
            const std::int64_t resultEnd = std::int64_t(result + 1) * m_from;
            const std::int64_t next = std::min(sourceEnd, resultEnd);
            visit(source, result, std::uint32_t(next - at));
            at = next;
            source += next == sourceEnd;
            result += next == resultEnd;
        }
    }

private:
    int m_from;
    int m_to;
};

struct Sums {
    std::uint64_t blue = 0;
    std::uint64_t green = 0;
    std::uint64_t red = 0;
};

QImage nearest(const QImage& picture, QSize size)
{
    QImage result = allocatePicture(size);
    std::vector<int> columns(std::size_t(size.width()));
    for (int x = 0; x < size.width(); ++x)
        columns[std::size_t(x)] = int((2 * std::int64_t(x) + 1) * picture.width() / (2 * std::int64_t(size.width())));
    for (int y = 0; y < size.height(); ++y) {
        const int sourceY = int((2 * std::int64_t(y) + 1) * picture.height() / (2 * std::int64_t(size.height())));
        const auto* in = reinterpret_cast<const std::uint32_t*>(picture.constScanLine(sourceY));
        auto* out = reinterpret_cast<std::uint32_t*>(result.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            out[x] = in[columns[std::size_t(x)]];
    }
    return result;
}

} // namespace

QImage stretchPicture(const QImage& picture, QSize size, Stretch stretch)
{
    if (picture.isNull() || picture.format() != pictureFormat || size.isEmpty())
        return {};
    if (stretch == Stretch::Nearest)
        return nearest(picture, size);
    QImage result = allocatePicture(size);
    const Overlaps across(picture.width(), size.width());
    const Overlaps down(picture.height(), size.height());
    // A row of the source stretched across (sums weighted by overlap), and
    // the result row being gathered from those rows.
    std::vector<Sums> stretchedRow(std::size_t(size.width()));
    std::vector<Sums> resultRow(std::size_t(size.width()));
    int stretchedSource = -1;
    const std::uint64_t whole = std::uint64_t(picture.width()) * std::uint64_t(picture.height());
    down.forEach([&](int sourceY, int resultY, std::uint32_t rowUnits) {
        if (sourceY != stretchedSource) {
            stretchedSource = sourceY;
            stretchedRow.assign(stretchedRow.size(), {});
            const auto* in = reinterpret_cast<const std::uint32_t*>(picture.constScanLine(sourceY));
            across.forEach([&](int sourceX, int resultX, std::uint32_t units) {
                const std::uint32_t p = in[sourceX];
                Sums& s = stretchedRow[std::size_t(resultX)];
                s.blue += units * (p & 0xFF);
                s.green += units * (p >> 8 & 0xFF);
                s.red += units * (p >> 16 & 0xFF);
            });
        }
        for (std::size_t x = 0; x < resultRow.size(); ++x) {
            resultRow[x].blue += rowUnits * stretchedRow[x].blue;
            resultRow[x].green += rowUnits * stretchedRow[x].green;
            resultRow[x].red += rowUnits * stretchedRow[x].red;
        }
        // The last overlap of a result row: its sums are complete.
        if (std::int64_t(resultY + 1) * picture.height() <= std::int64_t(sourceY + 1) * size.height()) {
            auto* out = reinterpret_cast<std::uint32_t*>(result.scanLine(resultY));
            const auto mean = [&](std::uint64_t sum) { return std::uint32_t((sum + whole / 2) / whole); };
            for (std::size_t x = 0; x < resultRow.size(); ++x) {
                out[x] = 0xFF000000u | mean(resultRow[x].red) << 16 | mean(resultRow[x].green) << 8
                    | mean(resultRow[x].blue);
                resultRow[x] = {};
            }
        }
    });
    return result;
}

} // namespace form
