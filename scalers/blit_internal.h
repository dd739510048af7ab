// Inside the scaler library: the 105 scaler functions the table names, unaligned word
// access, and the shared pixel arithmetic applied to four pixels in a 64-bit word.
// Used by the family files and blitter.cpp only; everything here runs on the scaling thread.
#pragma once
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <type_traits>
#include <utility>

#include "scalers/blitter.h"

#define BLITTER_ARGS                                                                               \
    const Pixel555 *src, uint32_t srcPitch, void *delta, Pixel555 *dst, uint32_t dstPitch,         \
        int32_t width, int32_t height

// --- Plain, Horizontal, Vertical, Interleaved (blit_plain.cpp) ---
void blit_plain_1x(BLITTER_ARGS);
void blit_plain_2x(BLITTER_ARGS);
void blit_plain_3x(BLITTER_ARGS);
void blit_plain_4x(BLITTER_ARGS);
void blit_plain_5x(BLITTER_ARGS);
void blit_horizontal_1x(BLITTER_ARGS);
void blit_horizontal_2x(BLITTER_ARGS);
void blit_horizontal_3x(BLITTER_ARGS);
void blit_horizontal_4x(BLITTER_ARGS);
void blit_horizontal_5x(BLITTER_ARGS);
void blit_horizontal_25pct_1x(BLITTER_ARGS);
void blit_horizontal_25pct_2x(BLITTER_ARGS);
void blit_horizontal_25pct_3x(BLITTER_ARGS);
void blit_horizontal_25pct_4x(BLITTER_ARGS);
void blit_horizontal_25pct_5x(BLITTER_ARGS);
void blit_horizontal_50pct_1x(BLITTER_ARGS);
void blit_horizontal_50pct_2x(BLITTER_ARGS);
void blit_horizontal_50pct_3x(BLITTER_ARGS);
void blit_horizontal_50pct_4x(BLITTER_ARGS);
void blit_horizontal_50pct_5x(BLITTER_ARGS);
void blit_horizontal_75pct_1x(BLITTER_ARGS);
void blit_horizontal_75pct_2x(BLITTER_ARGS);
void blit_horizontal_75pct_3x(BLITTER_ARGS);
void blit_horizontal_75pct_4x(BLITTER_ARGS);
void blit_horizontal_75pct_5x(BLITTER_ARGS);
void blit_vertical_1x(BLITTER_ARGS);
void blit_vertical_2x(BLITTER_ARGS);
void blit_vertical_3x(BLITTER_ARGS);
void blit_vertical_4x(BLITTER_ARGS);
void blit_vertical_5x(BLITTER_ARGS);
void blit_vertical_25pct_1x(BLITTER_ARGS);
void blit_vertical_25pct_2x(BLITTER_ARGS);
void blit_vertical_25pct_3x(BLITTER_ARGS);
void blit_vertical_25pct_4x(BLITTER_ARGS);
void blit_vertical_25pct_5x(BLITTER_ARGS);
void blit_vertical_50pct_1x(BLITTER_ARGS);
void blit_vertical_50pct_2x(BLITTER_ARGS);
void blit_vertical_50pct_3x(BLITTER_ARGS);
void blit_vertical_50pct_4x(BLITTER_ARGS);
void blit_vertical_50pct_5x(BLITTER_ARGS);
void blit_vertical_75pct_1x(BLITTER_ARGS);
void blit_vertical_75pct_2x(BLITTER_ARGS);
void blit_vertical_75pct_3x(BLITTER_ARGS);
void blit_vertical_75pct_4x(BLITTER_ARGS);
void blit_vertical_75pct_5x(BLITTER_ARGS);
void blit_interleaved_1x(BLITTER_ARGS);
void blit_interleaved_2x(BLITTER_ARGS);
void blit_interleaved_3x(BLITTER_ARGS);
void blit_interleaved_4x(BLITTER_ARGS);
void blit_interleaved_5x(BLITTER_ARGS);

// --- Interpolated (blit_interpolated.cpp) ---
void blit_interpolated_1x(BLITTER_ARGS);
void blit_interpolated_2x(BLITTER_ARGS);
void blit_interpolated_3x(BLITTER_ARGS);
void blit_interpolated_4x(BLITTER_ARGS);
void blit_interpolated_5x(BLITTER_ARGS);
void blit_interpolated_25pct_1x(BLITTER_ARGS);
void blit_interpolated_25pct_2x(BLITTER_ARGS);
void blit_interpolated_25pct_3x(BLITTER_ARGS);
void blit_interpolated_25pct_4x(BLITTER_ARGS);
void blit_interpolated_25pct_5x(BLITTER_ARGS);
void blit_interpolated_50pct_1x(BLITTER_ARGS);
void blit_interpolated_50pct_2x(BLITTER_ARGS);
void blit_interpolated_50pct_3x(BLITTER_ARGS);
void blit_interpolated_50pct_4x(BLITTER_ARGS);
void blit_interpolated_50pct_5x(BLITTER_ARGS);
void blit_interpolated_75pct_1x(BLITTER_ARGS);
void blit_interpolated_75pct_2x(BLITTER_ARGS);
void blit_interpolated_75pct_3x(BLITTER_ARGS);
void blit_interpolated_75pct_4x(BLITTER_ARGS);
void blit_interpolated_75pct_5x(BLITTER_ARGS);

