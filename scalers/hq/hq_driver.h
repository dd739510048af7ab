// The pixel driver shared by HQ2X, HQ3X and HQ4X, and the case handlers generated from a
// scaler's rule table. Included by hq2x.cpp, hq3x.cpp and hq4x.cpp only; runs on the scaling
// thread, allocates nothing and keeps no state beyond the delta buffer and the output.
//
// The driver walks the frame row by row. For each pixel it compares the source with the delta
// buffer one column ahead in the rows of the neighbourhood; a difference draws that pixel and
// the next two (the redraw countdown), and every row draws its first three pixels. A drawn
// pixel gets its clamped 3x3 neighbourhood and its neighbour pattern, and the pattern's
// handler writes the N x N block.
#pragma once
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include "scalers/hq/hq.h"
#include "scalers/hq/hq_blend.h"
#include "scalers/hq/hq_rules.h"
#include "scalers/hq/hq_yuv.h"

// A case handler is given the neighbourhood as three words, the rows above, at and below w5,
// each holding the row's three pixels in bits 0-15, 16-31 and 32-47 (w1 w2 w3, w4 w5 w6,
// w7 w8 w9), and the outcomes of the four edge pair tests (bit HQPair set when the pair
// differs). Everything travels in registers.
typedef void (*HQCaseFunc)(uint64_t up, uint64_t mid, uint64_t down, unsigned pairs, Pixel555 *out,
                           ptrdiff_t pitch);

HQ_INLINE Pixel555 hq_lane(uint64_t row, int i) { return Pixel555(row >> (16 * i)); }

template <int N, HQBlend B> HQ_INLINE void hq_store_blend(const Pixel555 *w, Pixel555 *o) {
    if constexpr (B.kind == kHQCopy)
        *o = w[5];
    else if constexpr (B.kind == kHQ11)
        *o = hq_mix_1_1(w[B.a], w[B.b]);
    else if constexpr (B.kind == kHQ31)
        *o = hq_mix_3_1(w[B.a], w[B.b]);
    else if constexpr (B.kind == kHQ211) {
        // HQ4X stores it through its routine, the others compute it in place.
        if constexpr (N == 4)
            hq_blend_2_1_1(o, w[B.a], w[B.b], w[B.c]);
        else
            *o = hq_mix_2_1_1(w[B.a], w[B.b], w[B.c]);
    } else if constexpr (B.kind == kHQ71)
        hq_blend_7_1(o, w[B.a], w[B.b]);
    else if constexpr (B.kind == kHQ53)
        hq_blend_5_3(o, w[B.a], w[B.b]);
    else if constexpr (B.kind == kHQ521)
        hq_blend_5_2_1(o, w[B.a], w[B.b], w[B.c]);
    else if constexpr (B.kind == kHQ611)
        hq_blend_6_1_1(o, w[B.a], w[B.b], w[B.c]);
    else if constexpr (B.kind == kHQ233)
        *o = hq_mix_2_3_3(w[B.a], w[B.b], w[B.c]);
    else if constexpr (B.kind == kHQ1411)
        *o = hq_mix_14_1_1(w[B.a], w[B.b], w[B.c]);
    else if constexpr (B.kind == kHQ277)
        *o = hq_mix_2_7_7(w[B.a], w[B.b], w[B.c]);
}

// A rule with a condition: the pair test chooses which blend is computed.
template <int N, HQRule R>
HQ_INLINE void hq_store(const Pixel555 *w, const bool *differs, Pixel555 *o) {
    if constexpr (R.pair == kHQNoPair) {
        hq_store_blend<N, R.alike>(w, o);
    } else {
        if (differs[R.pair])
            hq_store_blend<N, R.differ>(w, o);
        else
            hq_store_blend<N, R.alike>(w, o);
    }
}

