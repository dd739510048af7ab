// Blur at sizes 1 to 4. Size 1 averages every pixel with the one before it in scan order;
// sizes 2 to 4 fill each source pixel P's block with blends running towards R (the pixel
// after P in memory), B (one source row below) and BR (the pixel after B). Runs on the
// scaling thread.
//
// Delta buffer (sizes 2 to 4): from byte 0, one stored row of `width` pixels per source row;
// the stored row after the frame's last is compared but never written. A pixel is redrawn
// when (P, R) differs from stored row y at x, x + 1 or (B, BR) from stored row y + 1 there.
// Those tests read only what the previous call stored (entry x is replaced after pixel x's
// test, entry x + 1 is tested first), and a pixel left out equals its stored entry, so the
// stored row can take the whole source row. With SSE2, runs of eight pixels are tested and
// drawn together that way, the blends computed lane by lane exactly as the scalar forms do.
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "scalers/blit_internal.h"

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

#if defined(__SSE2__)
inline __m128i ne(__m128i a, __m128i b) {
    return _mm_xor_si128(_mm_cmpeq_epi16(a, b), _mm_set1_epi32(-1));
}
inline __m128i pick(__m128i m, __m128i a, __m128i b) {
    return _mm_or_si128(_mm_and_si128(m, a), _mm_andnot_si128(m, b));
}
inline __m128i splat(int v) { return _mm_set1_epi16((short)v); }
inline __m128i vhalf(__m128i x) { return _mm_and_si128(_mm_srli_epi16(x, 1), splat(0x3def)); }
inline __m128i vquarter(__m128i x) { return _mm_and_si128(_mm_srli_epi16(x, 2), splat(0x1ce7)); }
// pixel_average, equal pixels returned as they are.
inline __m128i vavg(__m128i a, __m128i b) {
    const __m128i sum = _mm_add_epi16(_mm_add_epi16(vhalf(a), vhalf(b)),
                                      _mm_and_si128(_mm_and_si128(a, b), splat(0x421)));
    return pick(_mm_cmpeq_epi16(a, b), a, sum);
}
// pixel_average4
inline __m128i vavg4(__m128i a, __m128i b, __m128i c, __m128i d) {
    const __m128i low = splat(0xc63);
    const __m128i q = _mm_add_epi16(_mm_add_epi16(vquarter(a), vquarter(b)),
                                    _mm_add_epi16(vquarter(c), vquarter(d)));
    const __m128i r = _mm_add_epi16(_mm_add_epi16(_mm_and_si128(a, low), _mm_and_si128(b, low)),
                                    _mm_add_epi16(_mm_and_si128(c, low), _mm_and_si128(d, low)));
    return _mm_add_epi16(q, _mm_and_si128(_mm_srli_epi16(r, 2), low));
}

// Eight pixels' channels apart, each in its own 16-bit lanes.
struct Channels {
    __m128i r, g, b;
};
inline Channels channels(__m128i x) {
    const __m128i five = splat(31);
    return {_mm_and_si128(_mm_srli_epi16(x, 10), five), _mm_and_si128(_mm_srli_epi16(x, 5), five),
            _mm_and_si128(x, five)};
}
// floor(v / 3) for v up to 93, floor(v / 12) for v up to 372.
inline __m128i third(__m128i v) { return _mm_mulhi_epu16(v, splat(21846)); }
inline __m128i twelfth(__m128i v) { return _mm_mulhi_epu16(v, splat(5462)); }
inline __m128i join(__m128i r, __m128i g, __m128i b) {
    return _mm_or_si128(_mm_or_si128(_mm_slli_epi16(r, 10), _mm_slli_epi16(g, 5)), b);
}
// blend_edge and blend_centre, channel by channel.
inline __m128i vedge(const Channels &a, const Channels &b) {
    auto ch = [](__m128i x, __m128i y) { return third(_mm_add_epi16(x, _mm_add_epi16(y, y))); };
    return join(ch(a.r, b.r), ch(a.g, b.g), ch(a.b, b.b));
}
inline __m128i vcentre(const Channels &n, const Channels &f, const Channels &s, const Channels &t) {
    auto ch = [](__m128i cn, __m128i cf, __m128i cs, __m128i ct) {
        const __m128i st = _mm_add_epi16(cs, ct);
        const __m128i v = _mm_add_epi16(_mm_add_epi16(_mm_slli_epi16(cn, 2), _mm_add_epi16(st, st)),
                                        _mm_add_epi16(st, _mm_add_epi16(cf, cf)));
        return twelfth(v);
    };
    return join(ch(n.r, f.r, s.r, t.r), ch(n.g, f.g, s.g, t.g), ch(n.b, f.b, s.b, t.b));
}

