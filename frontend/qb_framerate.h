// The frame-rate digits in the top right corner of the front image, and fSetFrameRate.
// Owns pFrameRateShown and the digit glyphs. fFrameRateUpdate, fFrameRateRefresh and
// fSetFrameRate run on the main thread; fFrameRateDraw on the scaling thread.
#pragma once
#include <cstdint>

#include "scalers/blitter.h"

// The display has room for four digits; larger values show as 9999.
constexpr uint32_t QB_FRAMERATE_MAX_SHOWN = 9999;

void fFrameRateUpdate(int32_t fps); // the value the digits show, clamped to 0..9999
void fFrameRateRefresh();           // every pixel of both front buffers redrawn at their next scale
uint32_t fFrameRateShown();

// Draws the digits over the last 6 × digits pixels of rows 0 to 8 (rows 0 and 8 black).
// When the number of digits changed since the last draw into this front buffer, the whole
// corner the widest value would cover is cleared first, so no stale digit stays.
void fFrameRateDraw(Pixel555 *front, int32_t pitchBytes, int32_t width);

// Built-in body behind the public fSetFrameRate (qb_main, which forwards to the plug-in when
// it is active): a new emulated frame rate; restarts the timer and the sound when a
// window exists. 0 is a fatal assertion.
void fSetFrameRateBuiltIn(uint32_t fps);
