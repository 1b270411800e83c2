/*
 * Converts rows between BMP order (blue, green, red bytes) and picture words, setting the top byte
 * to 0xFF one way and dropping it the other. Each direction has a scalar loop, four pixels a step
 * through whole 32-bit words, and an SSSE3 loop, sixteen pixels a step, which passes the leftover
 * pixels to the scalar loop. The row functions use the SSSE3 loop when the processor reports it,
 * checked once at static initialisation.
 */
#include "pictures/pixel_rows.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace form {

namespace {

// Whole words of BMP bytes are read and written as little-endian words.
static_assert(std::endian::native == std::endian::little);

// Four pixels at a time are three whole words of BMP bytes.
void bgrToPictureScalar(const std::uint8_t* bgr, std::uint32_t* out, int width)
{
    int x = 0;
    for (; x + 4 <= width; x += 4, bgr += 12, out += 4) {
        std::uint32_t w[3];
        std::memcpy(w, bgr, sizeof w);
        // Little-endian, w[0] holds b0 g0 r0 b1 from its low byte up; the OR overwrites b1 with
        // 0xFF, and out[1] gets b1 back by shifting w[0] down and w[1] up.
        out[0] = 0xFF000000u | w[0];
        out[1] = 0xFF000000u | w[0] >> 24 | w[1] << 8;
        out[2] = 0xFF000000u | w[1] >> 16 | w[2] << 16;
        out[3] = 0xFF000000u | w[2] >> 8;
    }
    // The last width % 4 pixels, or the whole row when it has fewer than four.
    for (; x < width; ++x, bgr += 3, ++out)
        *out = 0xFF000000u | std::uint32_t(bgr[2]) << 16 | std::uint32_t(bgr[1]) << 8 | bgr[0];
}

void pictureToBgrScalar(const std::uint32_t* in, std::uint8_t* bgr, int width)
{
    int x = 0;
    for (; x + 4 <= width; x += 4, in += 4, bgr += 12) {
        // Each word's top byte is masked or shifted out; a pixel split across words goes into
        // both, e.g. w[1] is pixel 1's green and red, then pixel 2's blue and green.
        const std::uint32_t w[3] = {
            (in[0] & 0xFFFFFFu) | in[1] << 24,
            (in[1] >> 8 & 0xFFFFu) | in[2] << 16,
            (in[2] >> 16 & 0xFFu) | in[3] << 8,
        };
        std::memcpy(bgr, w, sizeof w);
    }
    for (; x < width; ++x, ++in, bgr += 3) {
        bgr[0] = std::uint8_t(*in);
        bgr[1] = std::uint8_t(*in >> 8);
        bgr[2] = std::uint8_t(*in >> 16);
    }
}

#if defined(__SSE2__)
// Sixteen pixels a step: 48 BMP bytes are 64 picture bytes. A byte shuffle
// moves each pixel's three bytes into (or out of) its word.
__attribute__((target("ssse3"))) void bgrToPictureSsse3(const std::uint8_t* bgr, std::uint32_t* out, int width)
{
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
    int x = 0;
    for (; x + 16 <= width; x += 16, bgr += 48, out += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bgr));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bgr + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bgr + 32));
        auto* o = reinterpret_cast<__m128i*>(out);
        _mm_storeu_si128(o, _mm_or_si128(_mm_shuffle_epi8(a, spread), alpha));
        // alignr(b, a, 12) starts at byte 12 (pixel 4), alignr(c, b, 8) at byte 24 (pixel 8) and
        // srli(c, 4) at byte 36 (pixel 12); the shuffle uses each one's first twelve bytes.
        _mm_storeu_si128(o + 1, _mm_or_si128(_mm_shuffle_epi8(_mm_alignr_epi8(b, a, 12), spread), alpha));
        _mm_storeu_si128(o + 2, _mm_or_si128(_mm_shuffle_epi8(_mm_alignr_epi8(c, b, 8), spread), alpha));
        _mm_storeu_si128(o + 3, _mm_or_si128(_mm_shuffle_epi8(_mm_srli_si128(c, 4), spread), alpha));
    }
    // bgr and out already point past the blocks, so only the width - x leftover pixels remain.
    bgrToPictureScalar(bgr, out, width - x);
}

__attribute__((target("ssse3"))) void pictureToBgrSsse3(const std::uint32_t* in, std::uint8_t* bgr, int width)
{
    const __m128i pack = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    int x = 0;
    for (; x + 16 <= width; x += 16, in += 16, bgr += 48) {
        const auto* i = reinterpret_cast<const __m128i*>(in);
        const __m128i p0 = _mm_shuffle_epi8(_mm_loadu_si128(i), pack);
        const __m128i p1 = _mm_shuffle_epi8(_mm_loadu_si128(i + 1), pack);
        const __m128i p2 = _mm_shuffle_epi8(_mm_loadu_si128(i + 2), pack);
        const __m128i p3 = _mm_shuffle_epi8(_mm_loadu_si128(i + 3), pack);
        auto* o = reinterpret_cast<__m128i*>(bgr);
        // Whole-byte shifts join the twelve-byte pieces: 12 of p0 + 4 of p1, 8 of p1 + 8 of p2, 4
        // of p2 + 12 of p3.
        _mm_storeu_si128(o, _mm_or_si128(p0, _mm_slli_si128(p1, 12)));
        _mm_storeu_si128(o + 1, _mm_or_si128(_mm_srli_si128(p1, 4), _mm_slli_si128(p2, 8)));
        _mm_storeu_si128(o + 2, _mm_or_si128(_mm_srli_si128(p2, 8), _mm_slli_si128(p3, 4)));
    }
    pictureToBgrScalar(in, bgr, width - x);
}

const bool hasSsse3 = __builtin_cpu_supports("ssse3");
#endif

} // namespace

void bgrToPictureRow(const std::uint8_t* bgr, std::uint32_t* out, int width)
{
#if defined(__SSE2__)
    if (hasSsse3)
        return bgrToPictureSsse3(bgr, out, width);
#endif
    bgrToPictureScalar(bgr, out, width);
}

void pictureToBgrRow(const std::uint32_t* in, std::uint8_t* bgr, int width)
{
#if defined(__SSE2__)
    if (hasSsse3)
        return pictureToBgrSsse3(in, bgr, width);
#endif
    pictureToBgrScalar(in, bgr, width);
}

} // namespace form
