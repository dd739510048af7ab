// The SDL audio output: it opens on SDL's dummy driver and drains what is queued at the real
// rate; a driver that does not exist falls back to silent running on a clock instead of
// failing, and the device is opened once it can be. ALSA's device comes from a configuration
// file of the test's (ALSA_CONFIG_PATH), which a case replaces to make the device appear; a
// mute sound server is a socket of the test's that takes connections and never answers.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/audio.h"

namespace {

size_t occurrences(const std::string &text, const std::string &needle) {
    size_t n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        n++;
    return n;
}

// Runs the output's watch, as its timer does, for `seconds` or until `done`; `done`'s last answer.
bool watchUntil(double seconds, const std::function<bool()> &done) {
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(int(seconds * 1000));
    while (std::chrono::steady_clock::now() < end) {
        platform_audio_watch();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

// A folder of the test's, for ALSA's configuration and the sound server's socket; no sound
// server or PipeWire is found from it.
struct Scratch {
    std::string dir;
    Scratch() {
        char tmpl[] = "/tmp/ombrel_audio_XXXXXX";
        dir = mkdtemp(tmpl);
        setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
        setenv("PULSE_SERVER", ("unix:" + dir + "/pulse").c_str(), 1);
        setenv("ALSA_CONFIG_PATH", (dir + "/asound.conf").c_str(), 1);
    }
    ~Scratch() {
        const std::string cmd = "rm -rf '" + dir + "'";
        if (system(cmd.c_str()) != 0) fprintf(stderr, "could not remove %s\n", dir.c_str());
    }
    // ALSA's default device becomes `pcm`; the file is replaced whole, so that an open reading
    // it meanwhile reads the old one or the new one.
    void alsaDefault(const std::string &pcm) const {
        const std::string path = dir + "/asound.conf";
        {
            std::ofstream f(path + ".new");
            f << "pcm.!default { " << pcm << " }\n";
        }
        ASSERT_EQ(rename((path + ".new").c_str(), path.c_str()), 0);
    }
    // A sound server that takes connections and never answers, on the socket PULSE_SERVER
    // names; its descriptor.
    int muteServer() const {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr = {};
        addr.sun_family = AF_UNIX;
        snprintf(addr.sun_path, sizeof addr.sun_path, "%s/pulse", dir.c_str());
        if (bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || listen(fd, 16) != 0)
            return -1;
        return fd;
    }
};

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
    EXPECT_TRUE(watchUntil(5, [] { return platform_audio_has_device() == 1; }));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("The sound output is back (dummy).\n"), std::string::npos) << said;
    EXPECT_EQ(said.find("is back"), said.rfind("is back")) << said;
    EXPECT_TRUE(drains());
    platform_audio_close();
}

// ALSA's device missing at the start, on SDL's own choice (no sound server) and on ALSA named:
// the failure is said once, with ALSA's own line; the retries every second print nothing; once
// the device is there (a headset plugged in, a card another program freed) it is opened on
// ALSA and one line says so.
class AlsaRetry : public testing::TestWithParam<const char *> {};

TEST_P(AlsaRetry, IsQuietAndOpensTheDeviceOnceItIsThere) {
    Scratch scratch;
    scratch.alsaDefault("type hw card nosuch");
    if (GetParam())
        setenv("SDL_AUDIODRIVER", GetParam(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
    testing::internal::CaptureStderr();
    ASSERT_EQ(platform_audio_open(44100, 1, 16, nullptr), 1);
    platform_audio_play();
    const std::string first = testing::internal::GetCapturedStderr();
    EXPECT_EQ(platform_audio_has_device(), 0);
    EXPECT_EQ(occurrences(first, "No audio output ("), 1u) << first;
    EXPECT_GE(occurrences(first, "ALSA lib"), 1u) << first;

    testing::internal::CaptureStderr();
    watchUntil(2.2, [] { return false; }); // two retries
    EXPECT_EQ(platform_audio_has_device(), 0);
    scratch.alsaDefault("type null");
    EXPECT_TRUE(watchUntil(5, [] { return platform_audio_has_device() == 1; }));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(occurrences(said, "ALSA lib"), 0u) << said;
    EXPECT_EQ(occurrences(said, "No audio output"), 0u) << said;
    EXPECT_EQ(occurrences(said, "The sound output is back (alsa).\n"), 1u) << said;
    EXPECT_EQ(said.find("is back"), said.rfind("is back")) << said;
    platform_audio_close();
}

INSTANTIATE_TEST_SUITE_P(Drivers, AlsaRetry, testing::Values(nullptr, "alsa"),
                         [](const testing::TestParamInfo<const char *> &info) {
                             return std::string(info.param ? info.param : "SdlsChoice");
                         });

// A sound server that takes the connection and never answers, and ALSA's default device leading
// to it: reached through SDL's PulseAudio driver (the probe gives up on it), and through ALSA's
// pulse plugin alone (SDL's open itself never ends). Either way the output opens on the clock,
// says why in one line and drains; once the server is gone and ALSA's device plays, the retries
// open it.
struct MuteCase {
    const char *name;
    const char *driver;
    const char *why;
};

void PrintTo(const MuteCase &c, std::ostream *os) { *os << c.name; }

class MuteServer : public testing::TestWithParam<MuteCase> {};

TEST_P(MuteServer, HoldsNothingAndTheDeviceOpensOnceItAnswers) {
    Scratch scratch;
    scratch.alsaDefault("type pulse");
    const int server = scratch.muteServer();
    ASSERT_GE(server, 0);
    setenv("SDL_AUDIODRIVER", GetParam().driver, 1);
    testing::internal::CaptureStderr();
    ASSERT_EQ(platform_audio_open(44100, 1, 16, nullptr), 1);
    EXPECT_EQ(platform_audio_has_device(), 0);
    EXPECT_TRUE(drains());
    EXPECT_FALSE(watchUntil(1.5, [] { return platform_audio_has_device() == 1; }));
    close(server);
    unlink((scratch.dir + "/pulse").c_str());
    scratch.alsaDefault("type null");
    EXPECT_TRUE(watchUntil(10, [] { return platform_audio_has_device() == 1; }));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(occurrences(said, std::string("No audio output (") + GetParam().why +
                                    "); running silently.\n"),
              1u)
        << said;
    EXPECT_EQ(occurrences(said, "The sound output is back (alsa).\n"), 1u) << said;
    platform_audio_close();
}

INSTANTIATE_TEST_SUITE_P(
    Ways, MuteServer,
    testing::Values(MuteCase{"PulseAudio", "pulseaudio,alsa", "the sound server does not answer"},
                    MuteCase{"AlsaPlugin", "alsa", "the sound output does not answer"}),
    [](const testing::TestParamInfo<MuteCase> &info) { return std::string(info.param.name); });

// The server's larger buffer reaches libpulse without entering the environment, which every
// program started from this one inherits; a value the user set stays as it was.
TEST(AudioDevice, TheEnvironmentIsLeftAsItWas) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    for (const char *user : {static_cast<const char *>(nullptr), "40"}) {
        if (user)
            setenv("PULSE_LATENCY_MSEC", user, 1);
        else
            unsetenv("PULSE_LATENCY_MSEC");
        ASSERT_EQ(platform_audio_open(44100, 1, 16, nullptr), 1);
        std::string found;
        for (char **entry = environ; *entry; entry++)
            if (strncmp(*entry, "PULSE_LATENCY_MSEC=", 19) == 0) found = *entry + 19;
        EXPECT_EQ(found, user ? user : "") << (user ? user : "not set by the user");
        platform_audio_close();
    }
}
