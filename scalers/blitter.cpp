// The scaler table and the library's start-up.
// blitter_init runs once on the main thread, before the scaling thread exists.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "scalers/blit_internal.h"
#ifdef OMBREL_SCALERS_HQ
#include "scalers/hq/hq.h"
#endif

// All rows of one name together, sizes ascending; the front end lists the names in order of
// first appearance and falls back on the first row.
// clang-format off
const BlitterDef gBlitterTable[NUM_BLITTERS + 1] = {
    /* size, name,              function */
    {1, "Plain",             blit_plain_1x},
    {2, "Plain",             blit_plain_2x},
    {3, "Plain",             blit_plain_3x},
    {4, "Plain",             blit_plain_4x},
    {5, "Plain",             blit_plain_5x},
    {1, "Horizontal",        blit_horizontal_1x},
    {2, "Horizontal",        blit_horizontal_2x},
    {3, "Horizontal",        blit_horizontal_3x},
    {4, "Horizontal",        blit_horizontal_4x},
    {5, "Horizontal",        blit_horizontal_5x},
    {1, "Horizontal 25%",    blit_horizontal_25pct_1x},
    {2, "Horizontal 25%",    blit_horizontal_25pct_2x},
    {3, "Horizontal 25%",    blit_horizontal_25pct_3x},
    {4, "Horizontal 25%",    blit_horizontal_25pct_4x},
    {5, "Horizontal 25%",    blit_horizontal_25pct_5x},
    {1, "Horizontal 50%",    blit_horizontal_50pct_1x},
    {2, "Horizontal 50%",    blit_horizontal_50pct_2x},
    {3, "Horizontal 50%",    blit_horizontal_50pct_3x},
    {4, "Horizontal 50%",    blit_horizontal_50pct_4x},
    {5, "Horizontal 50%",    blit_horizontal_50pct_5x},
    {1, "Horizontal 75%",    blit_horizontal_75pct_1x},
    {2, "Horizontal 75%",    blit_horizontal_75pct_2x},
    {3, "Horizontal 75%",    blit_horizontal_75pct_3x},
    {4, "Horizontal 75%",    blit_horizontal_75pct_4x},
    {5, "Horizontal 75%",    blit_horizontal_75pct_5x},
    {1, "Vertical",          blit_vertical_1x},
    {2, "Vertical",          blit_vertical_2x},
    {3, "Vertical",          blit_vertical_3x},
    {4, "Vertical",          blit_vertical_4x},
    {5, "Vertical",          blit_vertical_5x},
    {1, "Vertical 25%",      blit_vertical_25pct_1x},
    {2, "Vertical 25%",      blit_vertical_25pct_2x},
    {3, "Vertical 25%",      blit_vertical_25pct_3x},
    {4, "Vertical 25%",      blit_vertical_25pct_4x},
    {5, "Vertical 25%",      blit_vertical_25pct_5x},
    {1, "Vertical 50%",      blit_vertical_50pct_1x},
    {2, "Vertical 50%",      blit_vertical_50pct_2x},
    {3, "Vertical 50%",      blit_vertical_50pct_3x},
    {4, "Vertical 50%",      blit_vertical_50pct_4x},
    {5, "Vertical 50%",      blit_vertical_50pct_5x},
    {1, "Vertical 75%",      blit_vertical_75pct_1x},
    {2, "Vertical 75%",      blit_vertical_75pct_2x},
    {3, "Vertical 75%",      blit_vertical_75pct_3x},
    {4, "Vertical 75%",      blit_vertical_75pct_4x},
    {5, "Vertical 75%",      blit_vertical_75pct_5x},
    {1, "Interleaved",       blit_interleaved_1x},
    {2, "Interleaved",       blit_interleaved_2x},
    {3, "Interleaved",       blit_interleaved_3x},
    {4, "Interleaved",       blit_interleaved_4x},
    {5, "Interleaved",       blit_interleaved_5x},
    {1, "Interpolated",      blit_interpolated_1x},
    {2, "Interpolated",      blit_interpolated_2x},
    {3, "Interpolated",      blit_interpolated_3x},
    {4, "Interpolated",      blit_interpolated_4x},
    {5, "Interpolated",      blit_interpolated_5x},
    {1, "Interpolated 25%",  blit_interpolated_25pct_1x},
    {2, "Interpolated 25%",  blit_interpolated_25pct_2x},
    {3, "Interpolated 25%",  blit_interpolated_25pct_3x},
    {4, "Interpolated 25%",  blit_interpolated_25pct_4x},
    {5, "Interpolated 25%",  blit_interpolated_25pct_5x},
    {1, "Interpolated 50%",  blit_interpolated_50pct_1x},
    {2, "Interpolated 50%",  blit_interpolated_50pct_2x},
    {3, "Interpolated 50%",  blit_interpolated_50pct_3x},
    {4, "Interpolated 50%",  blit_interpolated_50pct_4x},
    {5, "Interpolated 50%",  blit_interpolated_50pct_5x},
    {1, "Interpolated 75%",  blit_interpolated_75pct_1x},
    {2, "Interpolated 75%",  blit_interpolated_75pct_2x},
    {3, "Interpolated 75%",  blit_interpolated_75pct_3x},
    {4, "Interpolated 75%",  blit_interpolated_75pct_4x},
    {5, "Interpolated 75%",  blit_interpolated_75pct_5x},
    {1, "Blur",              blit_blur_1x},
    {2, "Blur",              blit_blur_2x},
    {3, "Blur",              blit_blur_3x},
    {4, "Blur",              blit_blur_4x},
    {2, "RGB Mode",          blit_rgb_mode_2x},
    {3, "RGB Mode",          blit_rgb_mode_3x},
    {4, "RGB Mode",          blit_rgb_mode_4x},
    {5, "RGB Mode",          blit_rgb_mode_5x},
    {2, "Arcade",            blit_arcade_2x},
    {3, "Arcade",            blit_arcade_3x},
    {4, "Arcade",            blit_arcade_4x},
    {5, "Arcade",            blit_arcade_5x},
    {2, "Arcade 25%",        blit_arcade_25pct_2x},
    {3, "Arcade 25%",        blit_arcade_25pct_3x},
    {4, "Arcade 25%",        blit_arcade_25pct_4x},
    {5, "Arcade 25%",        blit_arcade_25pct_5x},
    {2, "Arcade 50%",        blit_arcade_50pct_2x},
    {3, "Arcade 50%",        blit_arcade_50pct_3x},
    {4, "Arcade 50%",        blit_arcade_50pct_4x},
    {5, "Arcade 50%",        blit_arcade_50pct_5x},
    {2, "Arcade 75%",        blit_arcade_75pct_2x},
    {3, "Arcade 75%",        blit_arcade_75pct_3x},
    {4, "Arcade 75%",        blit_arcade_75pct_4x},
    {5, "Arcade 75%",        blit_arcade_75pct_5x},
#ifdef OMBREL_SCALERS_HQ
    {2, "HQ2X",              blit_hq_2x},
    {3, "HQ3X",              blit_hq_3x},
    {4, "HQ4X",              blit_hq_4x},
#endif
    {2, "2xSaI",             blit_2xsai_2x},
    {4, "2xSaI",             blit_2xsai_4x},
    {2, "Super 2xSaI",       blit_super_2xsai_2x},
    {4, "Super 2xSaI",       blit_super_2xsai_4x},
    {2, "Super Eagle",       blit_super_eagle_2x},
    {4, "Super Eagle",       blit_super_eagle_4x},
    {2, "Simple Smoothing",  blit_simple_smoothing_2x},
    {3, "Simple Smoothing",  blit_simple_smoothing_3x},
    {0, nullptr, nullptr},
};
// clang-format on

