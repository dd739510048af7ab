// Arcade at levels 0, 25, 50 and 75, sizes 2 to 5: a 4 x 4 dot mask laid over the output
// from its top left; dots show the covering pixel, every other pixel is written dimmed
// (level 0: as 0). Walks of blit_units.h; runs on the scaling thread.
#include "scalers/blit_units.h"

namespace {

// Mask row Y mod 4; 1 marks a dot.
constexpr uint8_t ARCADE_DOTS[4][4] = {
    /* row 0 */ {1, 0, 0, 0},
    /* row 1 */ {1, 0, 1, 0},
    /* row 2 */ {0, 0, 1, 0},
    /* row 3 */ {1, 0, 1, 0},
};

// The dots of four output pixels from a column that is a multiple of 4, as lane masks, by
// mask row; at the odd sizes the mask sits three columns to the right: column (X + 1) mod 4.
constexpr uint64_t dot_lanes(int row, int shift) {
    uint64_t m = 0;
    for (int j = 0; j < 4; ++j)
        if (ARCADE_DOTS[row][(j + shift) & 3]) m |= 0xffffull << (16 * j);
    return m;
}
template <int Size> constexpr uint64_t DOT_LANES[4] = {
    dot_lanes(0, Size & 1), dot_lanes(1, Size & 1), dot_lanes(2, Size & 1), dot_lanes(3, Size & 1)};

// Whole words: every lane takes its covering pixel on a dot and its dimmed value elsewhere.
template <int Size, int Level> struct ArcadeRule {
    typedef Pixel555 Prep;
    static Prep prep(Pixel555 c) { return c; }
    static uint64_t word(Prep a, Prep b, Prep c, Prep d, int, int Y, int) {
        const uint64_t w = pack4(a, b, c, d), dots = DOT_LANES<Size>[Y & 3];
        return (w & dots) | (word_dim<Level>(w) & ~dots);
    }
    static bool row(int) { return true; }
};

} // namespace

// Size 2 takes its source rows in pairs (four output rows, the whole mask); sizes 3 and 5
// draw any height row by row, size 4 carries the whole mask in every block.
#define ARCADE_FAMILY(NAME, LEVEL)                                                                 \
    void NAME##_2x(BLITTER_ARGS) {                                                                 \
        units_2x<ArcadeRule<2, LEVEL>, true>(src, srcPitch, delta, dst, dstPitch, width, height);  \
    }                                                                                              \
    void NAME##_3x(BLITTER_ARGS) {                                                                 \
        units_groups<3, ArcadeRule<3, LEVEL>, false, false>(src, srcPitch, delta, dst, dstPitch,   \
                                                            width, height);                        \
    }                                                                                              \
    void NAME##_4x(BLITTER_ARGS) {                                                                 \
        units_4x<ArcadeRule<4, LEVEL>, false>(src, srcPitch, delta, dst, dstPitch, width, height); \
    }                                                                                              \
    void NAME##_5x(BLITTER_ARGS) {                                                                 \
        units_groups<5, ArcadeRule<5, LEVEL>, false, false>(src, srcPitch, delta, dst, dstPitch,   \
                                                            width, height);                        \
    }

ARCADE_FAMILY(blit_arcade, 0)
ARCADE_FAMILY(blit_arcade_25pct, 25)
ARCADE_FAMILY(blit_arcade_50pct, 50)
ARCADE_FAMILY(blit_arcade_75pct, 75)
