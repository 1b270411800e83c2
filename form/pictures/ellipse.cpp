#include "pictures/ellipse.h"

#include "pictures/picture.h"

#include <algorithm>
#include <cstdint>

namespace form {

namespace {

// Pixel (px, py) of a w x h box is inside when its centre lies in the
// inscribed ellipse. Doubling the coordinates keeps everything integral:
// (2px + 1 - w)^2 h^2 + (2py + 1 - h)^2 w^2 <= w^2 h^2.
class EllipseTest {
public:
    EllipseTest(std::int64_t width, std::int64_t height) : m_w(width), m_h(height) {}

    bool inside(std::int64_t px, std::int64_t py) const
    {
        if (px < 0 || py < 0 || px >= m_w || py >= m_h)
            return false;
        const Wide dx = 2 * px + 1 - m_w;
        const Wide dy = 2 * py + 1 - m_h;
        const Wide w2 = Wide(m_w) * m_w;
        const Wide h2 = Wide(m_h) * m_h;
        return dx * dx * h2 + dy * dy * w2 <= w2 * h2;
    }

private:
    __extension__ using Wide = __int128;
    std::int64_t m_w;
    std::int64_t m_h;
};

// The columns [begin, end) of row py that lie inside the ellipse. Inside is
// symmetric about the centre and grows towards it, so the first inside
// column is found by bisection and the last mirrors it.
struct Span {
    std::int64_t begin = 0;
    std::int64_t end = 0;
};

Span insideSpan(const EllipseTest& ellipse, std::int64_t width, std::int64_t py)
{
    const std::int64_t centre = (width - 1) / 2;
    if (!ellipse.inside(centre, py))
        return {};
    std::int64_t low = 0;
    std::int64_t high = centre;
    while (low < high) {
        const std::int64_t middle = low + (high - low) / 2;
        if (ellipse.inside(middle, py))
            high = middle;
        else
            low = middle + 1;
    }
    return {low, width - low};
}

void fill(std::uint8_t* row, std::int64_t begin, std::int64_t end, Colour colour)
{
    // A pixel of the runtime's picture format: 0xFFRRGGBB.
    const std::uint32_t pixel = 0xFF000000u | (colour & 0xFFu) << 16 | (colour & 0xFF00u) | (colour >> 16 & 0xFFu);
    std::fill(reinterpret_cast<std::uint32_t*>(row) + begin, reinterpret_cast<std::uint32_t*>(row) + end, pixel);
}

} // namespace

QRect paintEllipse(QImage& picture, int left, int top, int right, int bottom, const EllipsePaint& paint)
{
    const std::int64_t x0 = std::min(left, right);
    const std::int64_t x1 = std::max(left, right);
    const std::int64_t y0 = std::min(top, bottom);
    const std::int64_t y1 = std::max(top, bottom);
    constexpr std::int64_t limit = std::int64_t(1) << 30;
    if (x1 - x0 > limit || y1 - y0 > limit || picture.isNull() || picture.format() != pictureFormat
        || (!paint.pen && !paint.brush))
        return {};

    const std::int64_t clipLeft = std::max<std::int64_t>(x0, 0);
    const std::int64_t clipTop = std::max<std::int64_t>(y0, 0);
    const std::int64_t clipRight = std::min<std::int64_t>(x1, picture.width());
    const std::int64_t clipBottom = std::min<std::int64_t>(y1, picture.height());
    if (clipLeft >= clipRight || clipTop >= clipBottom)
        return {};

    const std::int64_t width = x1 - x0;
    const EllipseTest ellipse(width, y1 - y0);
    std::uint8_t* bits = picture.bits();
    const auto bytesPerLine = std::int64_t(picture.bytesPerLine());
    Span above = insideSpan(ellipse, width, clipTop - y0 - 1);
    Span here = insideSpan(ellipse, width, clipTop - y0);
    for (std::int64_t y = clipTop; y < clipBottom; ++y) {
        const Span below = insideSpan(ellipse, width, y - y0 + 1);
        // A pixel is on the outline when a neighbour lies outside: the ends
        // of its row, and whatever sticks out past the row above or below.
        const std::int64_t innerBegin = std::max({here.begin + 1, above.begin, below.begin});
        const std::int64_t innerEnd = std::min({here.end - 1, above.end, below.end});
        const auto paintColumns = [&](std::int64_t begin, std::int64_t end, const std::optional<Colour>& colour) {
            begin = std::max(begin + x0, clipLeft);
            end = std::min(end + x0, clipRight);
            if (colour && begin < end)
                fill(bits + y * bytesPerLine, begin, end, *colour);
        };
        const std::optional<Colour>& outline = paint.pen ? paint.pen : paint.brush;
        if (innerBegin < innerEnd) {
            paintColumns(here.begin, innerBegin, outline);
            paintColumns(innerBegin, innerEnd, paint.brush);
            paintColumns(innerEnd, here.end, outline);
        } else {
            paintColumns(here.begin, here.end, outline);
        }
        above = here;
        here = below;
    }
    return QRect(QPoint(int(clipLeft), int(clipTop)), QPoint(int(clipRight - 1), int(clipBottom - 1)));
}

} // namespace form
