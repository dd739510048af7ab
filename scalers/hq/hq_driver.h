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
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include "scalers/hq/hq.h"
#include "scalers/hq/hq_blend.h"
#include "scalers/hq/hq_rules.h"
#include "scalers/hq/hq_yuv.h"

// What a case handler is given: w1 to w9 (index 0 unused) and the table entries of the four
// edge neighbours.
struct HQNeighbourhood {
    Pixel555 w[10];
    uint32_t e2, e4, e6, e8;
};

typedef void (*HQCaseFunc)(const HQNeighbourhood &n, Pixel555 *out, ptrdiff_t pitch);

template <HQBlend B> inline void hq_store_blend(const Pixel555 *w, Pixel555 *o) {
    if constexpr (B.kind == kHQCopy) *o = w[5];
    else if constexpr (B.kind == kHQ11) *o = hq_mix_1_1(w[B.a], w[B.b]);
    else if constexpr (B.kind == kHQ31) *o = hq_mix_3_1(w[B.a], w[B.b]);
    else if constexpr (B.kind == kHQ211) hq_blend_2_1_1(o, w[B.a], w[B.b], w[B.c]);
    else if constexpr (B.kind == kHQ71) hq_blend_7_1(o, w[B.a], w[B.b]);
    else if constexpr (B.kind == kHQ53) hq_blend_5_3(o, w[B.a], w[B.b]);
    else if constexpr (B.kind == kHQ521) hq_blend_5_2_1(o, w[B.a], w[B.b], w[B.c]);
    else if constexpr (B.kind == kHQ611) hq_blend_6_1_1(o, w[B.a], w[B.b], w[B.c]);
    else if constexpr (B.kind == kHQ233) *o = hq_mix_2_3_3(w[B.a], w[B.b], w[B.c]);
    else if constexpr (B.kind == kHQ1411) *o = hq_mix_14_1_1(w[B.a], w[B.b], w[B.c]);
    else if constexpr (B.kind == kHQ277) *o = hq_mix_2_7_7(w[B.a], w[B.b], w[B.c]);
}

template <HQRule R> inline void hq_store(const Pixel555 *w, const bool *differs, Pixel555 *o) {
    if constexpr (R.pair == kHQNoPair) {
        hq_store_blend<R.alike>(w, o);
    } else {
        if (differs[R.pair]) hq_store_blend<R.differ>(w, o);
        else hq_store_blend<R.alike>(w, o);
    }
}

// One pattern's handler: the pair tests its rules need, each once, then the N x N stores.
template <int N, const HQTable<N> &T, int P>
void hq_case(const HQNeighbourhood &n, Pixel555 *out, ptrdiff_t pitch) {
    constexpr unsigned used = hq_pairs_used(T[P]);
    bool differs[4] = {};
    if constexpr (used & (1u << kHQPair24)) differs[kHQPair24] = hq_yuv_differ(n.e2, n.e4);
    if constexpr (used & (1u << kHQPair26)) differs[kHQPair26] = hq_yuv_differ(n.e2, n.e6);
    if constexpr (used & (1u << kHQPair48)) differs[kHQPair48] = hq_yuv_differ(n.e4, n.e8);
    if constexpr (used & (1u << kHQPair68)) differs[kHQPair68] = hq_yuv_differ(n.e6, n.e8);
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (hq_store<T[P][I]>(n.w, differs, out + ptrdiff_t(I / N) * pitch + ptrdiff_t(I % N)), ...);
    }(std::make_index_sequence<N * N>{});
}

template <int N, const HQTable<N> &T, std::size_t... P>
constexpr std::array<HQCaseFunc, 256> hq_make_cases(std::index_sequence<P...>) {
    return {&hq_case<N, T, int(P)>...};
}

// The 256-way dispatch of a scaler's table.
template <int N, const HQTable<N> &T>
inline constexpr std::array<HQCaseFunc, 256> kHQCases =
    hq_make_cases<N, T>(std::make_index_sequence<256>{});

enum HQRowKind { kHQFirstRow, kHQMiddleRow, kHQLastRow };

inline uint64_t hq_load4(const Pixel555 *p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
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

        int32_t xl = x > 0 ? x - 1 : 0;
        int32_t xr = x + 1 < width ? x + 1 : x;
        HQNeighbourhood n;
        Pixel555 w5 = cur[x];
        n.w[1] = up[xl];
        n.w[2] = up[x];
        n.w[3] = up[xr];
        n.w[4] = cur[xl];
        n.w[5] = w5;
        n.w[6] = cur[xr];
        n.w[7] = dn[xl];
        n.w[8] = dn[x];
        n.w[9] = dn[xr];
        Pixel555 *o = out + ptrdiff_t(x) * N;

        // A flat neighbourhood yields w5 in every pixel of every table; bit 15 set takes the
        // table's own path, whose blends clear it.
        unsigned spread = (n.w[1] ^ w5) | (n.w[2] ^ w5) | (n.w[3] ^ w5) | (n.w[4] ^ w5) |
                          (n.w[6] ^ w5) | (n.w[7] ^ w5) | (n.w[8] ^ w5) | (n.w[9] ^ w5) |
                          (w5 & 0x8000u);
        if (spread == 0) {
            for (int r = 0; r < N; r++)
                for (int c = 0; c < N; c++) o[r * pitch + c] = w5;
            x++;
            continue;
        }

        // The neighbour pattern; a neighbour equal to w5 is alike without a table read.
        uint32_t e5 = gHQYUVTable[w5];
        unsigned p = 0;
        if (n.w[1] != w5 && hq_yuv_differ(e5, gHQYUVTable[n.w[1]])) p |= 1;
        n.e2 = e5;
        if (n.w[2] != w5) {
            n.e2 = gHQYUVTable[n.w[2]];
            if (hq_yuv_differ(e5, n.e2)) p |= 2;
        }
        if (n.w[3] != w5 && hq_yuv_differ(e5, gHQYUVTable[n.w[3]])) p |= 4;
        n.e4 = e5;
        if (n.w[4] != w5) {
            n.e4 = gHQYUVTable[n.w[4]];
            if (hq_yuv_differ(e5, n.e4)) p |= 8;
        }
        n.e6 = e5;
        if (n.w[6] != w5) {
            n.e6 = gHQYUVTable[n.w[6]];
            if (hq_yuv_differ(e5, n.e6)) p |= 16;
        }
        if (n.w[7] != w5 && hq_yuv_differ(e5, gHQYUVTable[n.w[7]])) p |= 32;
        n.e8 = e5;
        if (n.w[8] != w5) {
            n.e8 = gHQYUVTable[n.w[8]];
            if (hq_yuv_differ(e5, n.e8)) p |= 64;
        }
        if (n.w[9] != w5 && hq_yuv_differ(e5, gHQYUVTable[n.w[9]])) p |= 128;

        cases[p](n, o, pitch);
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
