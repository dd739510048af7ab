// The frame-rate digits and fSetFrameRate.
#include "qb_framerate.h"

#include <atomic>

#include "qb_main.h"
#include "qb_main_loop.h"
#include "qb_render.h"
#include "qb_sound.h"
#include "qb_window.h"

static std::atomic<uint32_t> pFrameRateShown{0};

// Digits drawn last into each front buffer, so a change in their number clears the old ones.
// Scaling thread only.
static uint32_t pDigitsDrawn[2] = {0, 0};

static constexpr Pixel555 LIT = 0x37E1; // bright green
static constexpr int GLYPH_W = 6, GLYPH_H = 7;

// Ten glyphs of 7 rows of 6 pixels; bit 5 is the leftmost pixel.
// clang-format off
static const uint8_t pFrameRateGlyphs[10][GLYPH_H] = {
    /* 0 */ {0x0C, 0x12, 0x12, 0x12, 0x12, 0x12, 0x0C},
    /* 1 */ {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x04},
    /* 2 */ {0x0C, 0x12, 0x02, 0x04, 0x08, 0x10, 0x1E},
    /* 3 */ {0x0C, 0x12, 0x02, 0x04, 0x02, 0x12, 0x0C},
    /* 4 */ {0x02, 0x06, 0x0A, 0x12, 0x1E, 0x02, 0x02},
    /* 5 */ {0x1E, 0x10, 0x1C, 0x02, 0x02, 0x12, 0x0C},
    /* 6 */ {0x0C, 0x10, 0x1C, 0x12, 0x12, 0x12, 0x0C},
    /* 7 */ {0x1E, 0x02, 0x04, 0x04, 0x08, 0x08, 0x08},
    /* 8 */ {0x0C, 0x12, 0x12, 0x0C, 0x12, 0x12, 0x0C},
    /* 9 */ {0x0C, 0x12, 0x12, 0x12, 0x0E, 0x02, 0x0C},
};
// clang-format on

void fFrameRateUpdate(int32_t fps) {
    uint32_t v = fps < 0 ? 0 : uint32_t(fps);
    if (v > QB_FRAMERATE_MAX_SHOWN) v = QB_FRAMERATE_MAX_SHOWN;
    pFrameRateShown.store(v, std::memory_order_relaxed);
}

uint32_t fFrameRateShown() { return pFrameRateShown.load(std::memory_order_relaxed); }

void fFrameRateRefresh() { fRenderForceClear(); }

static uint32_t prvDigitCount(uint32_t v) { return v < 10 ? 1 : v < 100 ? 2 : v < 1000 ? 3 : 4; }

void fFrameRateDraw(Pixel555 *front, int32_t pitchBytes, int32_t width) {
    if (!front || width <= 0 || pitchBytes <= 0) return;
    const uint32_t v = fFrameRateShown();
    const uint32_t n = prvDigitCount(v);
    const int32_t pitch = pitchBytes / int32_t(sizeof(Pixel555));

    int slot = front == gFrontVideoBuffer[0] ? 0 : front == gFrontVideoBuffer[1] ? 1 : -1;
    if (slot >= 0 && pDigitsDrawn[slot] > n) {
        // Fewer digits than last time: blank the columns the old value covered and have the
        // next scale into this set restore the picture under them.
        const int32_t oldW = 6 * int32_t(pDigitsDrawn[slot]);
        const int32_t x0 = width - (oldW < width ? oldW : width);
        for (int32_t row = 0; row < 9; row++)
            for (int32_t x = x0; x < width; x++)
                front[row * pitch + x] = 0;
        gForceClear[slot].store(1, std::memory_order_release);
    }
    if (slot >= 0) pDigitsDrawn[slot] = n;

    const int32_t areaW = int32_t(6 * n);
    const int32_t left = width - areaW;
    uint32_t digits[4];
    uint32_t rest = v;
    for (int32_t d = int32_t(n) - 1; d >= 0; d--) {
        digits[d] = rest % 10;
        rest /= 10;
    }
    for (int32_t row = 0; row < 9; row++) {
        for (int32_t x = 0; x < areaW; x++) {
            const int32_t col = left + x;
            if (col < 0) continue; // a front image narrower than the digits
            Pixel555 p = 0;
            if (row >= 1 && row <= 7) {
                const uint8_t bits = pFrameRateGlyphs[digits[x / GLYPH_W]][row - 1];
                p = (bits >> (GLYPH_W - 1 - x % GLYPH_W)) & 1 ? LIT : 0;
            }
            front[row * pitch + col] = p;
        }
    }
}

void fSetFrameRateBuiltIn(uint32_t fps) {
    // A rate of 0 would divide by zero in the tick interval and the sound buffer size.
    QB_ASSERT(fps != 0);
    if (fps == 0 || !gConfigParameters) return;
    if (fps == gConfigParameters->framerate) return;
    fTimerStop();
    fSoundStop();
    gConfigParameters->framerate = fps;
    if (fWindowExists()) {
        fTimerStart();
        fSoundStart();
    }
}
