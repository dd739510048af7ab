// Test-only reference: the straightforward form of the library's blit_rgb.cpp, inside
// namespace ref. The library's fast paths must match it pixel for pixel and byte for byte in
// the delta buffer (golden_test.cpp).
// RGB Mode at sizes 2 to 5: every output pixel is its covering pixel tinted by a kind
// taken from a fixed pattern of eight-pixel runs. Walks of blit_units.h; runs on the
// scaling thread.
#include "ref_units.h"
#include "ref.h"

namespace ref {

namespace {

// D dimmed, R red, B blue, G green, X full, g dimmed green (the G weights over D).
enum Kind : uint8_t { D, R, B, G, X, g };

// Per-channel weights k: a channel c becomes floor(c * k / 128).
constexpr uint8_t KIND_WEIGHTS[5][3] = {
    /* D */ {89, 89, 89},
    /* R */ {128, 74, 111},
    /* B */ {74, 111, 128},
    /* G */ {111, 128, 74},
    /* X */ {128, 128, 128},
};

constexpr Pixel555 weigh(Pixel555 c, const uint8_t k[3]) {
    const unsigned r = ((c >> 10) & 31) * k[0] >> 7;
    const unsigned gr = ((c >> 5) & 31) * k[1] >> 7;
    const unsigned b = (c & 31) * k[2] >> 7;
    return (Pixel555)(r << 10 | gr << 5 | b);
}

constexpr Pixel555 tint(Pixel555 c, Kind kind) {
    return kind == g ? weigh(weigh(c, KIND_WEIGHTS[D]), KIND_WEIGHTS[G])
                     : weigh(c, KIND_WEIGHTS[kind]);
}

// Sizes 2 and 4: by output row Y mod 4 and column X mod 8, on the output grid.
constexpr Kind PATTERN_EVEN[4][8] = {
    /* row 0 */ {D, D, D, D, D, R, B, G},
    /* row 1 */ {D, R, B, G, D, R, B, G},
    /* row 2 */ {D, R, B, G, D, D, D, D},
    /* row 3 */ {D, R, B, G, D, R, B, G},
};
// Sizes 3 and 5: by the row inside each source row's block and column X mod 8.
constexpr Kind PATTERN_ODD[5][8] = {
    /* row 0 */ {D, D, D, D, X, R, B, g},
    /* row 1 */ {X, R, B, g, X, R, B, g},
    /* row 2 */ {X, R, B, g, D, D, D, D},
    /* row 3 */ {X, R, B, g, X, R, B, g},
    /* row 4 */ {X, R, B, g, X, R, B, g},
};

template <int Size> struct RgbRule {
    static Pixel555 pixel(Pixel555 c, int Xo, int Y, int r) {
        return tint(c, (Size & 1) ? PATTERN_ODD[r][Xo & 7] : PATTERN_EVEN[Y & 3][Xo & 7]);
    }
    static bool row(int) { return true; }
};

} // namespace

// Size 2 takes its source rows in pairs. Sizes 3 and 5 walk groups of four, so a width
// that is a multiple of 4 but not of 8 still gets its last group drawn.
void blit_rgb_mode_2x(BLITTER_ARGS) {
    units_2x<RgbRule<2>, true>(src, srcPitch, delta, dst, dstPitch, width, height);
}
void blit_rgb_mode_3x(BLITTER_ARGS) {
    units_groups<3, RgbRule<3>, false, false>(src, srcPitch, delta, dst, dstPitch, width, height);
}
void blit_rgb_mode_4x(BLITTER_ARGS) {
    units_4x<RgbRule<4>, false>(src, srcPitch, delta, dst, dstPitch, width, height);
}
void blit_rgb_mode_5x(BLITTER_ARGS) {
    units_groups<5, RgbRule<5>, false, false>(src, srcPitch, delta, dst, dstPitch, width, height);
}

} // namespace ref
