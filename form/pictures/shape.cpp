/*
 * Finds the opaque parts of a BGR888 picture, where a pixel is transparent only when all three of
 * its bytes equal the key's, as rectangles in horizontal bands. A RowScanner turns one row into
 * runs of opaque pixels: a SIMD scan settles whole blocks of 16 or 32 pixels and hands mixed
 * blocks to RunBuilder, and leftover pixels are checked one by one. opaqueRects scans a picture
 * once; RowShape keeps a byte copy of the last source and the runs of each row, so a later update
 * rescans only rows whose bytes changed. Rows with equal runs merge into one band, each run of a
 * band giving one rectangle.
 */
#include "pictures/shape.h"

#include "bytes/allocation_failure.h"
#include "pictures/bmp_codec.h"
#include "pictures/picture.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace form {

namespace {

using Run = OpaqueRun;

// Bit 3i of a block's match mask stands for pixel i of a 16-pixel block.
constexpr std::uint64_t pixelStarts = 0x249249249249ULL;

// Follows one row from left to right, turning the pixels where transparency
// changes into runs of opaque pixels.
class RunBuilder {
public:
    explicit RunBuilder(std::vector<Run>& runs) : m_runs(&runs) {}

    bool previousTransparent() const { return m_previousTransparent; }

    // `equal` has bit b set when byte b of a 16-pixel block starting at x
    // equals the key's byte in that place.
    void block16(std::uint64_t equal, int x)
    {
        // Shifting by one and two brings bits 3i+1 and 3i+2 onto bit 3i, so a pixel is transparent
        // when all three bits are set. before moves each pixel's state onto the next pixel's bit
        // and puts the state of the pixel left of the block at bit 0, so changes marks exactly the
        // pixels that differ from their left neighbour.
        const std::uint64_t transparent = equal & equal >> 1 & equal >> 2 & pixelStarts;
        const std::uint64_t before = (transparent << 3 | std::uint64_t(m_previousTransparent)) & pixelStarts;
        // Only these pixels are reported, left to right; each flips the state, which keeps
        // m_previousTransparent equal to the prior pixel's state as pixel() needs. Example: after
        // an opaque pixel, pixels 0-4 opaque and 5-15 transparent give one call, pixel(x + 5,
        // true).
        for (std::uint64_t changes = transparent ^ before; changes; changes &= changes - 1) {
            const int bit = __builtin_ctzll(changes);
            pixel(x + bit / 3, (transparent >> bit & 1) != 0);
        }
        // Bit 45 is pixel 15, the last of the block.
        m_previousTransparent = (transparent >> 45 & 1) != 0;
    }

    void pixel(int x, bool transparent)
    {
        // Runs are half open: a run ends at the first transparent pixel after it, so its width is
        // end - begin.
        if (transparent && !m_previousTransparent)
            m_runs->push_back({m_runStart, x});
        else if (!transparent && m_previousTransparent)
            m_runStart = x;
        m_previousTransparent = transparent;
    }

