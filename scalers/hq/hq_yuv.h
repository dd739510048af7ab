// The YUV difference test of the HQnX scalers, on entries of gHQYUVTable. Used inline by
// the pixel driver (neighbour pattern) and the case tables (edge pairs), on the scaling
// thread; pure functions.
#pragma once
#include <cstdint>
#include "scalers/hq/hq.h"

// Forced inline: the helpers of the hot loops must never become calls.
#ifndef HQ_INLINE
#define HQ_INLINE inline __attribute__((always_inline))
#endif

// Two table entries differ when |dY| > 48, |dU| > 7 or |dV| > 6. The fields are compared in
// place; equal entries are always alike.
HQ_INLINE bool hq_yuv_differ(uint32_t a, uint32_t b) {
    int32_t dy = int32_t(a & 0xFF0000) - int32_t(b & 0xFF0000);
    int32_t du = int32_t(a & 0xFF00) - int32_t(b & 0xFF00);
    int32_t dv = int32_t(a & 0xFF) - int32_t(b & 0xFF);
    dy = dy < 0 ? -dy : dy;
    du = du < 0 ? -du : du;
    dv = dv < 0 ? -dv : dv;
    return (dy > 0x300000) | (du > 0x700) | (dv > 6);
}

// The test on two pixel values: equal values are alike without a table read.
HQ_INLINE bool hq_pixels_differ(Pixel555 a, Pixel555 b) {
    return a != b && hq_yuv_differ(gHQYUVTable[a], gHQYUVTable[b]);
}