// One pattern's handler: the N x N stores of its rules. The neighbourhood is unpacked into a
// local array that the stores into the block cannot alias, so values and channel spreads
// shared by several rules are computed once.
template <int N, const HQTable<N> &T, int P>
void hq_case(uint64_t up, uint64_t mid, uint64_t down, unsigned pairs, Pixel555 *out,
             ptrdiff_t pitch) {
    const bool differs[4] = {bool(pairs & 1), bool(pairs & 2), bool(pairs & 4), bool(pairs & 8)};
    const Pixel555 w[10] = {0,
                            hq_lane(up, 0),
                            hq_lane(up, 1),
                            hq_lane(up, 2),
                            hq_lane(mid, 0),
                            hq_lane(mid, 1),
                            hq_lane(mid, 2),
                            hq_lane(down, 0),
                            hq_lane(down, 1),
                            hq_lane(down, 2)};
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (hq_store<N, T[P][I]>(w, differs, out + ptrdiff_t(I / N) * pitch + ptrdiff_t(I % N)), ...);
    }
    (std::make_index_sequence<N * N>{});
}

// The neighbour pattern of w5 and the four edge pair tests, from the table entries of w1 to
// w9. A neighbour equal to w5 has w5's entry and so tests alike.
#if defined(__SSE2__)
// Four tests at once: the per-byte absolute differences of Y, U and V, less the thresholds
// with saturation, leave a non-zero lane exactly where a pair differs.
HQ_INLINE unsigned hq_differ4(__m128i a, __m128i b) {
    const __m128i limits = _mm_set1_epi32(0x00300706);
    __m128i d = _mm_or_si128(_mm_subs_epu8(a, b), _mm_subs_epu8(b, a));
    __m128i alike = _mm_cmpeq_epi32(_mm_subs_epu8(d, limits), _mm_setzero_si128());
    return ~unsigned(_mm_movemask_ps(_mm_castsi128_ps(alike))) & 15;
}
HQ_INLINE unsigned hq_classify(const Pixel555 *w, unsigned &pairs) {
    const uint32_t *t = gHQYUVTable;
    __m128i e1234 = _mm_setr_epi32(int(t[w[1]]), int(t[w[2]]), int(t[w[3]]), int(t[w[4]]));
    __m128i e6789 = _mm_setr_epi32(int(t[w[6]]), int(t[w[7]]), int(t[w[8]]), int(t[w[9]]));
    __m128i centre = _mm_set1_epi32(int(t[w[5]]));
    // The pairs (e2, e4), (e2, e6), (e4, e8), (e6, e8), lane by lane.
    __m128 lo = _mm_castsi128_ps(e1234), hi = _mm_castsi128_ps(e6789);
    __m128 q = _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 3, 3)); // e4 e4 e6 e8
    __m128i first = _mm_castps_si128(_mm_shuffle_ps(lo, q, _MM_SHUFFLE(2, 0, 1, 1)));
    __m128i second = _mm_castps_si128(_mm_shuffle_ps(q, q, _MM_SHUFFLE(3, 3, 2, 0)));
    pairs = hq_differ4(first, second);
    return hq_differ4(e1234, centre) | hq_differ4(e6789, centre) << 4;
}
#else
HQ_INLINE unsigned hq_classify(const Pixel555 *w, unsigned &pairs) {
    uint32_t e[10];
    for (int k = 1; k <= 9; k++)
        e[k] = gHQYUVTable[w[k]];
    pairs = unsigned(hq_yuv_differ(e[2], e[4])) | unsigned(hq_yuv_differ(e[2], e[6])) << 1 |
            unsigned(hq_yuv_differ(e[4], e[8])) << 2 | unsigned(hq_yuv_differ(e[6], e[8])) << 3;
    static constexpr int order[8] = {1, 2, 3, 4, 6, 7, 8, 9};
    unsigned p = 0;
    for (int i = 0; i < 8; i++)
        p |= unsigned(hq_yuv_differ(e[5], e[order[i]])) << i;
    return p;
}
#endif