// The lanes of `count` vectors, one block pixel each, laid out row by row for eight blocks of
// `Size` pixels per row, written where bit 2k of `redraw` is set.
template <int Size>
inline void put_blocks(Pixel555 *o, uint32_t pitch, const __m128i (&v)[Size * Size],
                       unsigned redraw) {
    Pixel555 lanes[Size * Size][8];
    for (int k = 0; k < Size * Size; ++k)
        storev(lanes[k], v[k]);
    if (redraw == 0xffff && Size == 3) {
        // Each output row of the eight blocks as six words.
        for (int r = 0; r < 3; ++r) {
            const Pixel555 *a = lanes[3 * r], *b = lanes[3 * r + 1], *c = lanes[3 * r + 2];
            Pixel555 *row = at_bytes<Pixel555>(o, (size_t)r * pitch);
            for (int h = 0; h < 8; h += 4) {
                store64(row + 3 * h, pack4(a[h], b[h], c[h], a[h + 1]));
                store64(row + 3 * h + 4, pack4(b[h + 1], c[h + 1], a[h + 2], b[h + 2]));
                store64(row + 3 * h + 8, pack4(c[h + 2], a[h + 3], b[h + 3], c[h + 3]));
            }
        }
        return;
    }
    for (int r = 0; r < Size; ++r) {
        Pixel555 *row = at_bytes<Pixel555>(o, (size_t)r * pitch);
        for (int k = 0; k < 8; ++k)
            if (redraw >> (2 * k) & 1)
                for (int c = 0; c < Size; ++c)
                    row[Size * k + c] = lanes[Size * r + c][k];
    }
}

template <int Size>
inline void run8(Pixel555 *o, uint32_t pitch, __m128i P, __m128i R, __m128i B, __m128i BR,
                 unsigned redraw);

template <>
inline void run8<2>(Pixel555 *o, uint32_t pitch, __m128i P, __m128i R, __m128i B, __m128i BR,
                    unsigned redraw) {
    const __m128i pr = vavg(P, R), pb = vavg(P, B), t = vavg4(P, R, B, BR);
    if (redraw != 0xffff) {
        const __m128i v[4] = {P, pr, pb, t};
        put_blocks<2>(o, pitch, v, redraw);
        return;
    }
    Pixel555 *o1 = at_bytes<Pixel555>(o, pitch);
    storev(o, _mm_unpacklo_epi16(P, pr));
    storev(o + 8, _mm_unpackhi_epi16(P, pr));
    storev(o1, _mm_unpacklo_epi16(pb, t));
    storev(o1 + 8, _mm_unpackhi_epi16(pb, t));
}

template <>
inline void run8<3>(Pixel555 *o, uint32_t pitch, __m128i P, __m128i R, __m128i B, __m128i BR,
                    unsigned redraw) {
    const __m128i flat = _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi16(P, R), _mm_cmpeq_epi16(P, B)),
                                       _mm_cmpeq_epi16(P, BR));
    // Eight flat blocks of pixels without bit 15: every blend gives the pixel back.
    if (redraw == 0xffff && _mm_movemask_epi8(flat) == 0xffff &&
        (_mm_movemask_epi8(P) & 0xaaaa) == 0) {
        store_tripled8(o, pitch, P);
        return;
    }
    const Channels p = channels(P), r = channels(R), b = channels(B), br = channels(BR);
    const __m128i v[9] = {P,
                          vedge(r, p),
                          vedge(p, r),
                          vedge(b, p),
                          vcentre(p, br, r, b),
                          vcentre(r, b, p, br),
                          vedge(p, b),
                          vcentre(b, r, p, br),
                          vcentre(br, p, r, b)};
    put_blocks<3>(o, pitch, v, redraw);
}

