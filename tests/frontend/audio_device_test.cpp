// The SDL audio output: it opens on SDL's dummy driver and drains what is queued at the real
// rate; a driver that does not exist falls back to silent running instead of failing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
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
    EXPECT_TRUE(drains());
    platform_audio_close();
}
