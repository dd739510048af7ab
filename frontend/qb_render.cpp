// The video path's buffers, scaler choice and scaling thread. The OpenGL side is in
// qb_render_gl.cpp. The thread scales a ready set while holding gBlitThreadLock; the main
// thread takes the lock around every change of what the thread reads.
#include "qb_render.h"

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "qb_framerate.h"
#include "qb_main.h"
#include "qb_placard.h"
#include "qb_prefs.h"
#include "qb_prefs_window.h"
#include "qb_window.h"

uint32_t gBackVideoWidth = 0, gBackVideoHeight = 0;
Pixel555 *gRawBackVideoBuffer[2] = {nullptr, nullptr};
Pixel555 *gBackVideoBuffer[2] = {nullptr, nullptr};
uint8_t *gDeltaVideoBuffer[2] = {nullptr, nullptr};
uint32_t gDeltaVideoBufferSize = 0;
Pixel555 *gFrontVideoBuffer[2] = {nullptr, nullptr};

BlitterEntry *gBlitterList = nullptr;
BlitterFunc gBlitterActive = nullptr;
uint16_t gBlitterSize = 1;
uint32_t gFrontVideoWidth = 0, gFrontVideoHeight = 0;

std::atomic<uint8_t> gFrameReady[2];
std::atomic<uint8_t> gForceClear[2];
std::atomic<uint32_t> gFrontVideoSerial[2];
std::mutex gBlitThreadLock;

// The scaling thread: one instance, the body in callBlitter. pCancel and the condition are
// guarded by gBlitThreadLock.
struct QBBlittingThread {
    std::thread thread;
    std::condition_variable condition;
    bool cancel = false;
    void callBlitter();
};
static QBBlittingThread gBlittingThreadDelegate;

static void prvClearReadyFlags() {
    gFrameReady[0].store(0, std::memory_order_release);
    gFrameReady[1].store(0, std::memory_order_release);
}

void fRenderInit() {
    gBlitterList = blitter_init();
    // Without the list no scaler can be chosen or registered.
    QB_ASSERT(gBlitterList);
    for (const BlitterEntry *e = gBlitterList; e->size != 0; e++)
        fPrefsAddBlitter(e->name, e->size);
}

// ---- buffers ----

void fRenderFreeBuffers() {
    for (int i = 0; i < 2; i++) {
        free(gRawBackVideoBuffer[i]);
        free(gDeltaVideoBuffer[i]);
        free(gFrontVideoBuffer[i]);
        gRawBackVideoBuffer[i] = nullptr;
        gBackVideoBuffer[i] = nullptr;
        gDeltaVideoBuffer[i] = nullptr;
        gFrontVideoBuffer[i] = nullptr;
    }
}

// With the render lock held. Returns the text of the allocation that failed, or NULL: the
// assertion is raised by the caller once the lock is released, since stopping the scaling
// thread on the way to the alert takes the lock again.
static const char *prvRenderAllocBuffersLocked() {
    fRenderFreeBuffers();
    prvClearReadyFlags();
    // New buffers are new pictures, whatever the textures held before.
    for (int i = 0; i < 2; i++)
        gFrontVideoSerial[i].fetch_add(1, std::memory_order_release);
    const size_t w = gBackVideoWidth;
    const size_t n = (size_t(gBackVideoHeight) + QB_GUARD_ROWS_ABOVE + QB_GUARD_ROWS_BELOW) * w;
    gRawBackVideoBuffer[0] = static_cast<Pixel555 *>(calloc(n, sizeof(Pixel555)));
    if (!gRawBackVideoBuffer[0]) return "gRawBackVideoBuffer[0]";
    gRawBackVideoBuffer[1] = static_cast<Pixel555 *>(calloc(n, sizeof(Pixel555)));
    if (!gRawBackVideoBuffer[1]) return "gRawBackVideoBuffer[1]";
    for (int i = 0; i < 2; i++)
        gBackVideoBuffer[i] = gRawBackVideoBuffer[i] + QB_GUARD_ROWS_ABOVE * w;

    gDeltaVideoBufferSize = uint32_t(16 * n);
    gDeltaVideoBuffer[0] = static_cast<uint8_t *>(calloc(gDeltaVideoBufferSize, 1));
    if (!gDeltaVideoBuffer[0]) return "gDeltaVideoBuffer[0]";
    gDeltaVideoBuffer[1] = static_cast<uint8_t *>(calloc(gDeltaVideoBufferSize, 1));
    if (!gDeltaVideoBuffer[1]) return "gDeltaVideoBuffer[1]";

    const size_t front = n * QB_MAX_BLITTER_SIZE * QB_MAX_BLITTER_SIZE;
    gFrontVideoBuffer[0] = static_cast<Pixel555 *>(calloc(front, sizeof(Pixel555)));
    if (!gFrontVideoBuffer[0]) return "gFrontVideoBuffer[0]";
    gFrontVideoBuffer[1] = static_cast<Pixel555 *>(calloc(front, sizeof(Pixel555)));
    if (!gFrontVideoBuffer[1]) return "gFrontVideoBuffer[1]";
    return nullptr;
}

