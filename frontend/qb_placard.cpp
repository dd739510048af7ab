// The placard's state, and its copy and fade over the front image (scaling thread). The text
// is rendered into the bitmap by fPlacardRenderText (qb_placard_text.cpp). Every change of
// the state below happens with gBlitThreadLock held.
#include "qb_placard.h"

#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/clock.h"
#include "qb_main.h"
#include "qb_prefs.h"
#include "qb_render.h"

// Text of the current placard, compared with each new text so that a repeat reuses the bitmap.
static std::string pPlacardString;
static double pPlacardStartTime = 0;
static uint8_t pPlacardShowing = 0;
static int32_t pPlacardBufferWidth = 0, pPlacardBufferHeight = 0;
// The malloc'd bitmap from fPlacardRenderText, owned here and freed when a new one replaces it.
static Pixel555 *pPlacardBuffer = nullptr;

void fDisplayPlacardBuiltIn(const char *text) {
    if (!text || !fPrefsGetBool(QB_PREF_DISPLAY_PLACARDS)) return;
    if (pPlacardBuffer && pPlacardString == text) {
        // The same placard again: its full time, without a new bitmap.
        std::lock_guard<std::mutex> hold(gBlitThreadLock);
        pPlacardStartTime = platform_clock_now();
        pPlacardShowing = 1;
        return;
    }
    Pixel555 *pixels = nullptr;
    int32_t w = 0, h = 0;
    // On failure the previous placard, if any, stays as it was.
    if (!fPlacardRenderText(text, &pixels, &w, &h)) {
        QB_ASSERT(pixels != nullptr);
        return;
    }
    Pixel555 *old;
    {
        std::lock_guard<std::mutex> hold(gBlitThreadLock);
        old = pPlacardBuffer;
        pPlacardBuffer = pixels;
        pPlacardBufferWidth = w;
        pPlacardBufferHeight = h;
        pPlacardString = text;
        pPlacardStartTime = platform_clock_now();
        pPlacardShowing = 1;
    }
    // Freed after the lock is released; the scaling thread draws only with the lock held, so it
    // has finished with the old bitmap.
    free(old);
}

uint8_t fPlacardActive() { return pPlacardShowing && pPlacardBuffer ? 1 : 0; }

const char *fPlacardText() { return pPlacardString.c_str(); }

void fPlacardSize(int32_t *width, int32_t *height) {
    *width = pPlacardBufferWidth;
    *height = pPlacardBufferHeight;
}

// Mixes each 5-bit channel of a 555 pixel: the placard weighted a, the front 1 - a; at a = 0.5, 31
// over 0 gives 15.
static Pixel555 prvBlend(Pixel555 p, Pixel555 f, double a) {
    Pixel555 out = 0;
    for (int shift = 0; shift <= 10; shift += 5) {
        const int pc = (p >> shift) & 31, fc = (f >> shift) & 31;
        const int c = int(double(pc) * a + double(fc) * (1.0 - a));
        out |= Pixel555((c & 31) << shift);
    }
    return out;
}

void fPlacardDraw(Pixel555 *front, int32_t frontWidth, int32_t frontHeight) {
    if (!fPlacardActive() || !front) return;
    const double elapsed = platform_clock_now() - pPlacardStartTime;
    // Clearing the flag makes fPlacardActive report 0 until the next fDisplayPlacardBuiltIn.
    if (elapsed > QB_PLACARD_END_SECONDS || !fPrefsGetBool(QB_PREF_DISPLAY_PLACARDS)) {
        pPlacardShowing = 0;
        return;
    }
    const bool fading = elapsed >= QB_PLACARD_SHOW_SECONDS;
    // Falls from 1.0 at 2.0 s to 0 at 2.5 s; at 2.25 s it is 0.5.
    const double a = (QB_PLACARD_END_SECONDS - elapsed) * 2.0;
    // Bottom left corner, clipped to the front image.
    const int32_t x0 = 10;
    // The top row sits 30 rows above the bottom; rows falling outside the image are skipped.
    const int32_t y0 = frontHeight - 30;
    for (int32_t r = 0; r < pPlacardBufferHeight; r++) {
        const int32_t y = y0 + r;
        if (y < 0 || y >= frontHeight) continue;
        const Pixel555 *src = pPlacardBuffer + size_t(r) * pPlacardBufferWidth;
        Pixel555 *dst = front + size_t(y) * frontWidth;
        for (int32_t c = 0; c < pPlacardBufferWidth; c++) {
            const int32_t x = x0 + c;
            // Columns only grow from x0 = 10, so none can be left of the image and the first one
            // past the right edge ends the row.
            if (x >= frontWidth) break;
            // The top bit is masked off, keeping only the three 5-bit channels.
            const Pixel555 p = src[c] & 0x7FFF;
            dst[x] = fading ? prvBlend(p, dst[x], a) : p;
        }
    }
}