template <>
inline void run8<4>(Pixel555 *o, uint32_t pitch, __m128i P, __m128i R, __m128i B, __m128i BR,
                    unsigned redraw) {
    const __m128i flat = _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi16(P, R), _mm_cmpeq_epi16(P, B)),
                                       _mm_cmpeq_epi16(P, BR));
    const __m128i ov = vavg(P, R), g = vavg(P, B), t = vavg4(P, R, B, BR), u = vavg(R, BR),
                  v = vavg(B, BR);
    __m128i px[16] = {P,           vavg(P, ov),          ov,          vavg(ov, R),
                      vavg(P, g),  vavg4(P, ov, g, t),   vavg(ov, t), vavg4(ov, R, t, u),
                      g,           vavg(g, t),           t,           vavg(t, u),
                      vavg(g, B),  vavg4(g, t, B, v),    vavg(t, v),  vavg4(t, u, v, BR)};
    // A flat block is the pixel itself throughout, as the scalar form draws it.
    for (__m128i &x : px)
        x = pick(flat, P, x);
    if (redraw != 0xffff) {
        put_blocks<4>(o, pitch, px, redraw);
        return;
    }
    for (int r = 0; r < 4; ++r) {
        const __m128i *c = px + 4 * r;
        const __m128i lo01 = _mm_unpacklo_epi16(c[0], c[1]), lo23 = _mm_unpacklo_epi16(c[2], c[3]);
        const __m128i hi01 = _mm_unpackhi_epi16(c[0], c[1]), hi23 = _mm_unpackhi_epi16(c[2], c[3]);
        Pixel555 *row = at_bytes<Pixel555>(o, (size_t)r * pitch);
        storev(row, _mm_unpacklo_epi32(lo01, lo23));
        storev(row + 8, _mm_unpackhi_epi32(lo01, lo23));
        storev(row + 16, _mm_unpacklo_epi32(hi01, hi23));
        storev(row + 24, _mm_unpackhi_epi32(hi01, hi23));
    }
}
#endif

template <int Size, void (*Block)(Pixel555 *, uint32_t, Pixel555, Pixel555, Pixel555, Pixel555)>
void blur_blocks(BLITTER_ARGS) {
    Pixel555 *stored = (Pixel555 *)delta;
    for (int y = 0; y < height; ++y) {
        const Pixel555 *s = src_row(src, srcPitch, y);
        const Pixel555 *b = src_row(src, srcPitch, y + 1);
        Pixel555 *st = stored + (size_t)y * width;
        const Pixel555 *stb = st + width;
        Pixel555 *o = dst_row(dst, dstPitch, Size * y);
        int x = 0;
#if defined(__SSE2__)
        for (; x + 8 <= width; x += 8) {
            const __m128i P = loadv(s + x), R = loadv(s + x + 1), B = loadv(b + x),
                          BR = loadv(b + x + 1);
            const __m128i redraw =
                _mm_or_si128(_mm_or_si128(ne(P, loadv(st + x)), ne(R, loadv(st + x + 1))),
                             _mm_or_si128(ne(B, loadv(stb + x)), ne(BR, loadv(stb + x + 1))));
            const unsigned mask = (unsigned)_mm_movemask_epi8(redraw);
            if (mask == 0) continue;
            storev(st + x, P);
            run8<Size>(o + Size * x, dstPitch, P, R, B, BR, mask);
        }
#endif
        for (; x < width; ++x) {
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
        average_stream_row<0>(s, dst_row(dst, dstPitch, y), width, carry, false);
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
