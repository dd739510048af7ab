// The video path without a display: buffer sizes, the scaler choice, and the scaling thread
// through many frames with scaler and size changes and a stop (run it under ThreadSanitizer
// with -DSANITIZE=thread).
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "qb_prefs.h"
#include "qb_render.h"
#include "qb_window.h"
#include "video_fakes.h"

namespace {

class Render : public ::testing::Test {
  protected:
    void SetUp() override {
        fakes_reset();
        fRenderInit();
        gBackVideoWidth = 256;
        gBackVideoHeight = 192;
        fRenderAllocBuffers();
        fRenderSelectBlitter();
    }
    void TearDown() override {
        fRenderStopThread();
        fRenderFreeBuffers();
    }
};

TEST_F(Render, BufferSetsForTheFrameSize) {
    // N = (192 + 128) × 256 pixels per back buffer.
    EXPECT_EQ(gBackVideoBuffer[0] - gRawBackVideoBuffer[0], 4096);
    EXPECT_EQ(gDeltaVideoBufferSize, 1310720u);
    for (int i = 0; i < 2; i++) {
        // Zero-filled, the last guard row and the far end of the front buffer included.
        EXPECT_EQ(gRawBackVideoBuffer[i][81920 - 1], 0);
        EXPECT_EQ(gFrontVideoBuffer[i][4096000 / 2 - 1], 0);
        EXPECT_EQ(gDeltaVideoBuffer[i][1310720 - 1], 0);
    }
    fRenderFreeBuffers();
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(gBackVideoBuffer[i], nullptr);
        EXPECT_EQ(gFrontVideoBuffer[i], nullptr);
    }
}

TEST_F(Render, ScalerChoiceFallsBackToTheFirstEntry) {
    struct {
        const char *type;
        int32_t size;
        int entry;
    } cases[] = {
        {"Plain", 1, 0}, {"Plain", 2, 1}, {"Twin", 2, 2},
        {"Twin", 3, 3},  {"Twin", 1, 0}, // a size the name lacks
        {"Nope", 2, 0},                  // a name not in the list
        {"Plain", 9, 0},                 // a size out of range
        {"", 0, 0},                      // nothing stored
    };
    for (auto &c : cases) {
        gFakes.strings[QB_PREF_BLITTER_TYPE] = c.type;
        gFakes.ints[QB_PREF_BLITTER_SIZE] = c.size;
        fRenderSelectBlitter();
        const BlitterEntry &e = gFakeBlitterList[c.entry];
        EXPECT_EQ(gBlitterActive, e.func) << c.type << " " << c.size;
        EXPECT_EQ(gBlitterSize, e.size);
        EXPECT_EQ(gFrontVideoWidth, 256u * e.size);
        EXPECT_EQ(gFrontVideoHeight, 192u * e.size);
        EXPECT_EQ(gFakes.strings[QB_PREF_BLITTER_TYPE], c.type); // preferences left alone
    }
}

TEST_F(Render, SizeChangeRebuildsTexturesTypeChangeRedraws) {
    gFakes.strings[QB_PREF_BLITTER_TYPE] = "Plain";
    gFakes.ints[QB_PREF_BLITTER_SIZE] = 2;
    fRenderSelectBlitter();
    gSkipDrawCount = 0;
    gFakes.setupTextures = 0;
    gForceClear[0] = gForceClear[1] = 0;
    gFakes.strings[QB_PREF_BLITTER_TYPE] = "Twin"; // same size
    fRenderSelectBlitter();
    EXPECT_EQ(gFakes.setupTextures, 0);
    EXPECT_EQ(gSkipDrawCount, 0);
    EXPECT_EQ(gForceClear[0].load() + gForceClear[1].load(), 2);
    gFakes.ints[QB_PREF_BLITTER_SIZE] = 3; // 2 -> 3
    fRenderSelectBlitter();
    EXPECT_EQ(gFakes.setupTextures, 1);
    EXPECT_EQ(gSkipDrawCount, 2);
}

