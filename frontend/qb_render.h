// The video path: the two buffer sets (back, delta and front buffer each), the scaler choice,
// the scaling thread and the OpenGL drawing of the frame of the tick before.
// Owns the buffers, gBlitterList (kept for the whole run), the textures and the thread.
// Main thread: everything but the thread body. Scaling thread: QBBlittingThread's body, which
// scales a ready back buffer into its front buffer and draws the overlays (qb_placard,
// qb_framerate) while holding gBlitThreadLock.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>

#include "scalers/blitter.h"

// The back buffer keeps guard rows of black so scalers may read past the frame's edges.
constexpr uint32_t QB_GUARD_ROWS_ABOVE = 16;
constexpr uint32_t QB_GUARD_ROWS_BELOW = 112;
// Front buffers have room for 25 pixels per raw back-buffer pixel: output size 5.
constexpr uint32_t QB_MAX_BLITTER_SIZE = 5;

// --- buffer sets, reallocated with the video size ---
extern uint32_t gBackVideoWidth, gBackVideoHeight; // frame size the buffers are made for
extern Pixel555 *gRawBackVideoBuffer[2];           // (H + 128) × W pixels, zeroed
extern Pixel555 *gBackVideoBuffer[2];              // raw + 16 rows: the frame the console draws
extern uint8_t *gDeltaVideoBuffer[2];              // the scaler's record of front buffer i
extern uint32_t gDeltaVideoBufferSize;             // bytes of each delta buffer: 16N
extern Pixel555 *gFrontVideoBuffer[2];             // the scaled image, 25N pixels of room

// --- scaler choice ---
extern BlitterEntry *gBlitterList; // blitter_init's list, ended by an entry of size 0
extern BlitterFunc gBlitterActive; // the chosen scaler, NULL while none is chosen
extern uint16_t gBlitterSize;      // its output size, 1 to 5
extern uint32_t gFrontVideoWidth, gFrontVideoHeight;

// --- shared with the scaling thread ---
// A ready flag is set only after its back buffer holds a whole frame; force-clear is read
// and cleared in one exchange.
extern std::atomic<uint8_t> gFrameReady[2];
extern std::atomic<uint8_t> gForceClear[2];
// Counts every change of front buffer i (a scale into it, a reallocation), so the drawing can
// tell a new picture from one it already uploaded. Written under the render lock; read by the
// main thread only for a set that is not being scaled.
extern std::atomic<uint32_t> gFrontVideoSerial[2];
// The number of the frame in back buffer i, given by fRenderFrameReady and published by the
// ready flag, and of the frame scaled into front buffer i (0: blank new buffers), written by the
// thread before it clears the flag. Frames are numbered in the order the tick hands them over.
extern std::atomic<uint32_t> gBackVideoFrame[2];
extern std::atomic<uint32_t> gFrontVideoFrame[2];
// The render lock: held by the scaling thread while it scales a set and draws the overlays,
// and by the main thread around every change of buffers, scaler choice or placard bitmap.
extern std::mutex gBlitThreadLock;

// --- OpenGL state ---
extern uint32_t gViewWidth, gViewHeight;
extern int32_t gSkipDrawCount;
extern uint8_t gRendererInited;

// Start-up, once: gets the scaler list and registers its names and sizes with the Preferences
// window. A missing list is a fatal assertion.
void fRenderInit();

// Frees and reallocates both sets for gBackVideoWidth × gBackVideoHeight, under the render
// lock, and clears the ready flags. Window creation (no thread running yet).
void fRenderAllocBuffers();
void fRenderFreeBuffers();

// Chooses the scaler named by QB::Video::BlitterType at QB::Video::BlitterSize (entry 0 when
// none matches) and publishes it under the render lock; forces a full redraw.
void fRenderSelectBlitter();

// The buffer side of a video-size change (fSetVideoDims, with a window): under one hold of
// the render lock sets gBackVideoWidth/Height, frees, reallocates, reselects the scaler and
// clears the ready flags; then rebuilds the OpenGL state. Call fWindowSetMinSize after it.
void fRenderSetVideoSize(uint32_t width, uint32_t height);

// The scaling thread: started with the window, stopped (cancel under the lock, wake, join)
// by the teardown. Stopping a thread that is not running does nothing.
void fRenderStartThread();
void fRenderStopThread();
uint8_t fRenderThreadRunning();

// The tick's side. Before the console draws into set index: takes a still-ready set back
// under the lock, dropping its stale frame, so the thread never scales a buffer being drawn.
void fRenderTakeBackBuffer(uint32_t index);
// After the console has drawn set index: marks it ready.
void fRenderFrameReady(uint32_t index);
// Wakes the thread, without waiting for a scale in progress: the drawing waits for the frame
// it shows, and fRenderTakeBackBuffer for a set the console is about to draw into.
void fRenderSignalThread();
// Waits for a scale in progress.
void fRenderWaitThread();
// The next scale into each set first clears its delta and front buffers.
void fRenderForceClear();

// The thread's work for one set, with the render lock held by the caller: force-clear,
// scaler, placard, frame-rate digits, then the ready flag cleared. Used by the thread body.
void fRenderScaleSet(uint32_t index);

// OpenGL, on the main thread with the view's context current.
void fRenderInitGL();
void fRenderSetupTextures();
void fRenderDeleteTextures();
void fRenderSetProjection();
void fRenderSetTextureParams();
void fRenderSetSwapInterval();
// Shows the front buffer fRenderChooseShownSet picks: the texture is uploaded only when that
// buffer changed since its last upload, and one quad covers the whole view. 1 when it drew (the
// caller then swaps), 0 when the draw was skipped.
uint8_t fRenderDraw();

// Which front buffer fRenderDraw shows: the frame of the tick before, one frame behind the
// emulation, as the tick draws right after handing its own frame over; that is the set other
// than the one handed over last. A set still flagged ready is waited for (the thread takes the
// older frame first), so each frame is shown once and in order, and never while the thread may
// be scaling it. The set just handed over is never read: the thread may be scaling into it.
// When the scaler is slower than the ticks, each tick waits for it here and before the next
// signal, so the emulation runs at the scaler's pace: fewer pictures a second, still each frame
// once. QB_NO_SHOWN_SET, and the draw is skipped so the view keeps its last picture, when no
// thread runs to scale a flagged set, or when the set holds a frame older than one already shown
// (its newer frame was dropped before it was scaled: a reset of the flags, a taken-back set).
constexpr uint32_t QB_NO_SHOWN_SET = 2;
uint32_t fRenderChooseShownSet();
