// The colour-difference table of the HQnX scalers, built once at start-up.
#include "scalers/hq/hq.h"

uint32_t gHQYUVTable[65536];

void hq_build_yuv_table(void) {
    for (uint32_t p = 0; p < 65536; p++) {
        // Channels widened to 8 bits; all three are multiples of 8, so no shift rounds.
        int32_t r = int32_t((p >> 10) & 0x1F) << 3;
        int32_t g = int32_t((p >> 5) & 0x1F) << 3;
        int32_t b = int32_t(p & 0x1F) << 3;
        uint32_t y = uint32_t((r + g + b) >> 2);
        uint32_t u = uint32_t(128 + ((r - b) >> 2));
        uint32_t v = uint32_t(128 + ((2 * g - r - b) >> 3));
        gHQYUVTable[p] = (y << 16) | (u << 8) | v;
    }
}
