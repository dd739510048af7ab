// Test-only reference: the straightforward form of the library's blit_blur.cpp, inside
// namespace ref. The library's fast paths must match it pixel for pixel and byte for byte in
// the delta buffer (golden_test.cpp).
// Blur at sizes 1 to 4. Size 1 averages every pixel with the one before it in scan order;
// sizes 2 to 4 fill each source pixel P's block with blends running towards R (the pixel
// after P in memory), B (one source row below) and BR (the pixel after B). Runs on the
// scaling thread.
//
// Delta buffer (sizes 2 to 4): from byte 0, one stored row of `width` pixels per source row;
// the stored row after the frame's last is compared but never written. A pixel is redrawn
// when (P, R) differs from stored row y at x, x + 1 or (B, BR) from stored row y + 1 there.
#include "scalers/blit_internal.h"
#include "ref.h"

namespace ref {

namespace {

const Pixel555 *src_row(const Pixel555 *src, uint32_t pitch, int y) {
    return at_bytes<Pixel555>(src, (size_t)y * pitch);
}
Pixel555 *dst_row(Pixel555 *dst, uint32_t pitch, int y) {
    return at_bytes<Pixel555>(dst, (size_t)y * pitch);
}

// Size 3 blends, exact per channel: E = floor((a + 2b) / 3), C = floor((4n + 3s + 3t + 2f) / 12).
inline Pixel555 blend_edge(Pixel555 a, Pixel555 b) {
    unsigned out = 0;
    for (int shift = 0; shift <= 10; shift += 5) {
        const unsigned ca = (a >> shift) & 31, cb = (b >> shift) & 31;
        out |= ((ca + 2 * cb) / 3) << shift;
    }
    return (Pixel555)out;
}
inline Pixel555 blend_centre(Pixel555 n, Pixel555 f, Pixel555 s, Pixel555 t) {
    unsigned out = 0;
    for (int shift = 0; shift <= 10; shift += 5) {
        const unsigned cn = (n >> shift) & 31, cf = (f >> shift) & 31;
        const unsigned cs = (s >> shift) & 31, ct = (t >> shift) & 31;
        out |= ((4 * cn + 3 * cs + 3 * ct + 2 * cf) / 12) << shift;
    }
    return (Pixel555)out;
}

void block_2x(Pixel555 *o, uint32_t pitch, Pixel555 P, Pixel555 R, Pixel555 B, Pixel555 BR) {
    store32(o, (uint32_t)P | (uint32_t)pixel_average(P, R) << 16);
    store32(at_bytes<Pixel555>(o, pitch),
            (uint32_t)pixel_average(P, B) | (uint32_t)pixel_average4(P, R, B, BR) << 16);
}

void block_3x(Pixel555 *o, uint32_t pitch, Pixel555 P, Pixel555 R, Pixel555 B, Pixel555 BR) {
    Pixel555 *o1 = at_bytes<Pixel555>(o, pitch), *o2 = at_bytes<Pixel555>(o1, pitch);
    o[0] = P;
    o[1] = blend_edge(R, P);
    o[2] = blend_edge(P, R);
    o1[0] = blend_edge(B, P);
    o1[1] = blend_centre(P, BR, R, B);
    o1[2] = blend_centre(R, B, P, BR);
    o2[0] = blend_edge(P, B);
    o2[1] = blend_centre(B, R, P, BR);
    o2[2] = blend_centre(BR, P, R, B);
}

// Each value is rounded down as it is formed: the quarter steps blend rounded halves.
void block_4x(Pixel555 *o, uint32_t pitch, Pixel555 P, Pixel555 R, Pixel555 B, Pixel555 BR) {
    if (P == R && P == B && P == BR) {
        const uint64_t w = pack4(P, P, P, P);
        for (int r = 0; r < 4; ++r)
            store64(at_bytes<Pixel555>(o, (size_t)r * pitch), w);
        return;
    }
    const Pixel555 ov = pixel_average(P, R), g = pixel_average(P, B);
    const Pixel555 t = pixel_average4(P, R, B, BR), u = pixel_average(R, BR);
    const Pixel555 v = pixel_average(B, BR);
    store64(o, pack4(P, pixel_average(P, ov), ov, pixel_average(ov, R)));
    store64(at_bytes<Pixel555>(o, pitch), pack4(pixel_average(P, g), pixel_average4(P, ov, g, t),
                                                pixel_average(ov, t), pixel_average4(ov, R, t, u)));
    store64(at_bytes<Pixel555>(o, 2 * (size_t)pitch),
            pack4(g, pixel_average(g, t), t, pixel_average(t, u)));
    store64(at_bytes<Pixel555>(o, 3 * (size_t)pitch),
            pack4(pixel_average(g, B), pixel_average4(g, t, B, v), pixel_average(t, v),
                  pixel_average4(t, u, v, BR)));
}

template <int Size, void (*Block)(Pixel555 *, uint32_t, Pixel555, Pixel555, Pixel555, Pixel555)>
void blur_blocks(BLITTER_ARGS) {
    Pixel555 *stored = (Pixel555 *)delta;
    for (int y = 0; y < height; ++y) {
        const Pixel555 *s = src_row(src, srcPitch, y);
        const Pixel555 *b = src_row(src, srcPitch, y + 1);
        Pixel555 *st = stored + (size_t)y * width;
        const Pixel555 *stb = st + width;
        Pixel555 *o = dst_row(dst, dstPitch, Size * y);
        for (int x = 0; x < width; ++x) {
            // Eight or four pixels whose neighbourhoods are all unchanged cost four
            // comparisons.
            if (x + 7 < width) {
                const Lanes2 d =
                    (load128(s + x) ^ load128(st + x)) | (load128(b + x) ^ load128(stb + x));
                if ((d[0] | d[1]) == 0 && s[x + 8] == st[x + 8] && b[x + 8] == stb[x + 8]) {
                    x += 7;
                    continue;
                }
            }
            if (x + 3 < width && load64(s + x) == load64(st + x) && s[x + 4] == st[x + 4] &&
                load64(b + x) == load64(stb + x) && b[x + 4] == stb[x + 4]) {
                x += 3;
                continue;
            }
            if (load32(s + x) == load32(st + x) && load32(b + x) == load32(stb + x)) continue;
            st[x] = s[x];
            Block(o + Size * x, dstPitch, s[x], s[x + 1], b[x], b[x + 1]);
        }
    }
}

} // namespace

void blit_blur_1x(BLITTER_ARGS) {
    (void)delta;
    uint64_t carry = 0;
    for (int y = 0; y < height; ++y) {
        const Pixel555 *s = src_row(src, srcPitch, y);
        Pixel555 *o = dst_row(dst, dstPitch, y);
        for (int x = 0; x + 3 < width; x += 4) {
            const uint64_t cur = load64(s + x);
            store64(o + x, word_average((cur << 16) | carry, cur));
            carry = cur >> 48;
        }
    }
}
void blit_blur_2x(BLITTER_ARGS) {
    blur_blocks<2, block_2x>(src, srcPitch, delta, dst, dstPitch, width, height);
}
void blit_blur_3x(BLITTER_ARGS) {
    blur_blocks<3, block_3x>(src, srcPitch, delta, dst, dstPitch, width, height);
}
void blit_blur_4x(BLITTER_ARGS) {
    blur_blocks<4, block_4x>(src, srcPitch, delta, dst, dstPitch, width, height);
}

} // namespace ref