// With no thread running (the choice cannot wait): the set other than the one handed over last,
// unless it is still flagged ready (it may be scaled at any moment once a thread starts) or
// holds a frame older than the one shown last.
TEST_F(Render, ShownSetIsTheOneHandedOverBefore) {
    struct {
        uint32_t latest;
        uint8_t otherReady;
        uint32_t shownBefore, otherFrame; // frame numbers in the other front buffer
        uint32_t shown;
    } cases[] = {
        {1, 0, 0, 0, 0},
        {0, 0, 0, 0, 1},
        {1, 1, 0, 0, QB_NO_SHOWN_SET},
        {0, 1, 0, 0, QB_NO_SHOWN_SET},
        {1, 0, 5, 5, 0},               // the same frame again
        {0, 0, 5, 6, 1},               // a newer one
        {1, 0, 5, 3, QB_NO_SHOWN_SET}, // an older one
    };
    for (auto &c : cases) {
        fRenderAllocBuffers();
        const uint32_t other = c.latest ^ 1;
        fRenderFrameReady(c.latest);
        if (c.shownBefore) {
            gFrontVideoFrame[other] = c.shownBefore;
            ASSERT_EQ(fRenderChooseShownSet(), other);
        }
        gFrontVideoFrame[other] = c.otherFrame;
        gFrameReady[other] = c.otherReady;
        EXPECT_EQ(fRenderChooseShownSet(), c.shown)
            << c.latest << " " << int(c.otherReady) << " " << c.shownBefore << " " << c.otherFrame;
    }
    gFrameReady[0] = gFrameReady[1] = 0;
}

// The draw's side against the running thread: both sets handed over before the thread has
// woken, the thread signalled, the set to show chosen, then the chosen front buffer read as the
// upload reads it. The choice waits for the older frame, which the thread scales first, and
// reads it while the thread goes on to the newer one. Under ThreadSanitizer a buffer read while
// the thread scales into it is reported as a race.
TEST_F(Render, NoFrontBufferIsReadWhileTheThreadMayScaleIt) {
    fRenderStartThread();
    // One frame through the thread: once its flag is clear and the lock is free again, the
    // thread is back waiting on its condition.
    fRenderFrameReady(0);
    fRenderSignalThread();
    for (int spin = 0; spin < 2000 && gFrameReady[0].load(); spin++)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_FALSE(gFrameReady[0].load());
    fRenderWaitThread();

    for (uint32_t i = 0; i < 2; i++) {
        for (size_t p = 0; p < 256 * 192; p++)
            gBackVideoBuffer[i][p] = Pixel555(0x1234 + i);
        fRenderFrameReady(i);
    }
    fRenderSignalThread();
    const uint32_t shown = fRenderChooseShownSet();
    uint32_t sum = 0;
    if (shown != QB_NO_SHOWN_SET)
        for (size_t p = 0; p < size_t(gFrontVideoWidth) * gFrontVideoHeight; p++)
            sum += gFrontVideoBuffer[shown][p];
    for (int spin = 0; spin < 2000 && (gFrameReady[0].load() || gFrameReady[1].load()); spin++)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    fRenderStopThread();
    EXPECT_EQ(shown, 0u);
    EXPECT_EQ(sum, uint32_t(256 * 192) * 0x1234) << "not the whole older frame";
    // Both frames were scaled all the same.
    EXPECT_EQ(gFrameReady[0].load() + gFrameReady[1].load(), 0);
    EXPECT_EQ(gFrontVideoBuffer[1][256 * 191 + 255], 0x1235);
}

// Lets the fake scalers through one scale per permit: without one a scale waits at its start,
// on the scaling thread, holding the render lock as a scale in progress does. A scale held for
// five seconds goes on and counts as stuck: the main thread waited for it instead of giving the
// permit.
struct ScaleGate {
    std::mutex m;
    std::condition_variable cv;
    int permits = 0;
    int stuck = 0;
    void allow(int n) {
        {
            std::lock_guard<std::mutex> hold(m);
            permits += n;
        }
        cv.notify_all();
    }
    void pass() {
        std::unique_lock<std::mutex> hold(m);
        if (cv.wait_for(hold, std::chrono::seconds(5), [this] { return permits > 0; }))
            permits--;
        else
            stuck++;
    }
};
ScaleGate gGate;

bool scaledSoon(uint32_t set) {
    for (int spin = 0; spin < 100000 && gFrameReady[set].load(); spin++)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    return !gFrameReady[set].load();
}

