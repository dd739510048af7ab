// Simple Smoothing: the EPX rule at size 2, the Scale3x rule at size 3. Every output pixel
// copies the source pixel E or one of its neighbours (linear addressing, black guard rows
// above and below the frame). Runs on the scaling thread.
//
//   A B C
//   D E F
//   G H I
//
// Delta planes of width x height pixels in source order, the neighbours as they were when
// the pixel's block was last drawn: plane 0 (byte 0) F, plane 1 (byte w*h*2) B, plane 2
// (byte w*h*4) H. Every pixel whose B or H differs is redrawn and every changed F starts a
// countdown, so after each call the planes hold the current frame's neighbours.
// A countdown of 3 at every row's start redraws the first three pixels of each row (the left
// neighbour of a row's first pixel lies in the row above); a changed F sets it back to 3, so
// the pixel before a change, the changed pixel and the one after it are redrawn.
// Size 3 also reads the diagonals A, C, G and I, which are the B and H of the pixels beside
// E. So each pixel also looks one pixel ahead: a changed B or H of the next pixel sets the
// countdown to 3 as well, redrawing the pixel (C, I), the next one (B, H) and the one after
// (A, G). The pixel after the frame's last has its B and H kept in two slots after plane 2
// (bytes w*h*6 and w*h*6 + 2).
//
// Which pixels a call redraws follows from the stored planes alone: a changed F (at size 3
// also a changed B or H of the next pixel) redraws that pixel and the two after it, a changed
// B or H redraws the pixel, and the first three pixels of every row are redrawn. Every pixel
// left out has its three stored neighbours equal to the current ones, so storing all of them
// leaves the planes as storing the redrawn ones would. With SSE2, runs of eight pixels are
// tested and drawn together that way; the rest of a row (and the frame's last run at size 3,
// whose look-ahead reaches the slots after plane 2) takes the pixel-by-pixel walk.
#include <initializer_list>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "scalers/blit_internal.h"