    void finish(int width)
    {
        // An opaque last pixel leaves a run open; it ends at the row's width.
        if (!m_previousTransparent)
            m_runs->push_back({m_runStart, width});
    }

private:
    std::vector<Run>* m_runs;
    // Pixel -1 counts as transparent, so an opaque pixel 0 starts a run.
    bool m_previousTransparent = true;
    int m_runStart = 0;
};

// The key repeated over 96 bytes: 32 whole pixels, so it stays in phase.
struct KeyPattern {
    // Aligned for the 16- and 32-byte aligned loads of the SIMD scans; a block always starts at a
    // pixel, so its first byte meets the pattern's first key byte.
    alignas(32) std::uint8_t bytes[96];
    explicit KeyPattern(const std::uint8_t key[3])
    {
        for (int i = 0; i < 96; ++i)
            bytes[i] = key[i % 3];
    }
};

// Scans whole blocks from pixel `from` on and, when `copy` is not null,
// stores each block there as it goes; returns the first pixel left over.
using RowScan = int (*)(const std::uint8_t* row, std::uint8_t* copy, int from, int width, const KeyPattern& key,
                        RunBuilder& runs);

#if defined(__SSE2__)
// Most blocks are wholly opaque (no byte agrees with the key) or wholly
// transparent (every byte does); those are settled without a per-pixel look.
int scanSse2(const std::uint8_t* row, std::uint8_t* copy, int from, int width, const KeyPattern& key,
             RunBuilder& builder)
{
    // A local copy whose address never escapes stays in registers.
    RunBuilder runs = builder;
    const auto* pattern = reinterpret_cast<const __m128i*>(key.bytes);
    const __m128i key0 = _mm_load_si128(pattern);
    const __m128i key1 = _mm_load_si128(pattern + 1);
    const __m128i key2 = _mm_load_si128(pattern + 2);
    int x = from;
    for (; x + 16 <= width; x += 16) {
        const auto* p = reinterpret_cast<const __m128i*>(row + 3 * x);
        const __m128i bytes0 = _mm_loadu_si128(p);
        const __m128i bytes1 = _mm_loadu_si128(p + 1);
        const __m128i bytes2 = _mm_loadu_si128(p + 2);
        if (copy) {
            auto* q = reinterpret_cast<__m128i*>(copy + 3 * x);
            _mm_storeu_si128(q, bytes0);
            _mm_storeu_si128(q + 1, bytes1);
            _mm_storeu_si128(q + 2, bytes2);
        }
        const __m128i match0 = _mm_cmpeq_epi8(bytes0, key0);
        const __m128i match1 = _mm_cmpeq_epi8(bytes1, key1);
        const __m128i match2 = _mm_cmpeq_epi8(bytes2, key2);
        // With the previous pixel opaque and no byte equal to its key byte, no pixel can be
        // transparent, so the open run continues past the block.
        if (!runs.previousTransparent() && _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(match0, match1), match2)) == 0)
            continue;
        // Likewise, with the previous pixel transparent and every byte equal, the whole block
        // stays transparent and no run starts.
        if (runs.previousTransparent()
            && _mm_movemask_epi8(_mm_and_si128(_mm_and_si128(match0, match1), match2)) == 0xFFFF)
            continue;
        // A mixed block: the three 16-bit masks join into one 48-bit mask with byte b of the block
        // at bit b.
        runs.block16(std::uint64_t(std::uint32_t(_mm_movemask_epi8(match0)))
                         | std::uint64_t(std::uint32_t(_mm_movemask_epi8(match1))) << 16
                         | std::uint64_t(std::uint32_t(_mm_movemask_epi8(match2))) << 32,
                     x);
    }
    // Written back so the caller's builder resumes with the runs and state the blocks left.
    builder = runs;
    return x;
}