// The tick's order of work (take back, draw, hand over, signal, choose the set to show) for a
// hundred ticks against a thread whose scale of each tick's frame ends before that tick's
// choice (B), after it (A), or only during the next tick's choice, which waits for it: held in
// the scale (L), or the thread held before it takes the frame, so that it finds the next frame
// ready too (W). Each tick shows the frame of the tick before, the first the blank new buffers:
// every frame once and in order, whichever way the race goes.
TEST_F(Render, EachTickShowsTheFrameOfTheTickBefore) {
    gGate.permits = gGate.stuck = 0;
    gFakeScaleHook = [] { gGate.pass(); };
    // Holds the render lock from before a signal until released, then lets one scale through.
    struct {
        std::thread thread;
        std::atomic<bool> locked{false}, release{false};
    } held;
    auto hold = [&held] {
        held.locked = held.release = false;
        held.thread = std::thread([&held] {
            std::lock_guard<std::mutex> lock(gBlitThreadLock);
            held.locked = true;
            while (!held.release)
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            gGate.allow(1);
        });
        while (!held.locked)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
    };
    for (const std::string pattern : {"B", "A", "BA", "AB", "BBALABALLBWAWLB"}) {
        fRenderAllocBuffers();
        fRenderStartThread();
        std::vector<int> shown, expected;
        std::thread late;
        for (uint32_t tick = 1; tick <= 101; tick++) {
            const uint32_t set = tick & 1;
            const char finish = pattern[(tick - 1) % pattern.size()];
            const char before = tick > 1 ? pattern[(tick - 2) % pattern.size()] : 'B';
            fRenderTakeBackBuffer(set);
            for (size_t p = 0; p < 256 * 192; p++)
                gBackVideoBuffer[set][p] = Pixel555(tick);
            fRenderFrameReady(set);
            if (finish == 'W') hold();
            fRenderSignalThread();
            // The frame left by the tick before goes through while this tick chooses.
            if (before == 'L')
                late = std::thread([] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    gGate.allow(1);
                });
            if (before == 'W') held.release = true;
            if (finish == 'B') {
                gGate.allow(1);
                EXPECT_TRUE(scaledSoon(set)) << pattern << " tick " << tick;
            }
            const uint32_t s = fRenderChooseShownSet();
            if (finish != 'B') {
                EXPECT_NE(s, set) << "the set being scaled, " << pattern << " tick " << tick;
            }
            shown.push_back(s == QB_NO_SHOWN_SET ? -1 : gFrontVideoBuffer[s][0]);
            expected.push_back(int(tick - 1));
            if (late.joinable()) late.join();
            if (before == 'W') held.thread.join();
            if (finish == 'A') {
                gGate.allow(1);
                EXPECT_TRUE(scaledSoon(set)) << pattern << " tick " << tick;
            }
        }
        // A late last frame.
        if (held.thread.joinable()) {
            held.release = true;
            held.thread.join();
        }
        gGate.allow(1);
        fRenderStopThread();
        EXPECT_EQ(shown, expected) << pattern;
        EXPECT_EQ(gGate.stuck, 0) << pattern;
        gGate.permits = gGate.stuck = 0;
    }
    EXPECT_TRUE(gFakes.asserts.empty());
}

// The drawing uploads a front buffer again only when its serial moved: every scale into a set
// moves that set's serial alone (the thread's path, placard or not, a scale that finds nothing
// changed included), and new buffers move both.
TEST_F(Render, FrontSerialMovesWithEveryChangeOfItsBuffer) {
    auto serials = [] {
        return std::pair<uint32_t, uint32_t>(gFrontVideoSerial[0].load(),
                                             gFrontVideoSerial[1].load());
    };
    auto scale = [](uint32_t i) {
        std::lock_guard<std::mutex> hold(gBlitThreadLock);
        gFrameReady[i] = 1;
        fRenderScaleSet(i);
    };
    auto [a0, a1] = serials();
    scale(1);
    EXPECT_EQ(serials(), std::make_pair(a0, a1 + 1));
    scale(1); // the same frame again: the delta buffer skips every pixel
    scale(0);
    EXPECT_EQ(serials(), std::make_pair(a0 + 1, a1 + 2));
    fRenderAllocBuffers();
    auto [b0, b1] = serials();
    EXPECT_NE(b0, a0 + 1);
    EXPECT_NE(b1, a1 + 2);

    // Through the thread as the tick hands frames over.
    fRenderStartThread();
    for (uint32_t frame = 0; frame < 20; frame++) {
        const uint32_t i = frame & 1;
        fRenderTakeBackBuffer(i);
        fRenderFrameReady(i);
        fRenderSignalThread();
        for (int spin = 0; spin < 50000 && gFrameReady[i].load(); spin++)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        ASSERT_FALSE(gFrameReady[i].load());
    }
    fRenderStopThread();
    EXPECT_EQ(serials(), std::make_pair(b0 + 10, b1 + 10));
    EXPECT_TRUE(gFakes.asserts.empty());
}

