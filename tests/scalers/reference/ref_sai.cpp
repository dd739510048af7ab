// Test-only reference: the straightforward form of the library's blit_sai.cpp, inside
// namespace ref. The library's fast paths must match it pixel for pixel and byte for byte in
// the delta buffer (golden_test.cpp).
// 2xSaI, Super 2xSaI and Super Eagle at sizes 2 and 4. Every source pixel A becomes a
// 2 x 2 block (TL TR / BL BR) chosen from the 4 x 4 window around it; every pixel is drawn
// on every call. Size 4 runs the size-2 function twice through a scratch picture inside
// the delta buffer. Runs on the scaling thread.
//
// Window, by column -1..+2 and row -1..+2 from A, addressed linearly with the pitch:
//   I E F J
//   G A B K
//   H C D L
//   M N O P
#include "scalers/blit_internal.h"
#include "ref.h"

namespace ref {

namespace {

struct Window {
    Pixel555 I, E, F, J, G, A, B, K, H, C, D, L, M, N, O, P;
};

inline Window window_at(const Pixel555 *a, ptrdiff_t pitch) {
    const Pixel555 *up = a - pitch, *dn = a + pitch, *dn2 = a + 2 * pitch;
    return {up[-1], up[0], up[1], up[2], a[-1],   a[0],   a[1],   a[2],
            dn[-1], dn[0], dn[1], dn[2], dn2[-1], dn2[0], dn2[1], dn2[2]};
}

struct Block {
    Pixel555 TL, TR, BL, BR;
};

// A pair (c, d) scores +1 when both equal b and not a, -1 when both equal a.
inline int score(Pixel555 a, Pixel555 b, Pixel555 c, Pixel555 d) {
    if (c == b && d == b && c != a) return 1;
    if (c == a && d == a) return -1;
    return 0;
}

Block rule_2xsai(const Window &w) {
    const Pixel555 A = w.A, B = w.B, C = w.C, D = w.D;
    Block o;
    o.TL = A;
    if (A == D && B != C) {
        o.TR = ((A == w.E && B == w.L) || (A == C && A == w.F && B != w.E && B == w.J))
                   ? A
                   : pixel_average(A, B);
        o.BL = ((A == w.G && C == w.O) || (A == B && A == w.H && w.G != C && C == w.M))
                   ? A
                   : pixel_average(A, C);
        o.BR = A;
    } else if (B == C && A != D) {
        o.TR = ((B == w.F && A == w.H) || (B == w.E && B == D && A != w.F && A == w.I))
                   ? B
                   : pixel_average(A, B);
        o.BL = ((C == w.H && A == w.F) || (C == w.G && C == D && A != w.H && A == w.I))
                   ? C
                   : pixel_average(A, C);
        o.BR = B;
    } else if (A == D && B == C) {
        if (A == B) {
            o.TR = o.BL = o.BR = A;
        } else {
            o.TR = pixel_average(A, B);
            o.BL = pixel_average(A, C);
            const int v = score(A, B, w.G, w.E) + score(A, B, w.K, w.F) + score(A, B, w.H, w.N) +
                          score(A, B, w.L, w.O);
            o.BR = v > 0 ? A : v < 0 ? B : pixel_average4(A, B, C, D);
        }
    } else {
        o.BR = pixel_average4(A, B, C, D);
        o.TR = (A == C && A == w.F && B != w.E && B == w.J)   ? A
               : (B == w.E && B == D && A != w.F && A == w.I) ? B
                                                              : pixel_average(A, B);
        o.BL = (A == B && A == w.H && w.G != C && C == w.M)   ? A
               : (C == w.G && C == D && A != w.H && A == w.I) ? C
                                                              : pixel_average(A, C);
    }
    return o;
}

Block rule_super_2xsai(const Window &w) {
    const Pixel555 A = w.A, B = w.B, C = w.C, D = w.D;
    Block o;
    if (C == B && A != D) {
        o.TR = o.BR = C;
    } else if (A == D && C != B) {
        o.TR = o.BR = A;
    } else if (A == D && C == B) {
        const int v = score(B, A, w.H, w.N) + score(B, A, w.G, w.E) + score(B, A, w.O, w.L) +
                      score(B, A, w.F, w.K);
        o.TR = o.BR = v > 0 ? B : v < 0 ? A : pixel_average(A, B);
    } else {
        o.BR = (B == D && D == w.N && C != w.O && D != w.M)   ? pixel_blend_3_1(D, C)
               : (A == C && C == w.O && w.N != D && C != w.P) ? pixel_blend_3_1(C, D)
                                                              : pixel_average(C, D);
        o.TR = (B == D && B == w.E && A != w.F && B != w.I)   ? pixel_blend_3_1(B, A)
               : (A == C && A == w.F && w.E != B && A != w.J) ? pixel_blend_3_1(A, B)
                                                              : pixel_average(A, B);
    }
    o.BL =
        ((A == D && C != B && w.G == A && A != w.O) || (A == w.H && B == A && w.G != C && A != w.M))
            ? pixel_average(C, A)
            : C;
    o.TL =
        ((C == B && A != D && w.H == C && C != w.F) || (w.G == C && D == C && w.H != A && C != w.I))
            ? pixel_average(C, A)
            : A;
    return o;
}

Block rule_super_eagle(const Window &w) {
    const Pixel555 A = w.A, B = w.B, C = w.C, D = w.D;
    Block o;
    if (C == B && A != D) {
        o.TR = o.BL = C;
        if ((B == w.K && w.H == C) || (B == w.F && C == w.N)) {
            o.TL = pixel_average(C, pixel_average(C, A));
            o.BR = pixel_average(C, pixel_average(C, D));
        } else {
            o.TL = pixel_average(A, B);
            o.BR = pixel_average(C, D);
        }
    } else if (A == D && C != B) {
        o.TL = o.BR = A;
        if ((A == w.E && D == w.O) || (A == w.G && D == w.L)) {
            o.TR = pixel_average(A, pixel_average(A, B));
            o.BL = pixel_average(A, pixel_average(A, C));
        } else {
            o.TR = pixel_average(A, B);
            o.BL = pixel_average(C, D);
        }
    } else if (A == D && C == B && A != B) {
        const int v = score(B, A, w.H, w.N) + score(B, A, w.G, w.E) + score(B, A, w.O, w.L) +
                      score(B, A, w.F, w.K);
        if (v > 0) {
            o.TL = o.BR = pixel_average(A, B);
            o.TR = o.BL = C;
        } else if (v < 0) {
            o.TL = o.BR = A;
            o.TR = o.BL = pixel_average(A, B);
        } else {
            o.TL = o.BR = A;
            o.TR = o.BL = C;
        }
    } else if (A == C || B == D) {
        o = {A, B, C, D};
    } else {
        const Pixel555 t = pixel_average(A, B), u = pixel_average(C, D);
        o = {pixel_average(A, t), pixel_average(B, t), pixel_average(C, u), pixel_average(D, u)};
    }
    return o;
}

template <Block (*Rule)(const Window &)> void sai_2x(BLITTER_ARGS) {
    (void)delta;
    const ptrdiff_t pitch = srcPitch / 2;
    for (int y = 0; y < height; ++y) {
        const Pixel555 *s = at_bytes<Pixel555>(src, (size_t)y * srcPitch);
        Pixel555 *o0 = at_bytes<Pixel555>(dst, (size_t)2 * y * dstPitch);
        Pixel555 *o1 = at_bytes<Pixel555>(o0, dstPitch);
        for (int x = 0; x < width; ++x) {
            const Block b = Rule(window_at(s + x, pitch));
            store32(o0 + 2 * x, (uint32_t)b.TL | (uint32_t)b.TR << 16);
            store32(o1 + 2 * x, (uint32_t)b.BL | (uint32_t)b.BR << 16);
        }
    }
}

// The scratch picture: 2 x height rows of 2 x width pixels, starting width x 8 bytes into the
// delta buffer, rows width x 4 + 8 bytes apart. Everything around it keeps the zeroing's
// black, which surrounds the picture when the second pass reads past its edges.
template <BlitterFunc Pass> void sai_4x(BLITTER_ARGS) {
    Pixel555 *scratch = at_bytes<Pixel555>(delta, (size_t)width * 8);
    const uint32_t scratchPitch = (uint32_t)width * 4 + 8;
    Pass(src, srcPitch, nullptr, scratch, scratchPitch, width, height);
    Pass(scratch, scratchPitch, nullptr, dst, dstPitch, 2 * width, 2 * height);
}

} // namespace

void blit_2xsai_2x(BLITTER_ARGS) {
    sai_2x<rule_2xsai>(src, srcPitch, delta, dst, dstPitch, width, height);
}
void blit_super_2xsai_2x(BLITTER_ARGS) {
    sai_2x<rule_super_2xsai>(src, srcPitch, delta, dst, dstPitch, width, height);
}
void blit_super_eagle_2x(BLITTER_ARGS) {
    sai_2x<rule_super_eagle>(src, srcPitch, delta, dst, dstPitch, width, height);
}
void blit_2xsai_4x(BLITTER_ARGS) {
    sai_4x<blit_2xsai_2x>(src, srcPitch, delta, dst, dstPitch, width, height);
}
void blit_super_2xsai_4x(BLITTER_ARGS) {
    sai_4x<blit_super_2xsai_2x>(src, srcPitch, delta, dst, dstPitch, width, height);
}
void blit_super_eagle_4x(BLITTER_ARGS) {
    sai_4x<blit_super_eagle_2x>(src, srcPitch, delta, dst, dstPitch, width, height);
}

} // namespace ref
