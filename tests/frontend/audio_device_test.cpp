// The SDL audio output: it opens on SDL's dummy driver and drains what is queued at the real
// rate; a driver that does not exist falls back to silent running on a clock instead of
// failing, and the device is opened once it can be.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio.h"

namespace {

constexpr uint32_t BYTES = 735 * 2;

// Queues 8 frames, plays, and answers whether the queue shrank within two seconds.
bool drains() {
    std::vector<int16_t> frame(735, 1000);
    for (int i = 0; i < 8; i++)
        if (!platform_audio_queue(frame.data(), BYTES)) return false;
    const uint32_t before = platform_audio_queued_bytes();
    platform_audio_play();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < end) {
        if (platform_audio_queued_bytes() < before) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

} // namespace

TEST(AudioDevice, DummyDriverOpensAndDrains) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(platform_audio_open(44100, 1, 16, nullptr), 1);
    EXPECT_EQ(platform_audio_is_open(), 1);
    EXPECT_TRUE(drains());
    platform_audio_close();
    EXPECT_EQ(platform_audio_is_open(), 0);
    EXPECT_EQ(platform_audio_queued_bytes(), 0u);
    EXPECT_EQ(platform_audio_queue("ab", 2), 0); // nothing open: refused, no crash
}

TEST(AudioDevice, MissingDeviceRunsSilently) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    ASSERT_EQ(platform_audio_open(44100, 1, 16, nullptr), 1);
    EXPECT_EQ(platform_audio_has_device(), 0);
    EXPECT_TRUE(drains());
    platform_audio_close();
}

// The clock takes what is queued at the real rate: 8 frames (133 ms) are gone after a little
// more than that, not before.
TEST(AudioDevice, TheClockDrainsAtTheRealRate) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    ASSERT_EQ(platform_audio_open(44100, 1, 16, nullptr), 1);
    std::vector<int16_t> frame(735, 1000);
    for (int i = 0; i < 8; i++)
        ASSERT_EQ(platform_audio_queue(frame.data(), BYTES), 1);
    EXPECT_EQ(platform_audio_queued_bytes(), 8 * BYTES); // paused: nothing taken
    const auto start = std::chrono::steady_clock::now();
    platform_audio_play();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    auto left = [&] { // what the real rate leaves queued now
        const double s =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return 8.0 * BYTES - s * 44100 * 2;
    };
    const double most = left();
    const double queued = platform_audio_queued_bytes();
    const double least = left();
    EXPECT_LE(queued, most + 2);
    EXPECT_GE(queued, least - 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(140));
    EXPECT_EQ(platform_audio_queued_bytes(), 0u);
    platform_audio_close();
}

// No device at the start: the output runs on the clock and tries again every second; once the
// driver is there the device opens, playing, and one line says so.
TEST(AudioDevice, AMissingDeviceIsOpenedOnceItIsThere) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    testing::internal::CaptureStderr();
    ASSERT_EQ(platform_audio_open(44100, 1, 16, nullptr), 1);
    platform_audio_play();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    platform_audio_watch(); // too soon for another try
    EXPECT_EQ(platform_audio_has_device(), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    platform_audio_watch();
    platform_audio_watch();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(platform_audio_has_device(), 1);
    EXPECT_NE(said.find("The sound output is back (dummy).\n"), std::string::npos) << said;
    EXPECT_EQ(said.find("is back"), said.rfind("is back")) << said;
    EXPECT_TRUE(drains());
    platform_audio_close();
}
