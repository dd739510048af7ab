// The video path without a display: buffer sizes, the scaler choice, and the scaling thread
// through many frames with scaler and size changes and a stop (run it under ThreadSanitizer
// with -DSANITIZE=thread).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <unistd.h>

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

// A set still flagged ready may be scaled at any moment, so its front buffer is never shown;
// with both flagged, nothing is.
TEST_F(Render, ShownSetIsTheNewestFinishedOne) {
    struct {
        uint8_t ready0, ready1;
        uint32_t shown;
    } cases[] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 1}, {1, 1, QB_NO_SHOWN_SET}};
    for (auto &c : cases) {
        gFrameReady[0] = c.ready0;
        gFrameReady[1] = c.ready1;
        EXPECT_EQ(fRenderChooseShownSet(), c.shown) << int(c.ready0) << int(c.ready1);
    }
    gFrameReady[0] = gFrameReady[1] = 0;
}

// The draw's side against the running thread: both sets handed over before the thread has
// woken, the set to show chosen, the thread signalled, then the chosen front buffer read as the
// upload reads it. Under ThreadSanitizer a buffer read while the thread scales into it is
// reported as a race.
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
    const uint32_t shown = fRenderChooseShownSet();
    fRenderSignalThread();
    uint32_t sum = 0;
    if (shown != QB_NO_SHOWN_SET)
        for (size_t p = 0; p < size_t(gFrontVideoWidth) * gFrontVideoHeight; p++)
            sum += gFrontVideoBuffer[shown][p];
    for (int spin = 0; spin < 2000 && (gFrameReady[0].load() || gFrameReady[1].load()); spin++)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    fRenderStopThread();
    EXPECT_EQ(shown, QB_NO_SHOWN_SET) << "front buffer " << shown << " read, sum " << sum;
    // Both frames were scaled all the same.
    EXPECT_EQ(gFrameReady[0].load() + gFrameReady[1].load(), 0);
    EXPECT_EQ(gFrontVideoBuffer[1][256 * 191 + 255], 0x1235);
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
