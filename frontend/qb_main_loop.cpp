// The main loop's tick and timer. Toolkit-free: the timer is platform/timer.h and the drawing
// goes through qb_view, so the tick runs in tests with a fake clock, console and sound.
#include "qb_main_loop.h"

#include "platform/clock.h"
#include "platform/timer.h"
#include "qb_file.h"
#include "qb_framerate.h"
#include "qb_input.h"
#include "qb_main.h"
#include "qb_prefs.h"
#include "qb_render.h"
#include "qb_screenshot.h"
#include "qb_sound.h"
#include "qb_view.h"
#include "qb_window.h"

uint8_t gTurboActive = 0;
uint8_t gPaused = 0;
uint32_t gTickCount = 0;
double gLastRateTime = 0;
uint32_t gBackBufferIndex = 0;
int32_t gQuitHoldCount = 0;

void fTimerStart() {
    fTimerStop();
    const uint32_t fps = gConfigParameters ? gConfigParameters->framerate : 0;
    QB_ASSERT(fps != 0);
    if (fps == 0) return;
    // Turbo: as often as the event loop allows.
    platform_timer_start(gTurboActive ? 0.0 : 1.0 / double(fps), fTimerTick);
}

void fTimerStop() { platform_timer_stop(); }

uint8_t fTimerRunning() { return platform_timer_running(); }

void fMainLoopResetRate() {
    fFrameRateUpdate(int32_t(gConfigParameters->framerate));
    gTickCount = 0;
    gLastRateTime = platform_clock_now();
}

void fMainLoopResignActive() {
    if (fPrefsGetBool(QB_PREF_PAUSE_IN_BACKGROUND)) gPaused = 1;
}

void fMainLoopBecomeActive() {
    gPaused = 0;
    fKeysReleaseAll();
}

static uint8_t prvLatched(int32_t keyCode) {
    if (keyCode < 0 || keyCode >= MAX_KEYS) return 0;
    return gKeyLatch[keyCode];
}

static void prvLatch(int32_t keyCode) {
    if (keyCode >= 0 && keyCode < MAX_KEYS) gKeyLatch[keyCode] = 1;
}

static void prvTurbo(const QBButton *b, double now) {
    const uint8_t limit = fPrefsGetBool(QB_PREF_LIMIT_SPEED);
    if ((b->state == 1 || !limit) && !gTurboActive) {
        gTurboActive = 1;
        fRenderSetSwapInterval();
        fTimerStart();
    } else if (b->state == 0 && limit && gTurboActive) {
        gTurboActive = 0;
        fRenderSetSwapInterval();
        fTimerStart();
        if (fPrefsGetBool(QB_PREF_DISPLAY_FRAME_RATE)) {
            fFrameRateRefresh();
            gTickCount = 0;
            gLastRateTime = now;
        }
    }
}

// Returns 1 when the program is quitting.
static uint8_t prvQuickQuit(const QBButton *b) {
    if (b->state == 1) {
        gQuitHoldCount++;
        const uint32_t f = gConfigParameters->framerate;
        const uint32_t count = uint32_t(gQuitHoldCount);
        if (count < f) {
            fDisplayPlacard("Quick Quit: Hold Two Seconds");
        } else if (count < 2 * f) {
            fDisplayPlacard("Quick Quit: Hold One Second");
        } else {
            fQuit();
            return 1;
        }
    } else if (b->state == 0 && gQuitHoldCount > 0) {
        fDisplayPlacard("Quick Quit: Cancelled");
        gQuitHoldCount = 0;
    }
    return 0;
}

// The special buttons, after the frame: turbo, the quick keys (each fires once per press, held
// back by its latch) and quick quit.
static void prvSpecialButtons(QBConfigParameters *cfg, double now) {
    if (!cfg->buttons || !cfg->buttons[0].name) return;
    for (QBButton *b = cfg->buttons; b->name; b++) {
        if (prvLatched(b->keyCode)) continue;
        switch (b->kind) {
        case QB_BUTTON_TURBO: prvTurbo(b, now); break;
        case QB_BUTTON_QUICKFREEZE:
            if (b->state == 1) {
                prvLatch(b->keyCode);
                fFileQuickFreeze();
            }
            break;
        case QB_BUTTON_QUICKDEFROST:
            if (b->state == 1) {
                prvLatch(b->keyCode);
                fFileQuickDefrost();
            }
            break;
        case QB_BUTTON_QUICKSCREENSHOT:
            if (b->state == 1) {
                prvLatch(b->keyCode);
                fQuickScreenshot();
            }
            break;
        case QB_BUTTON_QUICKRECORD:
            if (b->state == 1) {
                prvLatch(b->keyCode);
                fSoundQuickRecord();
            }
            break;
        case QB_BUTTON_QUICKQUIT:
            if (prvQuickQuit(b)) return;
            break;
        default: break; // controller inputs and full screen: nothing here
        }
    }
}

void fTimerTick() {
    if (gPaused) return;
    QBConfigParameters *cfg = gConfigParameters;
    if (!cfg) return;

    // Frame counting: the ticks since the last update, the updating tick included.
    const double now = platform_clock_now();
    if (now - gLastRateTime >= 1.0) {
        gLastRateTime = now;
        fFrameRateUpdate(int32_t(gTickCount));
        gTickCount = 1;
    } else {
        gTickCount++;
    }

    gBackBufferIndex = gBackBufferIndex == 1 ? 0 : 1;
    const uint32_t index = gBackBufferIndex;

    int16_t *sound = nullptr;
    const bool soundOn = cfg->uses_sound && fPrefsGetBool(QB_PREF_SOUND_ENABLED);
    if (soundOn) {
        if (!gTurboActive || !fSoundBacklogged()) sound = fSoundNextBuffer();
    }

    // A code outside the table (only a damaged table holds one) reads as no key; a key tapped
    // since the last frame reads as down for this one.
    for (QBButton *b = cfg->buttons; b && b->name; b++)
        b->state = fKeyDownForFrame(b->keyCode);

    // The thread never scales a buffer the console is drawing into.
    fRenderTakeBackBuffer(index);
    if (cfg->handle_frame) cfg->handle_frame(gBackVideoBuffer[index], sound);
    if (sound) fSoundCommitBuffer();
    // With sound, the ticks keep pace with the output (a tick that never ran is made up by the
    // next ones coming a little sooner); without, they keep the frame rate.
    if (!gTurboActive && cfg->framerate)
        platform_timer_set_interval((soundOn ? fSoundPace() : 1.0) / double(cfg->framerate));

    fRenderFrameReady(index);
    fRenderSignalThread();
    fViewDrawNow();

    prvSpecialButtons(cfg, now);
    fKeysFrameDone();
}