// The same with 32 pixels a step, for processors that have AVX2.
__attribute__((target("avx2"))) int scanAvx2(const std::uint8_t* row, std::uint8_t* copy, int from, int width,
                                             const KeyPattern& key, RunBuilder& builder)
{
    RunBuilder runs = builder;
    const auto* pattern = reinterpret_cast<const __m256i*>(key.bytes);
    const __m256i key0 = _mm256_load_si256(pattern);
    const __m256i key1 = _mm256_load_si256(pattern + 1);
    const __m256i key2 = _mm256_load_si256(pattern + 2);
    int x = from;
    for (; x + 32 <= width; x += 32) {
        const auto* p = reinterpret_cast<const __m256i*>(row + 3 * x);
        const __m256i bytes0 = _mm256_loadu_si256(p);
        const __m256i bytes1 = _mm256_loadu_si256(p + 1);
        const __m256i bytes2 = _mm256_loadu_si256(p + 2);
        if (copy) {
            auto* q = reinterpret_cast<__m256i*>(copy + 3 * x);
            _mm256_storeu_si256(q, bytes0);
            _mm256_storeu_si256(q + 1, bytes1);
            _mm256_storeu_si256(q + 2, bytes2);
        }
        const __m256i match0 = _mm256_cmpeq_epi8(bytes0, key0);
        const __m256i match1 = _mm256_cmpeq_epi8(bytes1, key1);
        const __m256i match2 = _mm256_cmpeq_epi8(bytes2, key2);
        if (!runs.previousTransparent()
            && _mm256_movemask_epi8(_mm256_or_si256(_mm256_or_si256(match0, match1), match2)) == 0)
            continue;
        if (runs.previousTransparent()
            && _mm256_movemask_epi8(_mm256_and_si256(_mm256_and_si256(match0, match1), match2)) == -1)
            continue;
        const auto m0 = std::uint64_t(std::uint32_t(_mm256_movemask_epi8(match0)));
        const auto m1 = std::uint64_t(std::uint32_t(_mm256_movemask_epi8(match1)));
        const auto m2 = std::uint64_t(std::uint32_t(_mm256_movemask_epi8(match2)));
        // The masks cover bytes 0-95: the first 16 pixels are bytes 0-47 (m0 and m1's low half),
        // the next 16 are bytes 48-95 (m1's high half and m2).
        runs.block16(m0 | (m1 & 0xFFFF) << 32, x);
        runs.block16(m1 >> 16 | m2 << 16, x + 16);
    }
    builder = runs;
    // Fewer than 32 pixels remain; the SSE2 scan takes a 16-pixel block of them if one fits, and
    // returns where per-pixel checks begin.
    return scanSse2(row, copy, x, width, key, builder);
}
#endif

RowScan fastestRowScan()
{
#if defined(__SSE2__)
    return __builtin_cpu_supports("avx2") ? scanAvx2 : scanSse2;
#else
    // No block is scanned: returning `from` leaves the whole row to the per-pixel loop and the
    // whole copy to memcpy in scan().
    return [](const std::uint8_t*, std::uint8_t*, int from, int, const KeyPattern&, RunBuilder&) { return from; };
#endif
}

// Appends the opaque runs of one BGR888 row.
class RowScanner {
public:
    // Members are initialised in declaration order, so m_pattern is built from an m_key already
    // set.
    explicit RowScanner(Colour transparent)
        : m_key {std::uint8_t(transparent >> 16), std::uint8_t(transparent >> 8), std::uint8_t(transparent)}
        , m_pattern(m_key)
        , m_wide(fastestRowScan())
    {
    }

    // With `copy`, the row's first `rowBytes` bytes are also copied there.
    void scan(const std::uint8_t* row, int width, std::vector<Run>& runs, std::uint8_t* copy = nullptr,
              std::size_t rowBytes = 0) const
    {
        RunBuilder builder(runs);
        // blocksEnd is the first pixel outside whole blocks, e.g. 16 for a 20-pixel row.
        const int blocksEnd = m_wide(row, copy, 0, width, m_pattern, builder);
        for (int x = blocksEnd; x < width; ++x) {
            const std::uint8_t* p = row + 3 * x;
            builder.pixel(x, p[0] == m_key[0] && p[1] == m_key[1] && p[2] == m_key[2]);
        }
        builder.finish(width);
        // The blocks were copied as they were read; this copies the rest, leftover pixels and any
        // padding up to rowBytes. Example: width 20 and rowBytes 60 copy bytes 48-59.
        if (copy && rowBytes > std::size_t(3 * blocksEnd))
            std::memcpy(copy + 3 * blocksEnd, row + 3 * blocksEnd, rowBytes - std::size_t(3 * blocksEnd));
    }

private:
    std::uint8_t m_key[3]; // blue, green, red: the order BGR888 stores them
    KeyPattern m_pattern;
    RowScan m_wide;
};

} // namespace

