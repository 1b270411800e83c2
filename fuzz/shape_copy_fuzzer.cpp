// Bytes assigned to the picture button as a BMP, down the path the button
// takes: its rows are copied into the button's own buffer and scanned for
// the shape in the same pass, and the next picture of the same size only
// where its rows differ, or only in the rows it is told may differ. The copy
// must equal the source and the shape must equal a plain scan's, for black
// and for another transparent colour.
#include "pictures/bmp_codec.h"
#include "pictures/shape.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

namespace {

void checkCopyAndScan(const form::BitmapView& rows, form::Colour transparent)
{
    const std::size_t rowBytes = std::size_t(form::bmpStride(rows.width));
    const std::size_t pixelBytes = std::size_t(rows.width) * 3;
    // The copy keeps the source's row order and row spacing.
    const auto copyEquals = [&](const form::RowShape& shape, const form::BitmapView& source) {
        const form::BitmapView copy = shape.copy();
        if (copy.width != source.width || copy.height != source.height || copy.stride != source.stride)
            __builtin_trap();
        for (int y = 0; y < source.height; ++y) {
            if (std::memcmp(copy.row(y), source.row(y), pixelBytes) != 0)
                __builtin_trap();
        }
    };
    // A fresh row shape copies and scans every row in one pass.
    form::RowShape shape;
    shape.update(rows, transparent);
    const std::vector<QRect> whileCopying = shape.rects();
    if (whileCopying != form::opaqueRects(rows, transparent))
        __builtin_trap();
    copyEquals(shape, rows);

    // The same picture again, then one with every third row turned black,
    // in the same row order as the source.
    if (shape.update(rows, transparent) || shape.rects() != whileCopying)
        __builtin_trap();
    std::vector<std::uint8_t> changed(rowBytes * std::size_t(rows.height));
    const bool bottomUp = rows.stride < 0;
    std::uint8_t* top = bottomUp ? changed.data() + rowBytes * std::size_t(rows.height - 1) : changed.data();
    const form::BitmapView next {top, rows.stride, rows.width, rows.height};
    const auto nextRow = [&](int y) { return top + rows.stride * y; };
    for (int y = 0; y < rows.height; ++y) {
        std::memcpy(nextRow(y), rows.row(y), pixelBytes);
        if (y % 3 == 0)
            std::memset(nextRow(y), 0, pixelBytes);
    }
    shape.update(next, transparent);
    copyEquals(shape, next);
    if (shape.rects() != form::opaqueRects(next, transparent))
        __builtin_trap();

    // Then the source's own rows back in every row but the fourth ones, told
    // which rows may differ, with indices outside the picture among them.
    std::vector<int> listed {-1, rows.height};
    for (int y = 0; y < rows.height; ++y) {
        if (y % 4 != 0 && y % 3 == 0) {
            std::memcpy(nextRow(y), rows.row(y), pixelBytes);
            listed.push_back(y);
        }
    }
    shape.updateRows(next, transparent, listed);
    copyEquals(shape, next);
    if (shape.rects() != form::opaqueRects(next, transparent))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto rows = form::bmpPixels(std::span<const std::uint8_t>(data, size));
    if (!rows)
        return 0;
    checkCopyAndScan(*rows, 0);
    // A colour that occurs in the picture, so runs start and end everywhere.
    const std::uint8_t* first = rows->row(0);
    checkCopyAndScan(*rows, form::rgb(first[2], first[1], first[0]));
    return 0;
}