// --- Blur (blit_blur.cpp) ---
void blit_blur_1x(BLITTER_ARGS);
void blit_blur_2x(BLITTER_ARGS);
void blit_blur_3x(BLITTER_ARGS);
void blit_blur_4x(BLITTER_ARGS);

// --- RGB Mode (blit_rgb.cpp) ---
void blit_rgb_mode_2x(BLITTER_ARGS);
void blit_rgb_mode_3x(BLITTER_ARGS);
void blit_rgb_mode_4x(BLITTER_ARGS);
void blit_rgb_mode_5x(BLITTER_ARGS);

// --- Arcade (blit_arcade.cpp) ---
void blit_arcade_2x(BLITTER_ARGS);
void blit_arcade_3x(BLITTER_ARGS);
void blit_arcade_4x(BLITTER_ARGS);
void blit_arcade_5x(BLITTER_ARGS);
void blit_arcade_25pct_2x(BLITTER_ARGS);
void blit_arcade_25pct_3x(BLITTER_ARGS);
void blit_arcade_25pct_4x(BLITTER_ARGS);
void blit_arcade_25pct_5x(BLITTER_ARGS);
void blit_arcade_50pct_2x(BLITTER_ARGS);
void blit_arcade_50pct_3x(BLITTER_ARGS);
void blit_arcade_50pct_4x(BLITTER_ARGS);
void blit_arcade_50pct_5x(BLITTER_ARGS);
void blit_arcade_75pct_2x(BLITTER_ARGS);
void blit_arcade_75pct_3x(BLITTER_ARGS);
void blit_arcade_75pct_4x(BLITTER_ARGS);
void blit_arcade_75pct_5x(BLITTER_ARGS);

// --- 2xSaI, Super 2xSaI, Super Eagle (blit_sai.cpp) ---
void blit_2xsai_2x(BLITTER_ARGS);
void blit_2xsai_4x(BLITTER_ARGS);
void blit_super_2xsai_2x(BLITTER_ARGS);
void blit_super_2xsai_4x(BLITTER_ARGS);
void blit_super_eagle_2x(BLITTER_ARGS);
void blit_super_eagle_4x(BLITTER_ARGS);

// --- Simple Smoothing (blit_smoothing.cpp) ---
void blit_simple_smoothing_2x(BLITTER_ARGS);
void blit_simple_smoothing_3x(BLITTER_ARGS);

// The walks hand every unit to a small lambda; inlined, its work folds into the loop.
#define BLIT_ALWAYS_INLINE __attribute__((always_inline))

// f(std::integral_constant<int, I>) for I = 0 to N - 1, laid out one after the other.
template <int N, class F> BLIT_ALWAYS_INLINE inline void unrolled(F f) {
    [&]<int... I>(std::integer_sequence<int, I...>) BLIT_ALWAYS_INLINE {
        (f(std::integral_constant<int, I>{}), ...);
    }(std::make_integer_sequence<int, N>{});
}

// --- Word access and four-pixel arithmetic ---
// Pixel x of a 64-bit word sits in bits 16x to 16x + 15 (host order, little-endian).