// For every pattern, the first pattern with the same rules in every pixel: patterns that share
// their rules share one handler, which keeps the code of a table small enough to stay cached.
// Each pattern's rules are first folded into one key, so that the search over earlier patterns
// compares keys and only a matching key compares the rules themselves: the whole search stays
// well inside every compiler's default budget for constant evaluation.
template <int N> constexpr std::array<uint8_t, 256> hq_first_alike(const HQTable<N> &t) {
    auto same_blend = [](const HQBlend &a, const HQBlend &b) {
        return a.kind == b.kind && a.a == b.a && a.b == b.b && a.c == b.c;
    };
    auto blend_key = [](const HQBlend &b) {
        return uint64_t(b.kind) << 24 | uint64_t(b.a) << 16 | uint64_t(b.b) << 8 | uint64_t(b.c);
    };
    std::array<uint64_t, 256> key{};
    for (int p = 0; p < 256; p++) {
        uint64_t k = 1469598103934665603ull;
        for (int i = 0; i < N * N; i++) {
            const HQRule &r = t[p][i];
            k = (k ^ (uint64_t(r.pair) << 56 | blend_key(r.differ) << 28 | blend_key(r.alike))) *
                1099511628211ull;
        }
        key[p] = k;
    }
    std::array<uint8_t, 256> first{};
    for (int p = 0; p < 256; p++) {
        first[p] = uint8_t(p);
        for (int q = 0; q < p; q++) {
            if (key[q] != key[p]) continue;
            bool same = true;
            for (int i = 0; i < N * N && same; i++)
                same = t[p][i].pair == t[q][i].pair && same_blend(t[p][i].differ, t[q][i].differ) &&
                       same_blend(t[p][i].alike, t[q][i].alike);
            if (same) {
                first[p] = uint8_t(q);
                break;
            }
        }
    }
    return first;
}

template <int N, const HQTable<N> &T, std::size_t... P>
constexpr std::array<HQCaseFunc, 256> hq_make_cases(std::index_sequence<P...>) {
    constexpr std::array<uint8_t, 256> first = hq_first_alike<N>(T);
    return {&hq_case<N, T, int(first[P])>...};
}

// The 256-way dispatch of a scaler's table.
template <int N, const HQTable<N> &T>
inline constexpr std::array<HQCaseFunc, 256>
    kHQCases = hq_make_cases<N, T>(std::make_index_sequence<256>{});

enum HQRowKind { kHQFirstRow, kHQMiddleRow, kHQLastRow };

