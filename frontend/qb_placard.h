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

// The public entry point fDisplayPlacard (qb_main) forwards to the plug-in when
// it is active and otherwise runs this: a new placard of UTF-8 text, or the same one shown
// again for its full time. Does nothing while QB::Interface::DisplayPlacards is off.
void fDisplayPlacardBuiltIn(const char *text);

uint8_t fPlacardActive(); // a placard is showing
// Copies or fades the placard over the front image, clipped to it; ends it after 2.5 s.
void fPlacardDraw(Pixel555 *front, int32_t frontWidth, int32_t frontHeight);

// The current text ("" before any) and bitmap size; main thread.
const char *fPlacardText();
void fPlacardSize(int32_t *width, int32_t *height);

// Renders text as a placard bitmap (grey panel, black outline, black text in DejaVu Sans)
// into a new malloc'd buffer of *width × *height pixels, first row at the top. Returns 0 when
// the text cannot be measured or the buffer not allocated. Main thread (qb_placard_text.cpp).
uint8_t fPlacardRenderText(const char *text, Pixel555 **pixels, int32_t *width, int32_t *height);
