// The information placard: a short text on a light grey panel near the bottom left corner
// of the front image, shown for two seconds and faded out over half a second.
// Owns the placard's text, bitmap and start time. fDisplayPlacardBuiltIn runs on the main
// thread and changes that state only under the render lock; fPlacardActive and
// fPlacardDraw run on the scaling thread with the render lock held.
#pragma once
#include <cstdint>

#include "scalers/blitter.h"

constexpr double QB_PLACARD_SHOW_SECONDS = 2.0;
constexpr double QB_PLACARD_END_SECONDS = 2.5;
constexpr int32_t QB_PLACARD_FONT_PIXELS = 12; // DejaVu Sans at a fixed pixel size

// Built-in body of the public entry point fDisplayPlacard (UTF-8 text). Does nothing while
// QB::Interface::DisplayPlacards is off.
void fDisplayPlacardBuiltIn(const char *text);

uint8_t fPlacardActive(); // a placard is showing
// Copies or fades the placard over the front image, clipped to it; ends it after 2.5 s.
void fPlacardDraw(Pixel555 *front, int32_t frontWidth, int32_t frontHeight);

// For tests and the screenshot code: the current text ("" before any) and bitmap size.
const char *fPlacardText();
void fPlacardSize(int32_t *width, int32_t *height);