HQ_INLINE uint64_t hq_load4(const Pixel555 *p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Fills an N x N block with one colour, a row at a time.
template <int N> HQ_INLINE void hq_fill(Pixel555 *o, ptrdiff_t pitch, Pixel555 v) {
    const uint64_t four = uint64_t(v) * 0x0001000100010001ull;
    for (int r = 0; r < N; r++, o += pitch) {
        if constexpr (N == 4) {
            std::memcpy(o, &four, 8);
        } else {
            std::memcpy(o, &four, 4);
            if constexpr (N == 3) o[2] = v;
        }
    }
}

// Draws one pixel's block from its neighbourhood: columns xl, x and xr (clamped) of the rows
// up, cur and dn. Away from the row's ends (Interior) the three columns are adjacent and each
// row's pixels come in one 64-bit load, which reads one pixel further right: at most the slot
// after the frame.
template <int N, bool Interior>
HQ_INLINE void hq_pixel(const Pixel555 *up, const Pixel555 *cur, const Pixel555 *dn, int32_t x,
                        int32_t xl, int32_t xr, Pixel555 *o, ptrdiff_t pitch,
                        const HQCaseFunc *cases) {
    constexpr uint64_t three = 0x0000FFFFFFFFFFFFull;
    uint64_t u, m, d;
    if constexpr (Interior && std::endian::native == std::endian::little) {
        u = hq_load4(up + xl) & three;
        m = hq_load4(cur + xl) & three;
        d = hq_load4(dn + xl) & three;
    } else {
        auto row = [&](const Pixel555 *r) {
            return uint64_t(r[xl]) | uint64_t(r[x]) << 16 | uint64_t(r[xr]) << 32;
        };
        u = row(up), m = row(cur), d = row(dn);
    }
    const Pixel555 w5 = hq_lane(m, 1);
    // A flat neighbourhood yields w5 in every pixel of every table; bit 15 set takes the
    // table's own path, whose blends clear it.
    const uint64_t c = uint64_t(w5) * 0x000100010001ull;
    if ((((u ^ c) | (m ^ c) | (d ^ c)) | (w5 & 0x8000u)) == 0) {
        hq_fill<N>(o, pitch, w5);
        return;
    }
    // Every test is made without a branch: in busy areas the outcomes are unpredictable.
    const Pixel555 w[10] = {0,  hq_lane(u, 0), hq_lane(u, 1), hq_lane(u, 2), hq_lane(m, 0),
                            w5, hq_lane(m, 2), hq_lane(d, 0), hq_lane(d, 1), hq_lane(d, 2)};
    unsigned pairs;
    unsigned p = hq_classify(w, pairs);
    cases[p](u, m, d, pairs, o, pitch);
}

// One source row. up, cur and dn are the rows above, at and below (clamped); du, dc and dd the
// same rows of the delta buffer.
template <int N, HQRowKind K>
inline void hq_row(const Pixel555 *up, const Pixel555 *cur, const Pixel555 *dn, Pixel555 *du,
                   Pixel555 *dc, Pixel555 *dd, Pixel555 *out, ptrdiff_t pitch, int32_t width,
                   const HQCaseFunc *cases) {
    int countdown = 3;
    int32_t x = 0;
    while (x < width) {
        if (countdown <= 0) {
            // Skipped pixels do nothing: step over runs of four whose look-ahead positions
            // all compare equal.
            while (x + 4 <= width) {
                int32_t la = x + 1;
                uint64_t diff;
                if constexpr (K == kHQFirstRow)
                    diff = (hq_load4(cur + la) ^ hq_load4(dc + la)) |
                           (hq_load4(dn + la) ^ hq_load4(dd + la));
                else if constexpr (K == kHQMiddleRow)
                    diff = (hq_load4(up + la) ^ hq_load4(du + la)) |
                           (hq_load4(cur + la) ^ hq_load4(dc + la)) |
                           (hq_load4(dn + la) ^ hq_load4(dd + la));
                else
                    diff = (hq_load4(up + la) ^ hq_load4(du + la)) |
                           (hq_load4(cur + la) ^ hq_load4(dc + la));
                if (diff) break;
                x += 4;
            }
            if (x >= width) break;
        }

        // The delta test at the look-ahead position.
        int32_t la = x + 1;
        if constexpr (K == kHQFirstRow) {
            if (cur[la] != dc[la] || dn[la] != dd[la]) countdown = 3;
        } else if constexpr (K == kHQMiddleRow) {
            if (up[la] != du[la] || cur[la] != dc[la] || dn[la] != dd[la]) {
                du[la] = up[la];
                countdown = 3;
            }
        } else {
            if (up[la] != du[la] || cur[la] != dc[la]) {
                du[la] = up[la];
                dc[la] = cur[la];
                countdown = 3;
            }
        }
        if (countdown <= 0) {
            x++;
            continue;
        }
        countdown--;

        Pixel555 *o = out + ptrdiff_t(x) * N;
        if (x > 0 && x + 1 < width)
            hq_pixel<N, true>(up, cur, dn, x, x - 1, x + 1, o, pitch, cases);
        else
            hq_pixel<N, false>(up, cur, dn, x, x > 0 ? x - 1 : 0, x + 1 < width ? x + 1 : x, o,
                               pitch, cases);
        x++;
    }
}

// The whole frame. Source and delta rows are srcPitch bytes apart; with srcPitch = 2 * width
// the look-ahead of a row's last pixel is the next row's first, and that of the frame's last
// pixel the slot just past the frame.
template <int N>
inline void hq_draw(const Pixel555 *src, uint32_t srcPitch, void *delta, Pixel555 *dst,
                    uint32_t dstPitch, int32_t width, int32_t height, const HQCaseFunc *cases) {
    if (height <= 0 || width <= 0) return;
    const ptrdiff_t stride = ptrdiff_t(srcPitch / 2);
    const ptrdiff_t pitch = ptrdiff_t(dstPitch / 2);
    Pixel555 *dbuf = static_cast<Pixel555 *>(delta);
    for (int32_t y = 0; y < height; y++) {
        ptrdiff_t yu = y > 0 ? y - 1 : 0;
        ptrdiff_t yd = y + 1 < height ? y + 1 : y;
        const Pixel555 *up = src + yu * stride, *cur = src + y * stride, *dn = src + yd * stride;
        Pixel555 *du = dbuf + yu * stride, *dc = dbuf + y * stride, *dd = dbuf + yd * stride;
        Pixel555 *out = dst + ptrdiff_t(y) * N * pitch;
        if (y == height - 1)
            hq_row<N, kHQLastRow>(up, cur, dn, du, dc, dd, out, pitch, width, cases);
        else if (y == 0)
            hq_row<N, kHQFirstRow>(up, cur, dn, du, dc, dd, out, pitch, width, cases);
        else
            hq_row<N, kHQMiddleRow>(up, cur, dn, du, dc, dd, out, pitch, width, cases);
    }
}
