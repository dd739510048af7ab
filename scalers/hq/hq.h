// The HQ2X, HQ3X and HQ4X scalers and the colour-difference table they share.
// blitter_init calls hq_build_yuv_table once at start-up, on the main thread, before the
// scaling thread exists; the three scalers run on the scaling thread through the scaler list
// and only read the table afterwards.
#pragma once
#include <cstdint>
#include "scalers/blitter.h"

// Y, U and V of every 16-bit pixel value: bits 23-16 Y, 15-8 U, 7-0 V, bits 31-24 zero.
// Indexed by the raw value; entries p and p + 0x8000 are equal.
extern uint32_t gHQYUVTable[65536];

// Fills gHQYUVTable. Called once by blitter_init; a second call rewrites the same values.
void hq_build_yuv_table(void);

// The scalers of the rows "HQ2X", "HQ3X" and "HQ4X". They need srcPitch = 2 * width, read
// the frame and the one pixel after it, keep a copy of the frame in the delta buffer from
// byte 0 ((width * height + 1) * 2 bytes, the last slot for the pixel after the frame), and
// write only the output rectangle of width * N by height * N pixels.
void blit_hq_2x(const Pixel555 *src, uint32_t srcPitch, void *delta, Pixel555 *dst,
                uint32_t dstPitch, int32_t width, int32_t height);
void blit_hq_3x(const Pixel555 *src, uint32_t srcPitch, void *delta, Pixel555 *dst,
                uint32_t dstPitch, int32_t width, int32_t height);
void blit_hq_4x(const Pixel555 *src, uint32_t srcPitch, void *delta, Pixel555 *dst,
                uint32_t dstPitch, int32_t width, int32_t height);
