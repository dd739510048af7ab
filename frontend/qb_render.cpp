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
std::atomic<uint32_t> gBackVideoFrame[2];
std::atomic<uint32_t> gFrontVideoFrame[2];
std::mutex gBlitThreadLock;

// Main thread only: the number the next frame handed over takes (frames are numbered from 1,
// 0 being the blank picture of new buffers), the set handed over last (QB_NO_SHOWN_SET before
// the first), and the number of the frame shown last.
static uint32_t pNextFrame = 1;
static uint32_t pLatestSet = QB_NO_SHOWN_SET;
static uint32_t pShownFrame = 0;

// The scaling thread: one instance, the body in callBlitter. wakeLock guards cancel and both
// conditions: condition wakes the thread, finished tells the drawing that a scale is over. It is
// not the render lock, so that waking the thread or waiting for one frame never waits for a
// scale in progress of another.
struct QBBlittingThread {
    std::thread thread;
    std::mutex wakeLock;
    std::condition_variable condition;
    std::condition_variable finished;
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
    // New buffers are new pictures, whatever the textures held before, and blank ones, which
    // the numbering of shown frames starts again from.
    for (int i = 0; i < 2; i++) {
        gFrontVideoSerial[i].fetch_add(1, std::memory_order_release);
        gFrontVideoFrame[i].store(0, std::memory_order_relaxed);
    }
    pLatestSet = QB_NO_SHOWN_SET;
    pShownFrame = 0;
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
    gFrontVideoFrame[i].store(gBackVideoFrame[i].load(std::memory_order_relaxed),
                              std::memory_order_relaxed);
    gFrameReady[i].store(0, std::memory_order_release);
}

static uint8_t prvAnyReady() {
    return gFrameReady[0].load(std::memory_order_acquire) ||
           gFrameReady[1].load(std::memory_order_acquire);
}

void QBBlittingThread::callBlitter() {
    for (;;) {
        {
            std::unique_lock<std::mutex> wake(wakeLock);
            condition.wait(wake, [this] { return cancel || prvAnyReady(); });
            if (cancel) return;
        }
        {
            std::lock_guard<std::mutex> hold(gBlitThreadLock);
            // The older frame first: it is the one the drawing shows next. A set taken back
            // meanwhile is not ready any more.
            const bool ready0 = gFrameReady[0].load(std::memory_order_acquire);
            const bool ready1 = gFrameReady[1].load(std::memory_order_acquire);
            if (!ready0 && !ready1) continue;
            uint32_t i = ready0 ? 0 : 1;
            if (ready0 && ready1 &&
                int32_t(gBackVideoFrame[1].load(std::memory_order_relaxed) -
                        gBackVideoFrame[0].load(std::memory_order_relaxed)) < 0)
                i = 1;
            fRenderScaleSet(i);
        }
        { std::lock_guard<std::mutex> told(wakeLock); }
        finished.notify_all();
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
        std::lock_guard<std::mutex> wake(gBlittingThreadDelegate.wakeLock);
        gBlittingThreadDelegate.cancel = false;
    }
    gBlittingThreadDelegate.thread = std::thread([] { gBlittingThreadDelegate.callBlitter(); });
}

void fRenderStopThread() {
    if (!gBlittingThreadDelegate.thread.joinable()) return;
    {
        std::lock_guard<std::mutex> wake(gBlittingThreadDelegate.wakeLock);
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

void fRenderFrameReady(uint32_t index) {
    // The set is not flagged, so the thread does not read its number now; the flag publishes it.
    gBackVideoFrame[index].store(pNextFrame++, std::memory_order_relaxed);
    pLatestSet = index;
    gFrameReady[index].store(1, std::memory_order_release);
}

void fRenderSignalThread() {
    // The thread tests its condition with wakeLock held, so a flag set before this is seen by
    // that test or woken by the notification.
    { std::lock_guard<std::mutex> wake(gBlittingThreadDelegate.wakeLock); }
    gBlittingThreadDelegate.condition.notify_one();
}

void fRenderWaitThread() { std::lock_guard<std::mutex> hold(gBlitThreadLock); }

void fRenderForceClear() {
    gForceClear[0].store(1, std::memory_order_release);
    gForceClear[1].store(1, std::memory_order_release);
}

uint32_t fRenderChooseShownSet() {
    // The set handed over before the latest holds the frame of the tick before: the latest may
    // be scaled at any moment, while that one was handed over a tick ago.
    const uint32_t set = pLatestSet == QB_NO_SHOWN_SET ? 0 : pLatestSet ^ 1;
    if (gFrameReady[set].load(std::memory_order_acquire)) {
        // Not scaled yet: wait for it, rather than show the older picture its front buffer
        // still holds. The tick signalled the thread when it handed the set over, and the
        // thread takes the older of two ready frames first. Only the main thread starts and
        // stops the thread, so it runs for the whole wait.
        QBBlittingThread &t = gBlittingThreadDelegate;
        if (t.thread.joinable()) {
            std::unique_lock<std::mutex> wake(t.wakeLock);
            t.finished.wait(wake,
                            [set] { return !gFrameReady[set].load(std::memory_order_acquire); });
        }
        // No thread to scale it: its front buffer may not be read once one starts.
        if (gFrameReady[set].load(std::memory_order_acquire)) return QB_NO_SHOWN_SET;
    }
    // A frame dropped before it was scaled leaves an older picture in its front buffer, which
    // never follows a newer one.
    const uint32_t frame = gFrontVideoFrame[set].load(std::memory_order_relaxed);
    if (int32_t(frame - pShownFrame) < 0) return QB_NO_SHOWN_SET;
    pShownFrame = frame;
    return set;
}