inline uint64_t load64(const void *p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}
inline uint32_t load32(const void *p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void store64(void *p, uint64_t v) { std::memcpy(p, &v, 8); }
// Eight pixels as two 64-bit lanes.
typedef uint64_t Lanes2 __attribute__((vector_size(16)));
inline Lanes2 load128(const void *p) {
    Lanes2 v;
    std::memcpy(&v, p, 16);
    return v;
}
inline void store32(void *p, uint32_t v) { std::memcpy(p, &v, 4); }

inline Pixel555 lane(uint64_t w, int i) { return (Pixel555)(w >> (16 * i)); }
inline uint64_t pack4(Pixel555 a, Pixel555 b, Pixel555 c, Pixel555 d) {
    return (uint64_t)a | (uint64_t)b << 16 | (uint64_t)c << 32 | (uint64_t)d << 48;
}

// The byte at `offset` from a buffer, as a typed pointer.
template <class T> inline T *at_bytes(void *base, size_t offset) {
    return (T *)((uint8_t *)base + offset);
}

#if defined(__SSE2__)
inline __m128i loadv(const Pixel555 *p) { return _mm_loadu_si128((const __m128i *)p); }
inline void storev(Pixel555 *p, __m128i v) { _mm_storeu_si128((__m128i *)p, v); }

// Eight pixels, each as a 3 x 3 block: 24 pixels on each of the three rows from o, pitch
// bytes apart, written as whole words.
inline void store_tripled8(Pixel555 *o, size_t pitch, __m128i pixels) {
    Pixel555 p[8];
    storev(p, pixels);
    for (int h = 0; h < 8; h += 4) {
        const uint64_t w0 = pack4(p[h], p[h], p[h], p[h + 1]);
        const uint64_t w1 = pack4(p[h + 1], p[h + 1], p[h + 2], p[h + 2]);
        const uint64_t w2 = pack4(p[h + 2], p[h + 3], p[h + 3], p[h + 3]);
        for (int r = 0; r < 3; ++r) {
            Pixel555 *row = at_bytes<Pixel555>(o, (size_t)r * pitch) + 3 * h;
            store64(row, w0);
            store64(row + 4, w1);
            store64(row + 8, w2);
        }
    }
}
#endif
template <class T> inline const T *at_bytes(const void *base, size_t offset) {
    return (const T *)((const uint8_t *)base + offset);
}

constexpr uint64_t MASK4_HALF = 0x3def3def3def3defull;
constexpr uint64_t MASK4_QUARTER = 0x1ce71ce71ce71ce7ull;
constexpr uint64_t MASK4_LOW1 = 0x0421042104210421ull;

inline uint64_t word_half(uint64_t x) { return (x >> 1) & MASK4_HALF; }
inline uint64_t word_quarter(uint64_t x) { return (x >> 2) & MASK4_QUARTER; }
template <int Level> inline uint64_t word_dim(uint64_t x) {
    if constexpr (Level == 25)
        return word_quarter(x);
    else if constexpr (Level == 50)
        return word_half(x);
    else if constexpr (Level == 75)
        return word_half(x) + word_quarter(x);
    else
        return 0;
}
template <int Level> inline Pixel555 dim(Pixel555 x) { return pixel_dim(x, Level); }
// pixel_average in every lane; equal lanes come out unchanged by the arithmetic itself.
inline uint64_t word_average(uint64_t a, uint64_t b) {
    return word_half(a) + word_half(b) + (a & b & MASK4_LOW1);
}

// One row in stream order, each pixel averaged with the one before it (`carry` before the
// first, the row's last afterwards) and, when `dimmed` is set, dimmed to `Level`. Pixels
// after the last whole group of four are not drawn.
template <int Level>
inline void average_stream_row(const Pixel555 *s, Pixel555 *o, int width, uint64_t &carry,
                               bool dimmed) {
    int x = 0;
#if defined(__SSE2__)
    // Eight at a time, lane by lane as word_average and word_dim compute.
    if (x + 7 < width) {
        const __m128i half = _mm_set1_epi16(0x3def), quarter = _mm_set1_epi16(0x1ce7),
                      low = _mm_set1_epi16(0x0421);
        __m128i before = _mm_cvtsi32_si128((int)carry);
        before = _mm_slli_si128(before, 14);
        for (; x + 7 < width; x += 8) {
            const __m128i cur = _mm_loadu_si128((const __m128i *)(s + x));
            const __m128i prev = _mm_or_si128(_mm_slli_si128(cur, 2), _mm_srli_si128(before, 14));
            __m128i avg = _mm_add_epi16(
                _mm_add_epi16(_mm_and_si128(_mm_srli_epi16(prev, 1), half),
                              _mm_and_si128(_mm_srli_epi16(cur, 1), half)),
                _mm_and_si128(_mm_and_si128(prev, cur), low));
            if (dimmed) {
                const __m128i h = _mm_and_si128(_mm_srli_epi16(avg, 1), half);
                const __m128i q = _mm_and_si128(_mm_srli_epi16(avg, 2), quarter);
                avg = Level == 25   ? q
                      : Level == 50 ? h
                      : Level == 75 ? _mm_add_epi16(h, q)
                                    : _mm_setzero_si128();
            }
            _mm_storeu_si128((__m128i *)(o + x), avg);
            before = cur;
        }
        carry = (uint16_t)_mm_extract_epi16(before, 7);
    }
#endif
    for (; x + 3 < width; x += 4) {
        const uint64_t cur = load64(s + x);
        const uint64_t avg = word_average((cur << 16) | carry, cur);
        store64(o + x, dimmed ? word_dim<Level>(avg) : avg);
        carry = cur >> 48;
    }
}