namespace {

void block_epx(Pixel555 *o, uint32_t pitch, const Pixel555 *e, ptrdiff_t sp) {
    const Pixel555 B = e[-sp], D = e[-1], E = e[0], F = e[1], H = e[sp];
    const Pixel555 TL = (D == B && D != H && B != F) ? B : E;
    const Pixel555 TR = (B == F && B != D && F != H) ? F : E;
    const Pixel555 BL = (H == D && H != F && D != B) ? D : E;
    const Pixel555 BR = (F == H && F != B && H != D) ? H : E;
    store32(o, (uint32_t)TL | (uint32_t)TR << 16);
    store32(at_bytes<Pixel555>(o, pitch), (uint32_t)BL | (uint32_t)BR << 16);
}

void block_scale3x(Pixel555 *o, uint32_t pitch, const Pixel555 *e, ptrdiff_t sp) {
    const Pixel555 A = e[-sp - 1], B = e[-sp], C = e[-sp + 1];
    const Pixel555 D = e[-1], E = e[0], F = e[1];
    const Pixel555 G = e[sp - 1], H = e[sp], I = e[sp + 1];
    Pixel555 *o1 = at_bytes<Pixel555>(o, pitch), *o2 = at_bytes<Pixel555>(o1, pitch);
    if (B == H || D == F) {
        for (Pixel555 *row : {o, o1, o2})
            row[0] = row[1] = row[2] = E;
        return;
    }
    o[0] = D == B ? D : E;
    o[1] = ((D == B && E != C) || (B == F && E != A)) ? B : E;
    o[2] = B == F ? F : E;
    o1[0] = ((D == B && E != G) || (D == H && E != A)) ? D : E;
    o1[1] = E;
    o1[2] = ((B == F && E != I) || (H == F && E != C)) ? F : E;
    o2[0] = D == H ? D : E;
    o2[1] = ((D == H && E != I) || (H == F && E != G)) ? H : E;
    o2[2] = H == F ? F : E;
}

// The delta planes of one call. Entry i belongs to source pixel i in source order.
struct Planes {
    Pixel555 *F, *B, *H;
    Pixel555 *after; // B and H of the pixel after the frame
    size_t n;        // pixels in the frame
    Pixel555 &nextB(size_t i) const { return i + 1 < n ? B[i + 1] : after[0]; }
    Pixel555 &nextH(size_t i) const { return i + 1 < n ? H[i + 1] : after[1]; }
};

template <class T> inline T load_lanes(const Pixel555 *p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline bool none(uint64_t d) { return d == 0; }
inline bool none(Lanes2 d) { return (d[0] | d[1]) == 0; }

// Whether pixel i and the ones after it (as many as T holds) are all skipped.
template <int Size, class T>
inline bool unchanged(const Pixel555 *e, ptrdiff_t sp, const Planes &pl, size_t i) {
    const T diff = (load_lanes<T>(e + 1) ^ load_lanes<T>(pl.F + i)) |
                   (load_lanes<T>(e - sp) ^ load_lanes<T>(pl.B + i)) |
                   (load_lanes<T>(e + sp) ^ load_lanes<T>(pl.H + i));
    if constexpr (Size == 3) {
        const size_t last = i + sizeof(T) / 2 - 1, k = sizeof(T) / 2;
        if (e[k - sp] != pl.nextB(last) || e[k + sp] != pl.nextH(last)) return false;
    }
    return none(diff);
}

#if defined(__SSE2__)
inline __m128i eq(__m128i a, __m128i b) { return _mm_cmpeq_epi16(a, b); }
inline __m128i ne(__m128i a, __m128i b) {
    return _mm_xor_si128(_mm_cmpeq_epi16(a, b), _mm_set1_epi32(-1));
}
// a where m is set, else b.
inline __m128i pick(__m128i m, __m128i a, __m128i b) {
    return _mm_or_si128(_mm_and_si128(m, a), _mm_andnot_si128(m, b));
}

// The blocks of eight pixels from e on, written where bit 2k of `redraw` is set.
template <int Size>
inline void blocks8(Pixel555 *o, uint32_t pitch, const Pixel555 *e, ptrdiff_t sp, unsigned redraw);

template <>
inline void blocks8<2>(Pixel555 *o, uint32_t pitch, const Pixel555 *e, ptrdiff_t sp,
                       unsigned redraw) {
    const __m128i B = loadv(e - sp), D = loadv(e - 1), E = loadv(e), F = loadv(e + 1),
                  H = loadv(e + sp);
    const __m128i db = eq(D, B), dh = eq(D, H), bf = eq(B, F), fh = eq(F, H);
    const __m128i TL = pick(_mm_andnot_si128(_mm_or_si128(dh, bf), db), B, E);
    const __m128i TR = pick(_mm_andnot_si128(_mm_or_si128(db, fh), bf), F, E);
    const __m128i BL = pick(_mm_andnot_si128(_mm_or_si128(fh, db), dh), D, E);
    const __m128i BR = pick(_mm_andnot_si128(_mm_or_si128(bf, dh), fh), H, E);
    Pixel555 *o1 = at_bytes<Pixel555>(o, pitch);
    const __m128i r0[2] = {_mm_unpacklo_epi16(TL, TR), _mm_unpackhi_epi16(TL, TR)};
    const __m128i r1[2] = {_mm_unpacklo_epi16(BL, BR), _mm_unpackhi_epi16(BL, BR)};
    if (redraw == 0xffff) {
        storev(o, r0[0]);
        storev(o + 8, r0[1]);
        storev(o1, r1[0]);
        storev(o1 + 8, r1[1]);
        return;
    }
    uint32_t w0[8], w1[8];
    std::memcpy(w0, r0, 32);
    std::memcpy(w1, r1, 32);
    for (int k = 0; k < 8; ++k)
        if (redraw >> (2 * k) & 1) {
            store32(o + 2 * k, w0[k]);
            store32(o1 + 2 * k, w1[k]);
        }
}

template <>
inline void blocks8<3>(Pixel555 *o, uint32_t pitch, const Pixel555 *e, ptrdiff_t sp,
                       unsigned redraw) {
    const __m128i A = loadv(e - sp - 1), B = loadv(e - sp), C = loadv(e - sp + 1);
    const __m128i D = loadv(e - 1), E = loadv(e), F = loadv(e + 1);
    const __m128i G = loadv(e + sp - 1), H = loadv(e + sp), I = loadv(e + sp + 1);
    Pixel555 *o1 = at_bytes<Pixel555>(o, pitch), *o2 = at_bytes<Pixel555>(o1, pitch);
    // Lanes where the rule applies at all: B differs from H and D from F.
    const __m128i on = _mm_andnot_si128(_mm_or_si128(eq(B, H), eq(D, F)), _mm_set1_epi32(-1));
    Pixel555 *rows[3] = {o, o1, o2};
    Pixel555 v[9][8];
    if (_mm_movemask_epi8(on) == 0) {
        // Every block is E nine times.
        if (redraw == 0xffff) {
            store_tripled8(o, pitch, E);
            return;
        }
        for (auto &row : v)
            storev(row, E);
    } else {
        const __m128i db = _mm_and_si128(on, eq(D, B)), bf = _mm_and_si128(on, eq(B, F));
        const __m128i dh = _mm_and_si128(on, eq(D, H)), hf = _mm_and_si128(on, eq(H, F));
        const __m128i na = ne(E, A), nc = ne(E, C), ng = ne(E, G), ni = ne(E, I);
        auto either = [](__m128i a, __m128i x, __m128i b, __m128i y) {
            return _mm_or_si128(_mm_and_si128(a, x), _mm_and_si128(b, y));
        };
        storev(v[0], pick(db, D, E));
        storev(v[1], pick(either(db, nc, bf, na), B, E));
        storev(v[2], pick(bf, F, E));
        storev(v[3], pick(either(db, ng, dh, na), D, E));
        storev(v[4], E);
        storev(v[5], pick(either(bf, ni, hf, nc), F, E));
        storev(v[6], pick(dh, D, E));
        storev(v[7], pick(either(dh, ni, hf, ng), H, E));
        storev(v[8], pick(hf, F, E));
    }
    if (redraw == 0xffff) {
        // Each output row of the eight blocks as six words.
        for (int r = 0; r < 3; ++r) {
            const Pixel555 *a = v[3 * r], *b = v[3 * r + 1], *c = v[3 * r + 2];
            for (int h = 0; h < 8; h += 4) {
                Pixel555 *out = rows[r] + 3 * h;
                store64(out, pack4(a[h], b[h], c[h], a[h + 1]));
                store64(out + 4, pack4(b[h + 1], c[h + 1], a[h + 2], b[h + 2]));
                store64(out + 8, pack4(c[h + 2], a[h + 3], b[h + 3], c[h + 3]));
            }
        }
        return;
    }
    for (int k = 0; k < 8; ++k)
        if (redraw >> (2 * k) & 1)
            for (int r = 0; r < 3; ++r) {
                Pixel555 *out = rows[r] + 3 * k;
                out[0] = v[3 * r][k];
                out[1] = v[3 * r + 1][k];
                out[2] = v[3 * r + 2][k];
            }
}
#endif

template <int Size, void (*Block)(Pixel555 *, uint32_t, const Pixel555 *, ptrdiff_t)>
void smoothing(BLITTER_ARGS) {
    const ptrdiff_t sp = srcPitch / 2;
    const size_t n = (size_t)width * height;
    Pixel555 *base = (Pixel555 *)delta;
    const Planes pl = {base, base + n, base + 2 * n, base + 3 * n, n};
    for (int y = 0; y < height; ++y) {
        const Pixel555 *s = at_bytes<Pixel555>(src, (size_t)y * srcPitch);
        Pixel555 *o = at_bytes<Pixel555>(dst, (size_t)Size * y * dstPitch);
        int countdown = 3;
        int x = 0;
#if defined(__SSE2__)
        // Runs of eight; at size 3 the frame's last run is left to the walk below.
        const int end = (Size == 3 && y == height - 1) ? width - 1 : width;
        __m128i before = _mm_setzero_si128(); // the previous run's triggers
        for (; x + 8 <= end; x += 8) {
            const Pixel555 *e = s + x;
            const size_t i = (size_t)y * width + x;
            const __m128i F = loadv(e + 1), B = loadv(e - sp), H = loadv(e + sp);
            __m128i trig = ne(F, loadv(pl.F + i));
            if constexpr (Size == 3)
                trig = _mm_or_si128(trig, _mm_or_si128(ne(loadv(e + 1 - sp), loadv(pl.B + i + 1)),
                                                       ne(loadv(e + 1 + sp), loadv(pl.H + i + 1))));
            __m128i redraw = _mm_or_si128(ne(B, loadv(pl.B + i)), ne(H, loadv(pl.H + i)));
            redraw = _mm_or_si128(redraw, trig);
            redraw = _mm_or_si128(redraw, _mm_or_si128(_mm_slli_si128(trig, 2),
                                                       _mm_srli_si128(before, 14)));
            redraw = _mm_or_si128(redraw, _mm_or_si128(_mm_slli_si128(trig, 4),
                                                       _mm_srli_si128(before, 12)));
            if (x == 0) redraw = _mm_or_si128(redraw, _mm_setr_epi16(-1, -1, -1, 0, 0, 0, 0, 0));
            before = trig;
            const unsigned mask = (unsigned)_mm_movemask_epi8(redraw);
            if (mask == 0) continue;
            storev(pl.F + i, F);
            storev(pl.B + i, B);
            storev(pl.H + i, H);
            blocks8<Size>(o + Size * x, dstPitch, e, sp, mask);
        }
        if (x > 0) {
            // The countdown where the runs leave it: after a trigger at the run's last pixel
            // two more pixels are redrawn, after one at the pixel before it one more.
            const unsigned t = (unsigned)_mm_movemask_epi8(before);
            countdown = (t & 0x8000) ? 2 : (t & 0x2000) ? 1 : 0;
        }
#endif
        for (; x < width; ++x) {
            const Pixel555 *e = s + x;
            const size_t i = (size_t)y * width + x;
            // With the countdown spent, eight (or, near the row's end, four) pixels whose
            // stored neighbours all match are skipped with one comparison per plane.
            if (countdown <= 0 && x + 7 < width && unchanged<Size, Lanes2>(e, sp, pl, i)) {
                x += 7;
                continue;
            }
            if (countdown <= 0 && x + 3 < width && unchanged<Size, uint64_t>(e, sp, pl, i)) {
                x += 3;
                continue;
            }
            if (e[1] != pl.F[i]) countdown = 3;
            if constexpr (Size == 3)
                if (e[1 - sp] != pl.nextB(i) || e[1 + sp] != pl.nextH(i)) countdown = 3;
            if (countdown <= 0 && e[-sp] == pl.B[i] && e[sp] == pl.H[i]) continue;
            pl.F[i] = e[1];
            pl.B[i] = e[-sp];
            pl.H[i] = e[sp];
            if (Size == 3 && i + 1 == n) {
                pl.after[0] = e[1 - sp];
                pl.after[1] = e[1 + sp];
            }
            Block(o + Size * x, dstPitch, e, sp);
            --countdown;
        }
    }
}

} // namespace

void blit_simple_smoothing_2x(BLITTER_ARGS) {
    smoothing<2, block_epx>(src, srcPitch, delta, dst, dstPitch, width, height);
}
void blit_simple_smoothing_3x(BLITTER_ARGS) {
    smoothing<3, block_scale3x>(src, srcPitch, delta, dst, dstPitch, width, height);
}