void fRenderAllocBuffers() {
    const char *failed;
    {
        std::lock_guard<std::mutex> hold(gBlitThreadLock);
        failed = prvRenderAllocBuffersLocked();
        // Never half a set: the tick and the thread see either all buffers or none.
        if (failed) fRenderFreeBuffers();
    }
    if (failed) fAssert(failed, __FILE__, __LINE__);
}

// ---- scaler choice ----

// With the render lock held. Returns 1 when the output size changed.
static uint8_t prvRenderSelectBlitterLocked() {
    const uint16_t oldSize = gBlitterSize;
    gBlitterActive = nullptr;
    gBlitterSize = 1;
    const std::string type = fPrefsGetString(QB_PREF_BLITTER_TYPE);
    const int32_t size = fPrefsGetInt(QB_PREF_BLITTER_SIZE);
    const BlitterEntry *chosen = nullptr;
    if (gBlitterList) {
        // The walk goes to the end: the last matching entry wins.
        for (const BlitterEntry *e = gBlitterList; e->size != 0; e++)
            if (e->size == size && type == e->name) chosen = e;
        if (!chosen && gBlitterList[0].size != 0) chosen = &gBlitterList[0];
    }
    if (chosen) {
        gBlitterActive = chosen->func;
        gBlitterSize = chosen->size;
    }
    gFrontVideoWidth = gBackVideoWidth * gBlitterSize;
    gFrontVideoHeight = gBackVideoHeight * gBlitterSize;
    gForceClear[0].store(1, std::memory_order_release);
    gForceClear[1].store(1, std::memory_order_release);
    return oldSize != gBlitterSize;
}

void fRenderSelectBlitter() {
    uint8_t sizeChanged;
    {
        std::lock_guard<std::mutex> hold(gBlitThreadLock);
        sizeChanged = prvRenderSelectBlitterLocked();
    }
    if (sizeChanged && fWindowExists()) {
        fRenderSetupTextures();
        gSkipDrawCount = 2;
    }
}

void fRenderSetVideoSize(uint32_t width, uint32_t height) {
    const char *failed;
    {
        std::lock_guard<std::mutex> hold(gBlitThreadLock);
        gBackVideoWidth = width;
        gBackVideoHeight = height;
        failed = prvRenderAllocBuffersLocked();
        if (failed) fRenderFreeBuffers();
        prvRenderSelectBlitterLocked();
        prvClearReadyFlags();
    }
    if (failed) fAssert(failed, __FILE__, __LINE__);
    fRenderInitGL();
}

// ---- the scaling thread ----

