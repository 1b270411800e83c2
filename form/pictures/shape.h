// The window shape of a picture button: every pixel of its picture whose
// colour is not the transparent colour.
#pragma once

#include "pictures/bitmap_view.h"
#include "pictures/colour.h"

#include <QImage>
#include <QRect>
#include <QRegion>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace form {

// Rows are scanned top-down, left to right; every maximal run of opaque pixels
// [x0, x) in row y is the rectangle (x0, y, x, y + 1). Rows whose runs equal
// the row above extend that band instead of adding rectangles, so the result
// is already in QRegion's banded form. A pixel is transparent only when its
// red, green and blue equal the colour's exactly.
std::vector<QRect> opaqueRects(const BitmapView& picture, Colour transparent);
// The same for a picture of any format: BMP rows (bgrRowsFormat) are scanned
// as they are, other pictures converted to them first.
std::vector<QRect> opaqueRects(const QImage& picture, Colour transparent);

QRegion regionFromBands(const std::vector<QRect>& rects);

// A run of opaque pixels [begin, end) in one row.
struct OpaqueRun {
    int begin;
    int end;
    bool operator==(const OpaqueRun&) const = default;
};

// A copy of a picture that is replaced again and again by a picture of the
// same size that differs in a few rows, as a canvas snapshot does after each
// disc, and the copy's shape. The copy is the shape's own; the runs of every
// row are kept, so a row of the new picture that equals the copy's is
// neither copied nor scanned again.
class RowShape {
public:
    // Brings the copy to `source`, copying and scanning the rows that differ,
    // and returns whether any row's runs changed. A source of another size,
    // row order or colour is copied and scanned whole.
    bool update(const BitmapView& source, Colour transparent);
    // The same when the caller knows that only `rowsThatMayDiffer` can differ
    // from the copy: the other rows are not looked at.
    bool updateRows(const BitmapView& source, Colour transparent, std::span<const int> rowsThatMayDiffer);
    // Lets go of the copy and its shape.
    void clear();
    // The copy: the rows given last, in their order, as far apart as theirs
    // (padding included); null before the first update.
    BitmapView copy() const;
    // The shape in QRegion's banded form, as opaqueRects gives it.
    std::vector<QRect> rects() const;

private:
    bool holdsCopyFor(const BitmapView& source, Colour transparent) const;
    void startAfresh(const BitmapView& source, Colour transparent);
    std::uint8_t* copyRow(int y) { return m_copy.data() + std::ptrdiff_t(m_rowBytes) * (m_stride < 0 ? m_height - 1 - y : y); }
    // Compares, copies and scans each row y that forEachRow(visit) visits;
    // whether any row's runs changed.
    template <typename ForEachRow>
    bool refresh(const BitmapView& source, Colour transparent, ForEachRow forEachRow);
    // Whether the runs of row y equal those of row y - 1, kept up to date
    // for the rows around each change so that bands need no comparing.
    void markBands(std::size_t y);

    std::vector<std::uint8_t> m_copy; // rows in memory order, as the source's
    std::vector<std::vector<OpaqueRun>> m_rows;
    std::vector<char> m_sameAsAbove;
    std::vector<OpaqueRun> m_scratch;
    std::ptrdiff_t m_stride = 0;
    std::size_t m_rowBytes = 0;
    int m_width = 0;
    int m_height = 0;
    Colour m_transparent = 0;
};

} // namespace form