BlitterEntry *blitter_init() {
#ifdef OMBREL_SCALERS_HQ
    // Fills the HQ colour-difference table first, on the main thread, so that it is complete
    // before any HQ scaler in the returned list can run on the scaling thread, which only reads
    // it; a second call would write the same values again.
    hq_build_yuv_table();
#endif
    // Printed on every call, before the allocation, so it appears even when start-up then fails.
    std::printf("Scaler library 1.3 for Intel\n");
    // calloc zeroes all NUM_BLITTERS + 1 entries, so the extra last entry is already the size-0
    // end marker and every name buffer starts as zeros. At 80 bytes per entry, the list is 106 *
    // 80 = 8480 bytes with HQ built, or 103 * 80 = 8240 without.
    BlitterEntry *list = (BlitterEntry *)std::calloc(NUM_BLITTERS + 1, sizeof(BlitterEntry));
    // On allocation failure nothing else has been allocated, so there is nothing to release; any
    // HQ table built above stays in place and is still valid.
    if (!list) {
        std::printf("Initialisation failed due to lack of available memory.\n");
        // A null return means the caller has no list to walk or free.
        return nullptr;
    }
    // Copies rows 0 to NUM_BLITTERS - 1 in table order, so list index i always matches
    // gBlitterTable index i. The table's own all-zero row is not copied, because the calloc'd last
    // entry already plays that part.
    for (int i = 0; i < NUM_BLITTERS; ++i) {
        // The size is copied unchanged, so a size of 0 appears only in the terminating entry; the
        // scan for the end of the list relies on this.
        list[i].size = gBlitterTable[i].size;
        // strncpy copies at most 63 bytes, so byte 63 keeps the zero from calloc. A name of 63 or
        // more characters is cut short but still terminated, and a shorter name such as
        // "Interpolated 25%" (16 characters) is padded with zeros up to byte 63.
        std::strncpy(list[i].name, gBlitterTable[i].name, sizeof(list[i].name) - 1);
        // Only the pointer is copied. The entry calls the same scaler function as its table row,
        // with the same signature and the same width and height requirements.
        list[i].func = gBlitterTable[i].func;
    }
    // The caller owns the list and should release it with free, since it came from calloc. The
    // list does not depend on gBlitterTable staying in scope, because the names were copied into
    // each entry.
    return list;
}