// Every pixel of a front image must come from one and the same frame.
bool uniform(const Pixel555 *front, uint32_t w, uint32_t h) {
    for (size_t i = 1; i < size_t(w) * h; i++)
        if (front[i] != front[0]) return false;
    return true;
}

TEST_F(Render, ThreadScalesEveryFrameWholeThroughChangesAndStops) {
    fRenderStartThread();
    ASSERT_TRUE(fRenderThreadRunning());
    uint32_t index = 0;
    int torn = 0, checked = 0;
    for (uint32_t frame = 1; frame <= 3000; frame++) {
        if (frame == 1000) { // a scaler change while the thread runs
            gFakes.strings[QB_PREF_BLITTER_TYPE] = "Twin";
            gFakes.ints[QB_PREF_BLITTER_SIZE] = 2;
            fRenderSelectBlitter();
        }
        if (frame == 2000) fRenderSetVideoSize(128, 96); // a size change
        index ^= 1;
        fRenderTakeBackBuffer(index);
        // The frame, written as the console would: row after row, one value per frame.
        const Pixel555 v = Pixel555((frame * 2) & 0x7FFE);
        for (size_t p = 0; p < size_t(gBackVideoWidth) * gBackVideoHeight; p++)
            gBackVideoBuffer[index][p] = v;
        fRenderFrameReady(index);
        fRenderSignalThread();
        // Checked between the changes: right after a size change the drawing skips two
        // frames, as the set not yet rescaled still holds an image of the old size.
        if (frame % 50 == 25) {
            for (int spin = 0; spin < 500 && gFrameReady[index].load(); spin++)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            const uint32_t shown = fRenderChooseShownSet();
            if (shown != QB_NO_SHOWN_SET && !gFrameReady[shown].load() &&
                gFrontVideoBuffer[shown][0] != 0) {
                checked++;
                if (!uniform(gFrontVideoBuffer[shown], gFrontVideoWidth, gFrontVideoHeight)) torn++;
            }
        }
    }
    fRenderStopThread();
    EXPECT_FALSE(fRenderThreadRunning());
    fRenderStopThread(); // stopping twice does nothing
    EXPECT_EQ(torn, 0);
    EXPECT_GT(checked, 50);
    EXPECT_EQ(gFrontVideoWidth, 256u); // Twin 2 over 128 × 96
    EXPECT_TRUE(gFakes.asserts.empty());
}

TEST_F(Render, StopWakesAnIdleThreadAndRestartWorks) {
    for (int round = 0; round < 3; round++) {
        fRenderStartThread();
        fRenderStopThread();
        EXPECT_FALSE(fRenderThreadRunning());
    }
    // A frame handed over after a restart is scaled.
    fRenderStartThread();
    for (size_t p = 0; p < 256 * 192; p++)
        gBackVideoBuffer[1][p] = 0x1234;
    fRenderFrameReady(1);
    fRenderSignalThread();
    for (int spin = 0; spin < 2000 && gFrameReady[1].load(); spin++)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    fRenderStopThread();
    EXPECT_EQ(gFrameReady[1].load(), 0);
    EXPECT_EQ(gFrontVideoBuffer[1][256 * 191 + 255], 0x1234);
}

// exit() with the thread still waiting for a frame (as when the toolkit ends the program on its
// own) ends the process: no destructor waits on the running thread. The alarm bounds a wait
// that would otherwise last for ever, and ends the child with a signal instead of status 0.
TEST_F(Render, ExitWithTheThreadRunningEnds) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            alarm(10);
            fRenderStartThread();
            // Long enough for the thread to be waiting on its condition.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

TEST(WindowSize, ContentFromScaleAndAspect) {
    struct {
        uint32_t scale, w, h;
        int32_t aspect;
        uint32_t cw, ch;
    } cases[] = {
        {2, 256, 192, 0, 512, 384}, {2, 256, 192, 1, 512, 384}, {2, 256, 192, 2, 512, 288},
        {3, 256, 192, 1, 768, 576}, {1, 256, 192, 7, 256, 192}, // any other value: the frame
        {1, 250, 192, 2, 250, 140},                             // rounded down
    };
    for (auto &c : cases) {
        uint32_t cw = 0, ch = 0;
        fWindowContentSize(c.scale, c.w, c.h, c.aspect, &cw, &ch);
        EXPECT_EQ(cw, c.cw) << c.scale << " " << c.aspect;
        EXPECT_EQ(ch, c.ch) << c.scale << " " << c.aspect;
    }
}

} // namespace
