// Link-time stand-ins for the modules around the main loop and the video path.
#include "video_fakes.h"

#include <cstdlib>
#include <cstring>

#include "platform/clock.h"
#include "platform/timer.h"
#include "qb_file.h"
#include "qb_main.h"
#include "qb_prefs.h"
#include "qb_prefs_window.h"
#include "qb_render.h"
#include "qb_screenshot.h"
#include "qb_sound.h"
#include "qb_placard.h"
#include "qb_view.h"
#include "qb_window.h"

// Records each call the main loop and video path make into the modules around them, as counters
// and lists in gFakes, and answers from its fields: preferences from its ints and strings maps,
// the clock from its now, sound buffers while soundFree lasts. fakes_reset must run before each
// test, since it rebuilds gFakes, injects the clock and points gConfigParameters at a fresh block.
// The blitter list's scalers copy by nearest neighbour, and gFakeScaleHook lets a test run its own
// code inside every scale.
VideoFakes gFakes;

static QBConfigParameters pConfig;
static std::vector<QBButton> pButtons;

static double prvFakeNow() { return gFakes.now; }

void fakes_reset(std::vector<QBButton> buttons) {
    gFakes = VideoFakes();
    gFakeScaleHook = nullptr;
    // A placard left showing by an earlier test ends: the preference off ends it at a draw.
    Pixel555 dummy = 0;
    // The ints map was just emptied, so the placard preference reads as 0 during this 1 × 1 draw;
    // the preference is turned on only afterwards, which is why this draw must come first.
    fPlacardDraw(&dummy, 1, 1);
    gFakes.ints[QB_PREF_DISPLAY_PLACARDS] = 1;
    gFakes.ints[QB_PREF_LIMIT_SPEED] = 1;
    gFakes.ints[QB_PREF_PAUSE_IN_BACKGROUND] = 1;
    gFakes.ints[QB_PREF_SOUND_ENABLED] = 1;
    gFakes.ints[QB_PREF_BLITTER_SIZE] = 1;
    gFakes.strings[QB_PREF_BLITTER_TYPE] = "Plain";
    platform_clock_inject(prvFakeNow);
    pButtons = buttons;
    // A value-initialised QBButton is appended to end the list, and pButtons keeps the array alive
    // because pConfig.buttons points into its storage.
    pButtons.push_back(QBButton{});
    memset(&pConfig, 0, sizeof pConfig);
    pConfig.version = QB_CONFIG_VERSION;
    strcpy(pConfig.app_name, "Ombrel");
    pConfig.framerate = 60;
    pConfig.uses_sound = 1;
    pConfig.frequency = 44100;
    pConfig.sample_bits = 16;
    pConfig.video_width = 256;
    pConfig.video_height = 192;
    pConfig.buttons = pButtons.data();
    // pConfig is static, so this pointer stays valid until the next reset rewrites the same block.
    gConfigParameters = &pConfig;
}

// ---- qb_main ----
uint8_t gPluginActive = 0;
void *gPluginBundle = nullptr;
QBPluginEntries gPlugin;
QBConfigParameters *gConfigParameters = nullptr;
uint32_t gVideoWidth = 256, gVideoHeight = 192;

void fAssert(const char *expression, const char *, int32_t) {
    gFakes.asserts.push_back(expression ? expression : "");
}
void fDisplayPlacard(const char *text) {
    gFakes.placards.push_back(text);
    fDisplayPlacardBuiltIn(text);
}

// ---- qb_prefs, qb_prefs_window ----
int32_t fPrefsGetInt(const char *key) {
    auto it = gFakes.ints.find(key);
    // A key never set reads as 0, so fPrefsGetBool reports it as false.
    return it == gFakes.ints.end() ? 0 : it->second;
}
uint8_t fPrefsGetBool(const char *key) { return fPrefsGetInt(key) != 0; }
std::string fPrefsGetString(const char *key) {
    auto it = gFakes.strings.find(key);
    // A key never set reads as an empty string.
    return it == gFakes.strings.end() ? std::string() : it->second;
}
void fPrefsAddBlitter(const char *, uint16_t) {}

// ---- platform timer ----
void platform_timer_start(double interval, PlatformTickFunc) {
    gFakes.timerStarts.push_back(interval);
    gFakes.timerRunning = true;
}
void platform_timer_stop() {
    gFakes.timerStops++;
    gFakes.timerRunning = false;
}
void platform_timer_set_interval(double interval) { gFakes.timerIntervals.push_back(interval); }
uint8_t platform_timer_running() { return gFakes.timerRunning; }

// ---- view, window ----
void fViewDrawNow() { gFakes.draws++; }
uint8_t fWindowExists() { return gFakes.windowExists; }
void fQuit() { gFakes.quits++; }

