// Test-only reference: the straightforward form of the library's blit_arcade.cpp, inside
// namespace ref. The library's fast paths must match it pixel for pixel and byte for byte in
// the delta buffer (golden_test.cpp).
// Arcade at levels 0, 25, 50 and 75, sizes 2 to 5: a 4 x 4 dot mask laid over the output
// from its top left; dots show the covering pixel, every other pixel is written dimmed
// (level 0: as 0). Walks of blit_units.h; runs on the scaling thread.
#include "ref_units.h"
#include "ref.h"

namespace ref {

namespace {

// Mask row Y mod 4; 1 marks a dot.
constexpr uint8_t ARCADE_DOTS[4][4] = {
    /* row 0 */ {1, 0, 0, 0},
    /* row 1 */ {1, 0, 1, 0},
    /* row 2 */ {0, 0, 1, 0},
    /* row 3 */ {1, 0, 1, 0},
};

// At the odd sizes the mask sits three columns to the right: column (X + 1) mod 4.
template <int Size, int Level> struct ArcadeRule {
    static Pixel555 pixel(Pixel555 c, int X, int Y, int) {
        return ARCADE_DOTS[Y & 3][(X + (Size & 1)) & 3] ? c : dim<Level>(c);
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

} // namespace ref
