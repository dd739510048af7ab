// Plain, Horizontal and Vertical scan lines at levels 0, 25, 50 and 75, and Interleaved,
// at sizes 1 to 5. Size 1 streams the frame four pixels at a time without a delta buffer;
// sizes 2 to 5 use the unit walks of blit_units.h. Runs on the scaling thread.
#include "scalers/blit_units.h"

namespace {

// Lanes 0 and 2 of a four-pixel word: the even pixels.
constexpr uint64_t EVEN_LANES = 0x0000ffff0000ffffull;

// Rule for the undecorated output: pixel hands back the source color c whatever the three position
// arguments are, and row accepts every output row, so nothing is dimmed or skipped.
struct PlainRule {
    static Pixel555 pixel(Pixel555 c, int, int, int) { return c; }
    static bool row(int) { return true; }
};

// Odd output rows dimmed; at level 0 they are never written.
template <int Level> struct HorizontalRule {
    // Prep is the source pixel itself: nothing is worked out ahead of the word.
    typedef Pixel555 Prep;
    static Prep prep(Pixel555 c) { return c; }
    // Of the three trailing ints only the output row Y is read; the other two are ignored.
    static uint64_t word(Prep a, Prep b, Prep c, Prep d, int, int Y, int) {
        const uint64_t w = pack4(a, b, c, d);
        // word_dim<50> halves each 5-bit channel within its own lane: 0x7fff becomes (0x7fff >> 1)
        // & 0x3def = 0x3def, every channel going from 31 to 15. Even rows pass through unchanged.
        return (Y & 1) ? word_dim<Level>(w) : w;
    }
    // At level 0 odd rows are refused, so the dimmed branch of word (which would give 0 there) is
    // never reached and those rows keep whatever they already held.
    static bool row(int Y) { return Level != 0 || (Y & 1) == 0; }
};

// Odd output columns dimmed (a word starts on an even column); level 0 writes them as 0.
template <int Level> struct VerticalRule {
    typedef Pixel555 Prep;
    static Prep prep(Pixel555 c) { return c; }
    static uint64_t word(Prep a, Prep b, Prep c, Prep d, int, int, int) {
        const uint64_t w = pack4(a, b, c, d);
        // Lanes 0 and 2 come from w and lanes 1 and 3 from the dimmed word, so a, b, c, d become
        // a, dim(b), c, dim(d). At level 0 word_dim returns 0, which turns the odd columns black
        // instead of leaving them unwritten.
        return (w & EVEN_LANES) | (word_dim<Level>(w) & ~EVEN_LANES);
    }
    static bool row(int) { return true; }
};

// Pitches are in bytes; y is widened to size_t before the multiply so the product is not formed in
// 32 bits.
const Pixel555 *src_row(const Pixel555 *src, uint32_t pitch, int y) {
    return at_bytes<Pixel555>(src, (size_t)y * pitch);
}
Pixel555 *dst_row(Pixel555 *dst, uint32_t pitch, int y) {
    return at_bytes<Pixel555>(dst, (size_t)y * pitch);
}

// One row through a four-pixel word operation; pixels after the last whole word are not
// drawn (the width is a multiple of 4).
template <class Op> void row_words(const Pixel555 *s, Pixel555 *o, int width, Op op) {
    // With width 10 the loop runs for x = 0 and 4, and pixels 8 and 9 are left as they were.
    for (int x = 0; x + 3 < width; x += 4)
        store64(o + x, op(load64(s + x)));
}

// Even source rows copied; odd ones dimmed into the odd output rows (level 0: skipped).
template <int Level>
void horizontal_1x(const Pixel555 *src, uint32_t srcPitch, Pixel555 *dst, uint32_t dstPitch,
                   int width, int height) {
    // Rows go in pairs; with an odd height the last row is never drawn (height 5: y = 0 and 2, row
    // 4 untouched).
    for (int y = 0; y + 1 < height; y += 2) {
        // Two bytes per pixel, as load64 covers four pixels in eight bytes.
        std::memcpy(dst_row(dst, dstPitch, y), src_row(src, srcPitch, y), (size_t)width * 2);
        // At level 0 the odd output rows are not written at all, so they keep their previous
        // contents.
        if constexpr (Level != 0)
            row_words(src_row(src, srcPitch, y + 1), dst_row(dst, dstPitch, y + 1), width,
                      [](uint64_t w) { return word_dim<Level>(w); });
    }
}

template <int Level>
void vertical_1x(const Pixel555 *src, uint32_t srcPitch, Pixel555 *dst, uint32_t dstPitch,
                 int width, int height) {
    // No row pairing here: every row, odd height included, goes through the same column mask.
    for (int y = 0; y < height; ++y)
        row_words(src_row(src, srcPitch, y), dst_row(dst, dstPitch, y), width,
                  [](uint64_t w) { return (w & EVEN_LANES) | (word_dim<Level>(w) & ~EVEN_LANES); });
}

// Advances a counter; true in phase B (counter 2 or 3 after the step).
bool interleave_phase_b(uint8_t &counter) {
    // The counter cycles 0 to 3; from reset, successive calls give 1, 2, 3, 0, 1, ..., that is
    // phases A, B, B, A, A, B, B, ... so after the first call the phase flips every two calls.
    counter = (uint8_t)((counter + 1) & 3);
    return counter >= 2;
}

} // namespace