// Scans rows 0 .. height - 1 top-down; scanRow(scanner, y, runs) scans row y.
template <typename ScanRow>
std::vector<QRect> scanRows(int height, Colour transparent, ScanRow scanRow)
{
    std::vector<QRect> rects;
    const RowScanner scanner(transparent);
    std::vector<Run> previous;
    std::vector<Run> current;
    int bandTop = 0;
    const auto flushBand = [&](int bandBottom) {
        for (const Run& run : previous)
            rects.emplace_back(run.begin, bandTop, run.end - run.begin, bandBottom - bandTop);
    };
    for (int y = 0; y < height; ++y) {
        current.clear();
        scanRow(scanner, y, current);
        // A row with the same runs as the row above extends the band. Otherwise the band ending
        // above y is emitted, one rectangle per run, and y starts a new one; at y = 0 previous is
        // empty, so nothing is emitted. Example: rows 0-2 with run [2, 5) and row 3 with [0, 1)
        // give (2, 0, 3, 3) at y = 3 and (0, 3, 1, 1) at the end.
        if (y > 0 && current == previous)
            continue;
        flushBand(y);
        previous.swap(current);
        bandTop = y;
    }
    flushBand(height);
    return rects;
}

std::vector<QRect> opaqueRects(const BitmapView& picture, Colour transparent)
{
    if (picture.isNull())
        return {};
    return scanRows(picture.height, transparent, [&](const RowScanner& scanner, int y, std::vector<Run>& runs) {
        scanner.scan(picture.row(y), picture.width, runs);
    });
}

std::vector<QRect> opaqueRects(const QImage& picture, Colour transparent)
{
    if (picture.isNull())
        return {};
    if (picture.format() == bgrRowsFormat)
        return opaqueRects(BitmapView::of(picture), transparent);
    // The scanner reads BMP rows; a picture's rows are converted first.
    const QImage rows = bgrRowsOf(picture.format() == pictureFormat ? picture : picture.convertToFormat(pictureFormat));
    return opaqueRects(BitmapView::of(rows), transparent);
}

bool RowShape::holdsCopyFor(const BitmapView& source, Colour transparent) const
{
    // Stride must match as well as width, because each row is compared byte for byte, padding
    // included, against the copy.
    return !m_rows.empty() && m_height == source.height && m_width == source.width && m_stride == source.stride
        && m_transparent == transparent;
}

void RowShape::startAfresh(const BitmapView& source, Colour transparent)
{
    m_stride = source.stride;
    // The stride's magnitude, so a bottom-up source (negative stride) copies as many bytes per
    // row.
    m_rowBytes = std::size_t(source.stride < 0 ? -source.stride : source.stride);
    m_width = source.width;
    m_height = source.height;
    m_transparent = transparent;
    const std::size_t size = m_rowBytes * std::size_t(source.height);
    resizeOrFail(m_copy, size);
    const RowScanner scanner(transparent);
    m_rows.assign(std::size_t(source.height), {});
    m_sameAsAbove.assign(std::size_t(source.height), 0);
    // Top-down, because markBands(y) compares row y with row y - 1, which must already be scanned.
    for (int y = 0; y < source.height; ++y) {
        scanner.scan(source.row(y), source.width, m_rows[std::size_t(y)], copyRow(y), m_rowBytes);
        markBands(std::size_t(y));
    }
}

