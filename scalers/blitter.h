// The scaler library's public interface: the pixel format, the scaler signature,
// the table of scalers and the list that blitter_init hands the front end.
// Scalers run on the front end's scaling thread; blitter_init runs once at start-up.
#pragma once
#include <cstdint>

// 16 bits in host order, bit 15 ignored: red 14-10, green 9-5, blue 4-0.
typedef uint16_t Pixel555;

// Every scaler: source, source pitch in bytes, delta buffer, destination,
// destination pitch in bytes, source width (a multiple of 4) and height (even).
typedef void (*BlitterFunc)(const Pixel555 *src, uint32_t srcPitch, void *delta, Pixel555 *dst,
                            uint32_t dstPitch, int32_t width, int32_t height);