// One counter per size, so each size keeps its own phase; they persist across calls and are shared
// by every caller of that size.
uint8_t gInterleaveCounter1x, gInterleaveCounter2x, gInterleaveCounter3x, gInterleaveCounter4x,
    gInterleaveCounter5x;

void blit_interleaved_reset_counters() {
    // After this, the next call of any size lands in phase A (counter 1).
    gInterleaveCounter1x = gInterleaveCounter2x = gInterleaveCounter3x = gInterleaveCounter4x =
        gInterleaveCounter5x = 0;
}

// --- Plain ---
void blit_plain_1x(BLITTER_ARGS) {
    (void)delta;
    // Size 1 draws every row, odd height included, with no delta buffer and no change check.
    for (int y = 0; y < height; ++y)
        std::memcpy(dst_row(dst, dstPitch, y), src_row(src, srcPitch, y), (size_t)width * 2);
}
void blit_plain_2x(BLITTER_ARGS) {
    // Plain sizes go through the same walks as the scan-line families, with PlainRule in place of
    // a dimming rule.
    units_2x<PlainRule, false>(src, srcPitch, delta, dst, dstPitch, width, height);
}
void blit_plain_3x(BLITTER_ARGS) {
    units_groups<3, PlainRule, true, false>(src, srcPitch, delta, dst, dstPitch, width, height);
}
void blit_plain_4x(BLITTER_ARGS) {
    units_4x<PlainRule, false>(src, srcPitch, delta, dst, dstPitch, width, height);
}
void blit_plain_5x(BLITTER_ARGS) {
    units_groups<5, PlainRule, false, false>(src, srcPitch, delta, dst, dstPitch, width, height);
}

// --- Horizontal: sizes 3 and 5 take source rows in pairs ---
#define HORIZONTAL_FAMILY(NAME, LEVEL)                                                             \
    void NAME##_1x(BLITTER_ARGS) {                                                                 \
        (void)delta;                                                                               \
        horizontal_1x<LEVEL>(src, srcPitch, dst, dstPitch, width, height);                         \
    }                                                                                              \
    void NAME##_2x(BLITTER_ARGS) {                                                                 \
        units_2x<HorizontalRule<LEVEL>, false>(src, srcPitch, delta, dst, dstPitch, width,         \
                                               height);                                            \
    }                                                                                              \
    void NAME##_3x(BLITTER_ARGS) {                                                                 \
        units_groups<3, HorizontalRule<LEVEL>, false, true>(src, srcPitch, delta, dst, dstPitch,   \
                                                            width, height);                        \
    }                                                                                              \
    void NAME##_4x(BLITTER_ARGS) {                                                                 \
        units_4x<HorizontalRule<LEVEL>, false>(src, srcPitch, delta, dst, dstPitch, width,         \
                                               height);                                            \
    }                                                                                              \
    void NAME##_5x(BLITTER_ARGS) {                                                                 \
        units_groups<5, HorizontalRule<LEVEL>, false, true>(src, srcPitch, delta, dst, dstPitch,   \
                                                            width, height);                        \
    }

