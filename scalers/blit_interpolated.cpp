// Interpolated at levels 0, 25, 50 and 75, sizes 1 to 5: on the bright (even) output rows
// each source pixel fades into the pixel that follows it in memory; the odd output rows
// carry the same values dimmed (level 0: never written). Runs on the scaling thread.
//
// Delta-buffer layouts, all from byte 0:
//   2: per row width / 2 + 1 pair slots: the row's pairs, then the pair that follows the row;
//   3, 5: width pixels per row; the copy of the pixel after a group is the next group's
//      (after the frame: the slot after the copy, which is never written);
//   4: per row width + 1 pixel slots: the row's pixels, then the pixel that follows the row.
#include "scalers/blit_internal.h"

namespace {

const Pixel555 *src_row(const Pixel555 *src, uint32_t pitch, int y) {
    return at_bytes<Pixel555>(src, (size_t)y * pitch);
}
Pixel555 *dst_row(Pixel555 *dst, uint32_t pitch, int y) {
    return at_bytes<Pixel555>(dst, (size_t)y * pitch);
}

// Writes a word to the output row Y: unchanged on even rows, dimmed on odd ones.
template <int Level> inline void put(Pixel555 *dst, uint32_t dstPitch, int Y, int X, uint64_t w) {
    if (Y & 1) {
        if constexpr (Level != 0) store64(dst_row(dst, dstPitch, Y) + X, word_dim<Level>(w));
    } else {
        store64(dst_row(dst, dstPitch, Y) + X, w);
    }
}

// Size 1: pixels in stream order, each averaged with the one taken before it (black before
// the first). Level 0 takes the even rows only; the other levels take the rows in pairs and
// dim the odd one.
template <int Level> void interpolated_1x(BLITTER_ARGS) {
    (void)delta;
    uint64_t carry = 0;
    const int rows = height & ~1;
    for (int y = 0; y < rows; y += (Level == 0 ? 2 : 1)) {
        const Pixel555 *s = src_row(src, srcPitch, y);
        average_stream_row<Level>(s, dst_row(dst, dstPitch, y), width, carry, y & 1);
    }
}

// Bright value number i (0 to Size - 1) of pixel p with next pixel n.
template <int Size> inline Pixel555 bright(Pixel555 p, Pixel555 n, int i) {
    if constexpr (Size == 4) {
        const Pixel555 m = pixel_average(p, n);
        return i == 0 ? p : i == 1 ? pixel_average(p, m) : i == 2 ? m : pixel_average(m, n);
    } else {
        return i == Size - 1 ? pixel_average(p, n) : p;
    }
}

// Size 2: one source row per pass, pairs; a pair is drawn when it or the pair after it
// differs from its slot.
template <int Level> void interpolated_2x(BLITTER_ARGS) {
    const int pairs = width / 2;
    uint32_t *slots = (uint32_t *)delta;
    for (int y = 0; y < height; ++y) {
        const Pixel555 *s = src_row(src, srcPitch, y);
        uint8_t *row = (uint8_t *)slots + (size_t)y * (pairs + 1) * 4;
        for (int i = 0; i < pairs; ++i) {
            // Two unchanged pairs and an unchanged pair after them cost two comparisons.
            if (i + 1 < pairs && load64(s + 2 * i) == load64(row + 4 * i) &&
                load32(s + 2 * i + 4) == load32(row + 4 * i + 8)) {
                ++i;
                continue;
            }
            const uint32_t cur = load32(s + 2 * i);
            const uint32_t next = load32(s + 2 * i + 2);
            if (cur == load32(row + 4 * i) && next == load32(row + 4 * i + 4)) continue;
            store32(row + 4 * i, cur);
            if (i == pairs - 1) store32(row + 4 * i + 4, next);
            const Pixel555 p0 = (Pixel555)cur, p1 = (Pixel555)(cur >> 16), p2 = (Pixel555)next;
            const uint64_t w = pack4(p0, pixel_average(p0, p1), p1, pixel_average(p1, p2));
            put<Level>(dst, dstPitch, 2 * y, 4 * i, w);
            put<Level>(dst, dstPitch, 2 * y + 1, 4 * i, w);
        }
    }
}

// Size 4: one source row per pass, single pixels with the same look-ahead.
template <int Level> void interpolated_4x(BLITTER_ARGS) {
    for (int y = 0; y < height; ++y) {
        const Pixel555 *s = src_row(src, srcPitch, y);
        Pixel555 *slot = (Pixel555 *)delta + (size_t)y * (width + 1);
        for (int x = 0; x < width; ++x) {
            if (x + 3 < width && load64(s + x) == load64(slot + x) && s[x + 4] == slot[x + 4]) {
                x += 3;
                continue;
            }
            const Pixel555 p = s[x], n = s[x + 1];
            if (p == slot[x] && n == slot[x + 1]) continue;
            slot[x] = p;
            if (x == width - 1) slot[x + 1] = n;
            const uint64_t w = pack4(p, bright<4>(p, n, 1), bright<4>(p, n, 2), bright<4>(p, n, 3));
            for (int r = 0; r < 4; ++r)
                put<Level>(dst, dstPitch, 4 * y + r, 4 * x, w);
        }
    }
}

// Sizes 3 and 5: source rows in pairs, groups of four; word k of an output row shows source
// pixels 4k / Size to (4k + 3) / Size and, where a pixel's last bright value falls inside
// it, that pixel's next pixel.
template <int Size, int Level> void interpolated_groups(BLITTER_ARGS) {
    const int rows = height & ~1;
    const int groups = width / 4;
    Pixel555 *copy = (Pixel555 *)delta;
    for (int y = 0; y < rows; ++y) {
        const Pixel555 *s = src_row(src, srcPitch, y);
        Pixel555 *st = copy + (size_t)y * width;
        for (int g = 0; g < groups; ++g) {
            const uint64_t cur = load64(s + 4 * g);
            const uint64_t old = load64(st + 4 * g);
            const Pixel555 p4 = s[4 * g + 4];
            const bool next_changed = p4 != st[4 * g + 4];
            if (cur == old && !next_changed) continue;
            store64(st + 4 * g, cur);
            const Pixel555 p[5] = {lane(cur, 0), lane(cur, 1), lane(cur, 2), lane(cur, 3), p4};
            const bool changed[5] = {p[0] != lane(old, 0), p[1] != lane(old, 1),
                                     p[2] != lane(old, 2), p[3] != lane(old, 3), next_changed};
            // The averages of each pixel with the one after it, made once for the group.
            const Pixel555 avg[4] = {pixel_average(p[0], p[1]), pixel_average(p[1], p[2]),
                                     pixel_average(p[2], p[3]), pixel_average(p[3], p[4])};
            unrolled<Size>([&](auto kc) BLIT_ALWAYS_INLINE {
                constexpr int k = kc;
                bool any = false;
                Pixel555 v[4];
                unrolled<4>([&](auto jc) BLIT_ALWAYS_INLINE {
                    constexpr int i = (4 * k + jc) / Size, sub = (4 * k + jc) % Size;
                    any |= changed[i] || (sub == Size - 1 && changed[i + 1]);
                    v[jc] = sub == Size - 1 ? avg[i] : p[i];
                });
                if (!any) return;
                const uint64_t w = pack4(v[0], v[1], v[2], v[3]);
                unrolled<Size>([&](auto r) BLIT_ALWAYS_INLINE {
                    put<Level>(dst, dstPitch, Size * y + r, 4 * Size * g + 4 * k, w);
                });
            });
        }
    }
}

} // namespace

