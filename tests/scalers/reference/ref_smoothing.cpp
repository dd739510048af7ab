// Test-only reference: the straightforward form of the library's blit_smoothing.cpp, inside
// namespace ref. The library's fast paths must match it pixel for pixel and byte for byte in
// the delta buffer (golden_test.cpp).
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
#include <initializer_list>

#include "scalers/blit_internal.h"
#include "ref.h"

namespace ref {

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
        for (int x = 0; x < width; ++x) {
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

} // namespace ref