void fRenderScaleSet(uint32_t i) {
    QB_ASSERT(gBlitterActive);
    if (!gBlitterActive || !gBackVideoBuffer[i] || !gDeltaVideoBuffer[i] || !gFrontVideoBuffer[i]) {
        gFrameReady[i].store(0, std::memory_order_release);
        return;
    }
    Pixel555 *front = gFrontVideoBuffer[i];
    if (gForceClear[i].exchange(0, std::memory_order_acq_rel)) {
        memset(gDeltaVideoBuffer[i], 0, gDeltaVideoBufferSize);
        memset(front, 0, size_t(gFrontVideoWidth) * gFrontVideoHeight * sizeof(Pixel555));
    }
    gBlitterActive(gBackVideoBuffer[i], 2 * gBackVideoWidth, gDeltaVideoBuffer[i], front,
                   2 * gFrontVideoWidth, int32_t(gBackVideoWidth), int32_t(gBackVideoHeight));
    if (fPlacardActive()) {
        fPlacardDraw(front, int32_t(gFrontVideoWidth), int32_t(gFrontVideoHeight));
        // The next scale into this set redraws what the placard covered.
        gForceClear[i].store(1, std::memory_order_release);
    }
    if (fPrefsGetBool(QB_PREF_DISPLAY_FRAME_RATE))
        fFrameRateDraw(front, int32_t(2 * gFrontVideoWidth), int32_t(gFrontVideoWidth));
    // The front image is complete before the flag says so.
    gFrontVideoSerial[i].fetch_add(1, std::memory_order_release);
    gFrameReady[i].store(0, std::memory_order_release);
}

void QBBlittingThread::callBlitter() {
    std::unique_lock<std::mutex> hold(gBlitThreadLock);
    for (;;) {
        condition.wait(hold, [this] {
            return cancel || gFrameReady[0].load(std::memory_order_acquire) ||
                   gFrameReady[1].load(std::memory_order_acquire);
        });
        if (cancel) return;
        // Every ready set is served before the thread waits again; set 0 first.
        for (uint32_t i = 0; i < 2; i++)
            if (gFrameReady[i].load(std::memory_order_acquire)) fRenderScaleSet(i);
    }
}

// exit() runs the static destructors, the thread's condition and std::thread among them, and
// neither may go while the thread runs: the condition's would wait for ever, the thread's end
// the program. A quit stops the thread first; this stops it before them on any other exit() (the
// toolkit's own, say). Registered at the first start, after the object was made, so it runs first.
static void prvStopThreadAtExit() {
    if (std::this_thread::get_id() != gBlittingThreadDelegate.thread.get_id()) fRenderStopThread();
}

void fRenderStartThread() {
    static const bool registered = std::atexit(prvStopThreadAtExit) == 0;
    (void)registered;
    fRenderStopThread();
    {
        std::lock_guard<std::mutex> hold(gBlitThreadLock);
        gBlittingThreadDelegate.cancel = false;
    }
    gBlittingThreadDelegate.thread = std::thread([] { gBlittingThreadDelegate.callBlitter(); });
}

void fRenderStopThread() {
    if (!gBlittingThreadDelegate.thread.joinable()) return;
    {
        std::lock_guard<std::mutex> hold(gBlitThreadLock);
        gBlittingThreadDelegate.cancel = true;
    }
    gBlittingThreadDelegate.condition.notify_all();
    gBlittingThreadDelegate.thread.join();
}

uint8_t fRenderThreadRunning() { return gBlittingThreadDelegate.thread.joinable() ? 1 : 0; }

void fRenderTakeBackBuffer(uint32_t index) {
    if (!gFrameReady[index].load(std::memory_order_acquire)) return;
    // Holding the lock means the thread is not scaling this set; clearing the flag keeps it
    // from starting to. The stale frame is dropped.
    std::lock_guard<std::mutex> hold(gBlitThreadLock);
    gFrameReady[index].store(0, std::memory_order_release);
}

void fRenderFrameReady(uint32_t index) { gFrameReady[index].store(1, std::memory_order_release); }

void fRenderSignalThread() {
    { std::lock_guard<std::mutex> hold(gBlitThreadLock); }
    gBlittingThreadDelegate.condition.notify_one();
}

void fRenderWaitThread() { std::lock_guard<std::mutex> hold(gBlitThreadLock); }

void fRenderForceClear() {
    gForceClear[0].store(1, std::memory_order_release);
    gForceClear[1].store(1, std::memory_order_release);
}

uint32_t fRenderChooseShownSet() {
    if (!gFrameReady[0].load(std::memory_order_acquire)) return 0;
    if (!gFrameReady[1].load(std::memory_order_acquire)) return 1;
    fRenderWaitThread();
    if (!gFrameReady[1].load(std::memory_order_acquire)) return 1;
    if (!gFrameReady[0].load(std::memory_order_acquire)) return 0;
    // Neither frame was taken yet: the thread, once it wakes, scales into both front buffers,
    // so neither may be read now.
    return QB_NO_SHOWN_SET;
}