// ---- OpenGL side of the renderer ----
uint32_t gViewWidth = 0, gViewHeight = 0;
int32_t gSkipDrawCount = 0;
uint8_t gRendererInited = 0;
void fRenderSetupTextures() { gFakes.setupTextures++; }
void fRenderInitGL() {
    gFakes.initGL++;
    // Both ready flags are cleared before the forced clear, so no frame handed over before this
    // set-up counts as ready.
    gFrameReady[0] = 0;
    gFrameReady[1] = 0;
    fRenderForceClear();
}
void fRenderSetSwapInterval() { gFakes.swapIntervals++; }

// ---- sound ----
void fSoundStart() { gFakes.soundStarts++; }
void fSoundStop() { gFakes.soundStopsCount++; }
int16_t *fSoundNextBuffer() {
    gFakes.soundNext++;
    // The buffer is handed out only while soundFree is above 0. For example, soundFree 2 gives two
    // buffers, and the third call returns null.
    if (gFakes.soundFree <= 0) return nullptr;
    gFakes.soundFree--;
    return gFakes.soundBuffer;
}
void fSoundCommitBuffer() {
    gFakes.soundCommits++;
    gFakes.soundWaiting++;
}
// Backlog is reported only once more than four committed buffers are waiting. Nothing in this file
// lowers soundWaiting.
uint8_t fSoundBacklogged() { return gFakes.soundWaiting > 4; }
double fSoundPace() {
    gFakes.soundPaces++;
    return gFakes.soundPace;
}
void fSoundToggleRecording() {}
void fSoundQuickRecord() { gFakes.records++; }

// ---- files, screenshots, and the entry points the console's callbacks use ----
void fFileQuickFreeze() { gFakes.freezes++; }
const char *fGetOutput(int32_t, const char *) { return nullptr; }
void fSetFreezePath(const char *) {}
void fSetHardwareCRCs(uint32_t, uint32_t, uint32_t, uint32_t) {}
void fSetPathFile(const char *, uint32_t) {}
// Reaching this ends the whole run at once.
void fFileStandardInputRefused(int32_t, size_t) { abort(); }
void fFileQuickDefrost() { gFakes.defrosts++; }
void fQuickScreenshot() { gFakes.screenshots++; }

// ---- text rendering ----
uint8_t fPlacardRenderText(const char *, Pixel555 **pixels, int32_t *width, int32_t *height) {
    gFakes.renders++;
    // The pixels are allocated with malloc, filled with placardColour and handed to the caller.
    // This file never frees them.
    const size_t n = size_t(gFakes.placardW) * gFakes.placardH;
    Pixel555 *p = static_cast<Pixel555 *>(malloc(n * sizeof(Pixel555)));
    for (size_t i = 0; i < n; i++)
        p[i] = gFakes.placardColour;
    *pixels = p;
    *width = gFakes.placardW;
    *height = gFakes.placardH;
    return 1;
}

// ---- scaler list ----
void (*gFakeScaleHook)() = nullptr;

// Copies the frame scaled by S, nearest neighbour, redrawing every pixel.
template <int S>
static void prvScale(const Pixel555 *src, uint32_t srcPitch, void *, Pixel555 *dst,
                     uint32_t dstPitch, int32_t width, int32_t height) {
    if (gFakeScaleHook) gFakeScaleHook();
    // Pitches are in bytes, so they are halved to count Pixel555 units. Destination (x, y) takes
    // source (x / S, y / S); at S = 2, destination (5, 3) reads source (2, 1).
    for (int32_t y = 0; y < height * S; y++)
        for (int32_t x = 0; x < width * S; x++)
            dst[size_t(y) * (dstPitch / 2) + x] = src[size_t(y / S) * (srcPitch / 2) + x / S];
}
// Same as prvScale but with every pixel's low bit flipped, so the choice can be told apart.
template <int S>
static void prvTwin(const Pixel555 *src, uint32_t srcPitch, void *d, Pixel555 *dst,
                    uint32_t dstPitch, int32_t width, int32_t height) {
    prvScale<S>(src, srcPitch, d, dst, dstPitch, width, height);
    // XOR with 1 flips only the lowest bit of each pixel, so Twin output differs from Plain by
    // exactly 1 everywhere.
    for (int32_t y = 0; y < height * S; y++)
        for (int32_t x = 0; x < width * S; x++)
            dst[size_t(y) * (dstPitch / 2) + x] ^= 1;
}

// Size 2 has both a Plain and a Twin entry, so the name decides between them. Size 3 has only
// Twin, and the list ends with a zero-size entry that has a null scaler.
BlitterEntry gFakeBlitterList[] = {
    {1, "Plain", prvScale<1>}, {2, "Plain", prvScale<2>}, {2, "Twin", prvTwin<2>},
    {3, "Twin", prvTwin<3>},   {0, "", nullptr},
};
BlitterEntry *blitter_init() { return gFakeBlitterList; }