#define INTERPOLATED_FAMILY(NAME, LEVEL)                                                           \
    void NAME##_1x(BLITTER_ARGS) {                                                                 \
        interpolated_1x<LEVEL>(src, srcPitch, delta, dst, dstPitch, width, height);                \
    }                                                                                              \
    void NAME##_2x(BLITTER_ARGS) {                                                                 \
        interpolated_2x<LEVEL>(src, srcPitch, delta, dst, dstPitch, width, height);                \
    }                                                                                              \
    void NAME##_3x(BLITTER_ARGS) {                                                                 \
        interpolated_groups<3, LEVEL>(src, srcPitch, delta, dst, dstPitch, width, height);         \
    }                                                                                              \
    void NAME##_4x(BLITTER_ARGS) {                                                                 \
        interpolated_4x<LEVEL>(src, srcPitch, delta, dst, dstPitch, width, height);                \
    }                                                                                              \
    void NAME##_5x(BLITTER_ARGS) {                                                                 \
        interpolated_groups<5, LEVEL>(src, srcPitch, delta, dst, dstPitch, width, height);         \
    }

INTERPOLATED_FAMILY(blit_interpolated, 0)
INTERPOLATED_FAMILY(blit_interpolated_25pct, 25)
INTERPOLATED_FAMILY(blit_interpolated_50pct, 50)
INTERPOLATED_FAMILY(blit_interpolated_75pct, 75)
