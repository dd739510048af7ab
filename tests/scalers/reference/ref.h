// The reference scalers of namespace ref: the same names and table as the library, without
// HQ2X, HQ3X and HQ4X. Test-only.
#pragma once
#include "scalers/blit_internal.h"

namespace ref {

// Each function takes BLITTER_ARGS (src, srcPitch, delta, dst, dstPitch, width, height), with both
// pitches counted in bytes, and draws the frame scaled by its size in each direction. The delta
// buffer carries whatever state a family keeps between calls.
void blit_plain_1x(BLITTER_ARGS);
void blit_plain_2x(BLITTER_ARGS);
void blit_plain_3x(BLITTER_ARGS);
void blit_plain_4x(BLITTER_ARGS);
void blit_plain_5x(BLITTER_ARGS);
void blit_horizontal_1x(BLITTER_ARGS);
void blit_horizontal_2x(BLITTER_ARGS);
void blit_horizontal_3x(BLITTER_ARGS);
void blit_horizontal_4x(BLITTER_ARGS);
void blit_horizontal_5x(BLITTER_ARGS);
void blit_horizontal_25pct_1x(BLITTER_ARGS);
void blit_horizontal_25pct_2x(BLITTER_ARGS);
void blit_horizontal_25pct_3x(BLITTER_ARGS);
void blit_horizontal_25pct_4x(BLITTER_ARGS);
void blit_horizontal_25pct_5x(BLITTER_ARGS);
void blit_horizontal_50pct_1x(BLITTER_ARGS);
void blit_horizontal_50pct_2x(BLITTER_ARGS);
void blit_horizontal_50pct_3x(BLITTER_ARGS);
void blit_horizontal_50pct_4x(BLITTER_ARGS);
void blit_horizontal_50pct_5x(BLITTER_ARGS);
void blit_horizontal_75pct_1x(BLITTER_ARGS);
void blit_horizontal_75pct_2x(BLITTER_ARGS);
void blit_horizontal_75pct_3x(BLITTER_ARGS);
void blit_horizontal_75pct_4x(BLITTER_ARGS);
void blit_horizontal_75pct_5x(BLITTER_ARGS);
void blit_vertical_1x(BLITTER_ARGS);
void blit_vertical_2x(BLITTER_ARGS);
void blit_vertical_3x(BLITTER_ARGS);
void blit_vertical_4x(BLITTER_ARGS);
void blit_vertical_5x(BLITTER_ARGS);
void blit_vertical_25pct_1x(BLITTER_ARGS);
void blit_vertical_25pct_2x(BLITTER_ARGS);
void blit_vertical_25pct_3x(BLITTER_ARGS);
void blit_vertical_25pct_4x(BLITTER_ARGS);
void blit_vertical_25pct_5x(BLITTER_ARGS);
void blit_vertical_50pct_1x(BLITTER_ARGS);
void blit_vertical_50pct_2x(BLITTER_ARGS);
void blit_vertical_50pct_3x(BLITTER_ARGS);
void blit_vertical_50pct_4x(BLITTER_ARGS);
void blit_vertical_50pct_5x(BLITTER_ARGS);
void blit_vertical_75pct_1x(BLITTER_ARGS);
void blit_vertical_75pct_2x(BLITTER_ARGS);
void blit_vertical_75pct_3x(BLITTER_ARGS);
void blit_vertical_75pct_4x(BLITTER_ARGS);
void blit_vertical_75pct_5x(BLITTER_ARGS);
void blit_interleaved_1x(BLITTER_ARGS);
void blit_interleaved_2x(BLITTER_ARGS);
void blit_interleaved_3x(BLITTER_ARGS);
void blit_interleaved_4x(BLITTER_ARGS);
void blit_interleaved_5x(BLITTER_ARGS);
void blit_interpolated_1x(BLITTER_ARGS);
void blit_interpolated_2x(BLITTER_ARGS);
void blit_interpolated_3x(BLITTER_ARGS);
void blit_interpolated_4x(BLITTER_ARGS);
void blit_interpolated_5x(BLITTER_ARGS);
void blit_interpolated_25pct_1x(BLITTER_ARGS);
void blit_interpolated_25pct_2x(BLITTER_ARGS);
void blit_interpolated_25pct_3x(BLITTER_ARGS);
void blit_interpolated_25pct_4x(BLITTER_ARGS);
void blit_interpolated_25pct_5x(BLITTER_ARGS);
void blit_interpolated_50pct_1x(BLITTER_ARGS);
void blit_interpolated_50pct_2x(BLITTER_ARGS);
void blit_interpolated_50pct_3x(BLITTER_ARGS);
void blit_interpolated_50pct_4x(BLITTER_ARGS);
void blit_interpolated_50pct_5x(BLITTER_ARGS);
void blit_interpolated_75pct_1x(BLITTER_ARGS);
void blit_interpolated_75pct_2x(BLITTER_ARGS);
void blit_interpolated_75pct_3x(BLITTER_ARGS);
void blit_interpolated_75pct_4x(BLITTER_ARGS);
void blit_interpolated_75pct_5x(BLITTER_ARGS);
// Size 1 ignores delta and redraws every pixel on every call. Sizes 2 to 4 keep one stored row per
// source row in delta and redraw only the pixels whose neighbourhood has changed.
void blit_blur_1x(BLITTER_ARGS);
void blit_blur_2x(BLITTER_ARGS);
void blit_blur_3x(BLITTER_ARGS);
void blit_blur_4x(BLITTER_ARGS);
// RGB Mode and Arcade start at size 2 and have no 1x form. Arcade at level 0 writes every pixel
// off the dot mask as 0.
void blit_rgb_mode_2x(BLITTER_ARGS);
void blit_rgb_mode_3x(BLITTER_ARGS);
void blit_rgb_mode_4x(BLITTER_ARGS);
void blit_rgb_mode_5x(BLITTER_ARGS);
void blit_arcade_2x(BLITTER_ARGS);
void blit_arcade_3x(BLITTER_ARGS);
void blit_arcade_4x(BLITTER_ARGS);
void blit_arcade_5x(BLITTER_ARGS);
void blit_arcade_25pct_2x(BLITTER_ARGS);
void blit_arcade_25pct_3x(BLITTER_ARGS);
void blit_arcade_25pct_4x(BLITTER_ARGS);
void blit_arcade_25pct_5x(BLITTER_ARGS);
void blit_arcade_50pct_2x(BLITTER_ARGS);
void blit_arcade_50pct_3x(BLITTER_ARGS);
void blit_arcade_50pct_4x(BLITTER_ARGS);
void blit_arcade_50pct_5x(BLITTER_ARGS);
void blit_arcade_75pct_2x(BLITTER_ARGS);
void blit_arcade_75pct_3x(BLITTER_ARGS);
void blit_arcade_75pct_4x(BLITTER_ARGS);
void blit_arcade_75pct_5x(BLITTER_ARGS);
// The SaI family comes only at sizes 2 and 4. Size 4 runs the size-2 function twice through a
// scratch picture that starts width x 8 bytes into delta, with rows width x 4 + 8 bytes apart.
// That picture relies on the black left around it.
void blit_2xsai_2x(BLITTER_ARGS);
void blit_2xsai_4x(BLITTER_ARGS);
void blit_super_2xsai_2x(BLITTER_ARGS);
void blit_super_2xsai_4x(BLITTER_ARGS);
void blit_super_eagle_2x(BLITTER_ARGS);
void blit_super_eagle_4x(BLITTER_ARGS);
// The EPX rule is used at size 2 and the Scale3x rule at size 3. The delta buffer holds three
// planes of width x height pixels (F, B, H), and size 3 adds two more slots after them.
void blit_simple_smoothing_2x(BLITTER_ARGS);
void blit_simple_smoothing_3x(BLITTER_ARGS);

extern uint8_t gInterleaveCounter1x, gInterleaveCounter2x, gInterleaveCounter3x,
    gInterleaveCounter4x, gInterleaveCounter5x;
void blit_interleaved_reset_counters();

// 102 is the count of functions declared above: 25 plain and horizontal, 20 vertical, 5
// interleaved, 20 interpolated, 4 blur, 4 RGB Mode, 16 arcade, 6 SaI and 2 smoothing. Adding a
// declaration means raising this number and adding an entry to the table.
constexpr int NUM_REF_BLITTERS = 102;
// The definition of table must supply its BlitterDef entries within this declared size. An
// initializer with more entries than NUM_REF_BLITTERS does not compile.
extern const BlitterDef table[NUM_REF_BLITTERS];

} // namespace ref