template <typename ForEachRow>
bool RowShape::refresh(const BitmapView& source, Colour transparent, ForEachRow forEachRow)
{
    const RowScanner scanner(transparent);
    bool changed = false;
    forEachRow([&](int y) {
        std::uint8_t* copy = copyRow(y);
        // Bytes equal to the copy, padding included, mean the runs cannot have changed; a row
        // listed twice is thus rescanned only once.
        if (std::memcmp(copy, source.row(y), m_rowBytes) == 0)
            return;
        m_scratch.clear();
        // The rescan also rewrites this row of the copy, so the next comparison is against these
        // bytes.
        scanner.scan(source.row(y), source.width, m_scratch, copy, m_rowBytes);
        std::vector<Run>& held = m_rows[std::size_t(y)];
        // Only a change of runs counts: pixels that change but keep their transparency refresh the
        // copy and leave changed false.
        if (m_scratch != held) {
            // The old runs stay in m_scratch, whose storage the next rescan reuses after clear().
            held.swap(m_scratch);
            markBands(std::size_t(y));
            // Row y + 1's flag compares it with row y, so it is re-marked too.
            if (std::size_t(y) + 1 < m_rows.size())
                markBands(std::size_t(y) + 1);
            changed = true;
        }
    });
    return changed;
}

bool RowShape::update(const BitmapView& source, Colour transparent)
{
    if (source.isNull()) {
        clear();
        // true even when the shape was already empty.
        return true;
    }
    if (!holdsCopyFor(source, transparent)) {
        startAfresh(source, transparent);
        // New size, stride or key: every row is rescanned and true returned whatever the runs are.
        return true;
    }
    // Rows are compared in the order they lie in memory, which keeps the
    // processor's prefetching ahead of both streams.
    const int height = source.height;
    const bool bottomUp = source.stride < 0;
    return refresh(source, transparent, [&](auto visit) {
        for (int i = 0; i < height; ++i)
            visit(bottomUp ? height - 1 - i : i);
    });
}

bool RowShape::updateRows(const BitmapView& source, Colour transparent, std::span<const int> rowsThatMayDiffer)
{
    // Without a matching copy the listed rows cannot tell what changed, so the whole source is
    // taken.
    if (source.isNull() || !holdsCopyFor(source, transparent))
        return update(source, transparent);
    return refresh(source, transparent, [&](auto visit) {
        for (const int y : rowsThatMayDiffer) {
            if (y >= 0 && y < source.height)
                visit(y);
        }
    });
}

void RowShape::clear()
{
    m_copy = {};
    m_rows.clear();
    m_sameAsAbove.clear();
    // With m_rows empty, holdsCopyFor fails and copy() is empty, so the next update starts afresh.
    m_height = 0;
}

BitmapView RowShape::copy() const
{
    if (m_rows.empty())
        return {};
    // For a negative stride the top row is the last in the buffer: with height 3 and rowBytes 12
    // the view starts at byte 24 and steps back 12 bytes a row.
    const std::uint8_t* top = m_copy.data() + (m_stride < 0 ? std::ptrdiff_t(m_rowBytes) * (m_height - 1) : 0);
    return {top, m_stride, m_width, m_height};
}

void RowShape::markBands(std::size_t y)
{
    // Valid only once both rows have their runs; refresh re-marks y and y + 1 to keep it so.
    m_sameAsAbove[y] = y > 0 && m_rows[y] == m_rows[y - 1];
}

std::vector<QRect> RowShape::rects() const
{
    std::vector<QRect> rects;
    std::size_t bandTop = 0;
    // y runs one past the last row so the last band is emitted there; no rows give no rectangles.
    // Example: flags 0, 1, 0 give a band of rows 0-1 and a band of row 2.
    for (std::size_t y = 1; y <= m_rows.size(); ++y) {
        if (y < m_rows.size() && m_sameAsAbove[y])
            continue;
        for (const Run& run : m_rows[bandTop])
            rects.emplace_back(run.begin, int(bandTop), run.end - run.begin, int(y - bandTop));
        bandTop = y;
    }
    return rects;
}

QRegion regionFromBands(const std::vector<QRect>& rects)
{
    QRegion region;
    // An empty list gives an empty region without a call to setRects. The rectangles come
    // top-down, left to right within a band, without overlap, as scanRows and rects() build them.
    if (!rects.empty())
        region.setRects(rects.data(), int(rects.size()));
    return region;
}

} // namespace form