// Level 0: odd rows skipped at every size, because HorizontalRule<0>::row refuses them and
// horizontal_1x<0> never writes them.
HORIZONTAL_FAMILY(blit_horizontal, 0)
HORIZONTAL_FAMILY(blit_horizontal_25pct, 25)
HORIZONTAL_FAMILY(blit_horizontal_50pct, 50)
HORIZONTAL_FAMILY(blit_horizontal_75pct, 75)

// --- Vertical ---
#define VERTICAL_FAMILY(NAME, LEVEL)                                                               \
    void NAME##_1x(BLITTER_ARGS) {                                                                 \
        (void)delta;                                                                               \
        vertical_1x<LEVEL>(src, srcPitch, dst, dstPitch, width, height);                           \
    }                                                                                              \
    void NAME##_2x(BLITTER_ARGS) {                                                                 \
        units_2x<VerticalRule<LEVEL>, false>(src, srcPitch, delta, dst, dstPitch, width, height);  \
    }                                                                                              \
    void NAME##_3x(BLITTER_ARGS) {                                                                 \
        units_groups<3, VerticalRule<LEVEL>, false, false>(src, srcPitch, delta, dst, dstPitch,    \
                                                           width, height);                         \
    }                                                                                              \
    void NAME##_4x(BLITTER_ARGS) {                                                                 \
        units_4x<VerticalRule<LEVEL>, false>(src, srcPitch, delta, dst, dstPitch, width, height);  \
    }                                                                                              \
    void NAME##_5x(BLITTER_ARGS) {                                                                 \
        units_groups<5, VerticalRule<LEVEL>, false, false>(src, srcPitch, delta, dst, dstPitch,    \
                                                           width, height);                         \
    }

VERTICAL_FAMILY(blit_vertical, 0)
VERTICAL_FAMILY(blit_vertical_25pct, 25)
VERTICAL_FAMILY(blit_vertical_50pct, 50)
VERTICAL_FAMILY(blit_vertical_75pct, 75)

// --- Interleaved: Horizontal, one output row lower in phase B with its own delta area ---
// At size 1 there is no delta buffer, so only the output moves.
void blit_interleaved_1x(BLITTER_ARGS) {
    // The counter is advanced even though size 1 has no delta area to switch.
    const bool b = interleave_phase_b(gInterleaveCounter1x);
    // Phase B starts the output dstPitch bytes lower, so what phase A puts on even rows lands on
    // odd ones; delta is passed along and ignored.
    blit_horizontal_1x(src, srcPitch, delta, b ? dst_row(dst, dstPitch, 1) : dst, dstPitch, width,
                       height);
}

// Phase B uses a second delta area that starts width * height * 2 bytes in (320 x 200: byte
// 128000). Each phase then compares against what it last drew at its own row offset.
#define INTERLEAVED(SIZE)                                                                          \
    void blit_interleaved_##SIZE##x(BLITTER_ARGS) {                                                \
        const bool b = interleave_phase_b(gInterleaveCounter##SIZE##x);                            \
        void *area = b ? at_bytes<uint8_t>(delta, (size_t)width * height * 2) : delta;             \
        blit_horizontal_##SIZE##x(src, srcPitch, area, b ? dst_row(dst, dstPitch, 1) : dst,        \
                                  dstPitch, width, height);                                        \
    }

// Sizes 2 to 5 only; size 1 is written out above because it has no delta area.
INTERLEAVED(2)
INTERLEAVED(3)
INTERLEAVED(4)
INTERLEAVED(5)
