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
// (byte w*h*4) H; at size 3 also planes 3 to 6 (bytes w*h*6 to w*h*12) A, C, G and I, so that
// a change of any input of the Scale3x rule redraws the block.
// A countdown of 3 at every row's start redraws the first three pixels of each row (the left
// neighbour of a row's first pixel lies in the row above); a changed F sets it back to 3, so
// the pixel before a change, the changed pixel and the one after it are redrawn.
#include <initializer_list>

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
        for (Pixel555 *row : {o, o1, o2}) row[0] = row[1] = row[2] = E;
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

// Planes compared for each pixel, as offsets from E: F, B, H, then A, C, G, I at size 3.
template <int Size> struct Planes {
    static constexpr int COUNT = Size == 2 ? 3 : 7;
    static ptrdiff_t offset(int plane, ptrdiff_t sp) {
        const ptrdiff_t offsets[7] = {1, -sp, sp, -sp - 1, -sp + 1, sp - 1, sp + 1};
        return offsets[plane];
    }
};

template <int Size, void (*Block)(Pixel555 *, uint32_t, const Pixel555 *, ptrdiff_t)>
void smoothing(BLITTER_ARGS) {
    using P = Planes<Size>;
    const ptrdiff_t sp = srcPitch / 2;
    const size_t planeSize = (size_t)width * height;
    Pixel555 *planes = (Pixel555 *)delta;
    ptrdiff_t off[P::COUNT];
    for (int k = 0; k < P::COUNT; ++k) off[k] = P::offset(k, sp);
    for (int y = 0; y < height; ++y) {
        const Pixel555 *s = at_bytes<Pixel555>(src, (size_t)y * srcPitch);
        Pixel555 *o = at_bytes<Pixel555>(dst, (size_t)Size * y * dstPitch);
        Pixel555 *entry = planes + (size_t)y * width;
        int countdown = 3;
        for (int x = 0; x < width; ++x) {
            // With the countdown spent, four pixels whose stored neighbours all match are
            // skipped with one comparison per plane.
            if (countdown <= 0 && x + 3 < width) {
                bool same = true;
                for (int k = 0; k < P::COUNT && same; ++k)
                    same = load64(s + x + off[k]) == load64(entry + k * planeSize + x);
                if (same) {
                    x += 3;
                    continue;
                }
            }
            const Pixel555 *e = s + x;
            if (e[1] != entry[x]) countdown = 3;
            bool redraw = countdown > 0;
            for (int k = 1; k < P::COUNT && !redraw; ++k)
                redraw = e[off[k]] != entry[k * planeSize + x];
            if (!redraw) continue;
            for (int k = 0; k < P::COUNT; ++k) entry[k * planeSize + x] = e[off[k]];
            Block(o + Size * x, dstPitch, e, sp);
            --countdown;
        }
    }
}

} // namespace

void blit_simple_smoothing_2x(BLITTER_ARGS) { smoothing<2, block_epx>(src, srcPitch, delta, dst, dstPitch, width, height); }
void blit_simple_smoothing_3x(BLITTER_ARGS) { smoothing<3, block_scale3x>(src, srcPitch, delta, dst, dstPitch, width, height); }
