// The sound ring against a fake audio output whose playing the test advances, and the WAV
// recording: its contents read back from the file, the quick-record numbering, a file that
// cannot be created, a write error, the size limit and a recording killed while it runs.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/audio.h"
#include "platform/folders.h"
#include "platform/panels.h"
#include "platform/wav_writer.h"
#include "qb_file.h"
#include "qb_main.h"
#include "qb_sound.h"
#include "wav_file.h"

// ---- Stand-ins ----

QBConfigParameters *gConfigParameters = nullptr;
std::string gCurrentFileURL;
static std::vector<std::string> pAsserts, pPlacards;
static std::string pDesktop, pSavePath;
static bool pSaveConfirms = true;

void fAssert(const char *expression, const char *, int32_t) { pAsserts.push_back(expression); }
void fDisplayPlacard(const char *text) { pPlacards.push_back(text); }
bool folders_desktop(std::string &out) {
    out = pDesktop;
    return !pDesktop.empty();
}
std::string folders_last_component(const std::string &path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
bool panels_save(const SavePanelOptions &options, std::string &path) {
    EXPECT_STREQ(options.message, "Save Audio Recording");
    EXPECT_STREQ(options.proposed_name, "Audio Recording.wav");
    EXPECT_STREQ(options.extension, "wav");
    path = pSavePath;
    return pSaveConfirms;
}

// The fake output: queued buffers wait until the test plays them.
static struct {
    bool available = true;
    bool open = false, playing = false;
    std::deque<std::vector<uint8_t>> queued;
    std::vector<std::vector<uint8_t>> played;
} pOut;

uint8_t platform_audio_open(uint32_t frequency, uint8_t channels, uint8_t bits, PlatformAudioPump) {
    EXPECT_EQ(frequency, 44100u);
    EXPECT_EQ(channels, 1);
    EXPECT_EQ(bits, 16);
    pOut.open = pOut.available;
    return pOut.open;
}
void platform_audio_close() {
    pOut.open = pOut.playing = false;
    pOut.queued.clear();
}
uint8_t platform_audio_is_open() { return pOut.open; }
void platform_audio_play() { pOut.playing = true; }
uint8_t platform_audio_queue(const void *data, uint32_t bytes) {
    const uint8_t *p = static_cast<const uint8_t *>(data);
    pOut.queued.emplace_back(p, p + bytes);
    return 1;
}
uint32_t platform_audio_queued_bytes() {
    uint32_t n = 0;
    for (const auto &b : pOut.queued)
        n += uint32_t(b.size());
    return n;
}

// ---- Helpers ----

namespace {

constexpr uint32_t FRAME = 735;
constexpr uint32_t BYTES = FRAME * 2;

// The device plays n queue buffers, one after another, the pump running after each.
void play(int n) {
    for (int i = 0; i < n; i++) {
        ASSERT_FALSE(pOut.queued.empty());
        pOut.played.push_back(pOut.queued.front());
        pOut.queued.pop_front();
        fSoundPump();
    }
}

// The tick's side: a frame whose every sample is `mark`, committed; false when no buffer.
bool produce(int16_t mark) {
    int16_t *b = fSoundNextBuffer();
    if (!b) return false;
    for (uint32_t i = 0; i < FRAME; i++)
        b[i] = mark;
    fSoundCommitBuffer();
    return true;
}

// The mark of a played buffer (0 for silence); -1 when its samples differ.
int mark(const std::vector<uint8_t> &b) {
    int16_t first;
    memcpy(&first, b.data(), 2);
    for (size_t i = 0; i < b.size(); i += 2) {
        int16_t s;
        memcpy(&s, b.data() + i, 2);
        if (s != first) return -1;
    }
    return first;
}

std::vector<int> playedMarks() {
    std::vector<int> v;
    for (const auto &b : pOut.played)
        v.push_back(mark(b));
    return v;
}

std::vector<int> queuedMarks() {
    std::vector<int> v;
    for (const auto &b : pOut.queued)
        v.push_back(mark(b));
    return v;
}

QBSoundRingState ring() {
    QBSoundRingState s;
    prvSoundRingState(&s);
    return s;
}

// The marks of a recording, one per frame of 735 samples.
std::vector<int> wavMarks(const Wav &w) {
    std::vector<int> v;
    for (size_t i = 0; i + FRAME <= w.samples.size(); i += FRAME)
        v.push_back(w.samples[i]);
    return v;
}

bool exists(const std::string &p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0;
}

std::string pTitle;
void prvTitle(const char *title) { pTitle = title; }

class SoundRing : public testing::Test {
  protected:
    QBConfigParameters config{};
    std::string dir;

    void SetUp() override {
        config.framerate = 60;
        config.uses_sound = 1;
        config.frequency = 44100;
        config.sample_bits = 16;
        gConfigParameters = &config;
        pOut.available = true;
        pOut.played.clear();
        pAsserts.clear();
        pPlacards.clear();
        pTitle.clear();
        char tmpl[] = "/tmp/ombrel_sound_XXXXXX";
        dir = mkdtemp(tmpl);
        pDesktop = dir;
        pSavePath = dir + "/Audio Recording.wav";
        pSaveConfirms = true;
        gCurrentFileURL = "/games/Game.col";
        prvSoundSetRecordLimit(WAV_MAX_DATA_BYTES);
        fSoundSetRecordMenuHook(prvTitle);
        fSoundStart();
    }
    void TearDown() override {
        fSoundStop();
        fSoundSetRecordMenuHook(nullptr);
        std::string cmd = "rm -rf '" + dir + "'";
        EXPECT_EQ(system(cmd.c_str()), 0);
        EXPECT_TRUE(pAsserts.empty());
    }
};

} // namespace

TEST_F(SoundRing, PrimesWithSilenceThenPlaysFromTheFirstFrameAfterFour) {
    ASSERT_EQ(pOut.queued.size(), 8u); // 8 primed queue buffers of silence
    EXPECT_TRUE(pOut.playing);
    EXPECT_EQ(ring().bufferBytes, BYTES);
    for (const auto &b : pOut.queued)
        EXPECT_EQ(mark(b), 0);

    // Three frames wait: nothing to play yet, and the queue still holds enough, so nothing is
    // added.
    for (int16_t m = 1; m <= 3; m++)
        ASSERT_TRUE(produce(m));
    play(1);
    EXPECT_EQ(pOut.queued.size(), 7u);
    EXPECT_EQ(ring().priming, 1);
    // The fourth frame ends priming; that refill is still silent, the next one plays frame 1.
    ASSERT_TRUE(produce(4));
    play(1);
    ASSERT_EQ(pOut.queued.size(), 8u);
    EXPECT_EQ(pOut.queued[6].size(), BYTES);
    EXPECT_EQ(mark(pOut.queued[6]), 0);
    EXPECT_EQ(mark(pOut.queued.back()), 1);
    EXPECT_EQ(ring().priming, 0);
    EXPECT_EQ(ring().filled, 3);
}

// A frame that comes late while sound is still queued is waited for: no silence goes in before
// it and the ring does not prime again. Only a queue about to run dry gets silence.
TEST_F(SoundRing, ALateFrameIsWaitedForWhileSoundIsQueued) {
    for (int16_t m = 1; m <= 4; m++)
        ASSERT_TRUE(produce(m));
    play(8); // the primed silence; queued: the silence that ends priming, 1 to 4
    ASSERT_EQ(queuedMarks(), (std::vector<int>{0, 1, 2, 3, 4}));
    // Frame 5 is late: two buffers play meanwhile and nothing is added.
    play(2);
    EXPECT_EQ(queuedMarks(), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(ring().priming, 0);
    // It comes and follows frame 4 straight away.
    ASSERT_TRUE(produce(5));
    play(1);
    EXPECT_EQ(queuedMarks(), (std::vector<int>{3, 4, 5}));
    // No frame for longer: once a buffer and a half or less is left, silence, priming again.
    play(1);
    EXPECT_EQ(queuedMarks(), (std::vector<int>{4, 5}));
    play(1);
    EXPECT_EQ(queuedMarks(), (std::vector<int>{5, 0, 0, 0}));
    EXPECT_EQ(ring().priming, 1);
    const std::vector<int> played = playedMarks();
    EXPECT_EQ(std::vector<int>(played.end() - 5, played.end()), (std::vector<int>{0, 1, 2, 3, 4}));
}

// A ring that ran empty primes again as the start does: its silence keeps half the queue, so
// that once four frames end priming the queue is full again, as far from the next break as after
// the start. Every frame still plays, in order.
TEST_F(SoundRing, PrimingAgainFillsTheQueueAsTheStartLeftIt) {
    for (int16_t m = 1; m <= 4; m++)
        ASSERT_TRUE(produce(m));
    play(8); // the primed silence; queued: the silence that ends priming, 1 to 4
    play(4); // no frame comes: once 4 alone is left, the ring primes again
    EXPECT_EQ(queuedMarks(), (std::vector<int>{4, 0, 0, 0}));
    EXPECT_EQ(ring().priming, 1);
    for (int16_t m = 11; m <= 14; m++)
        ASSERT_TRUE(produce(m));
    EXPECT_EQ(pOut.queued.size(), 4u); // priming short of its four frames until the next turn
    play(1);
    EXPECT_EQ(queuedMarks(), (std::vector<int>{0, 0, 0, 0, 11, 12, 13, 14}));
    EXPECT_EQ(ring().priming, 0);
    EXPECT_EQ(ring().filled, 0);
}

// A minute of the tick and the output on one simulated clock: the output plays a buffer every
// `outputPeriod` seconds, the pump's timer runs every 10 ms, and the ticks follow fSoundPace
// (or keep 1/60 s when `paced` is off), except those the main thread is held past. Each frame
// is marked with its number, so silence and lost or reordered frames show in what is played.
struct PacedRun {
    int silentAfterStart = 0; // silent buffers played once the first frame played: breaks
    int refused = 0;          // ticks that got no buffer (a full ring)
    bool inOrder = true;      // every frame played, once, in the order made
    double lastPace = 1.0;
    double ranDry = -1; // when the output found nothing queued, or -1
};

PacedRun runPaced(double outputPeriod, const std::vector<std::pair<double, int>> &held,
                  bool paced = true) {
    PacedRun r;
    double tick = 1.0 / 60, output = outputPeriod, pump = 0.010;
    int16_t next = 1, expected = 1;
    size_t h = 0;
    while (tick < 60.0) {
        if (output <= tick && output <= pump) {
            if (pOut.queued.empty()) {
                r.ranDry = output;
                break;
            }
            const int m = mark(pOut.queued.front());
            pOut.queued.pop_front();
            if (m == 0 && expected > 1) r.silentAfterStart++;
            if (m > 0) {
                if (m != expected) r.inOrder = false;
                expected = int16_t(m + 1);
            }
            output += outputPeriod;
        } else if (pump <= tick) {
            fSoundPump();
            pump += 0.010;
        } else if (h < held.size() && tick >= held[h].first) {
            tick += held[h].second / 60.0; // these ticks never run
            h++;
        } else {
            if (produce(next)) {
                next++;
            } else {
                r.refused++;
            }
            r.lastPace = fSoundPace();
            tick += (paced ? r.lastPace : 1.0) / 60.0;
        }
    }
    return r;
}

// Ticks that never run, and an output whose clock runs apart from the system's: the pace makes
// up the frames the held ticks never made before the next hold, and follows the output's
// rate, so the sound has no break and every frame made is played, in order. Kept at 1/60 s,
// the same runs break or refuse frames.
TEST_F(SoundRing, ThePaceKeepsTheOutputFedThroughHeldTicksAndAnotherClock) {
    struct {
        const char *what;
        double outputPeriod;
        std::vector<std::pair<double, int>> held;
    } cases[] = {
        {"ticks held three times", 1.0 / 60, {{10.0, 4}, {20.0, 4}, {30.0, 4}}},
        {"output 0.5 % slower", 1.0 / 60 * 1.005, {}},
        {"output 0.5 % faster", 1.0 / 60 / 1.005, {}},
        {"ticks held, output 0.3 % faster", 1.0 / 60 / 1.003, {{10.0, 3}, {20.0, 3}, {30.0, 3}}},
    };
    for (auto &c : cases) {
        for (bool paced : {true, false}) {
            SetUp();
            const PacedRun r = runPaced(c.outputPeriod, c.held, paced);
            EXPECT_EQ(r.ranDry, -1) << c.what;
            if (paced) {
                EXPECT_EQ(r.silentAfterStart, 0) << c.what;
                EXPECT_EQ(r.refused, 0) << c.what;
                EXPECT_NEAR(r.lastPace, c.outputPeriod * 60, 0.002) << c.what;
            } else {
                EXPECT_GT(r.silentAfterStart + r.refused, 0) << c.what << ", unpaced";
            }
            EXPECT_TRUE(r.inOrder) << c.what;
            TearDown();
        }
    }
}

// However far the readings are from the level the start leaves, the ticks' pace changes by no
// more than its range; without an output it is 1.
TEST_F(SoundRing, ThePaceStaysWithinItsRange) {
    pOut.queued.clear(); // the output ran dry and the ring is empty
    for (int i = 0; i < 100; i++)
        fSoundPace();
    EXPECT_DOUBLE_EQ(fSoundPace(), 1.0 - QB_SOUND_PACE_RANGE);
    const std::vector<uint8_t> frame(BYTES, 0);
    for (int i = 0; i < 40; i++) // far more queued than the pump would keep
        platform_audio_queue(frame.data(), BYTES);
    for (int i = 0; i < 100; i++)
        fSoundPace();
    EXPECT_DOUBLE_EQ(fSoundPace(), 1.0 + QB_SOUND_PACE_RANGE);
    fSoundStop();
    EXPECT_EQ(fSoundPace(), 1.0);
}

TEST_F(SoundRing, SevenWaitingGiveNoBufferAndLoseNothing) {
    for (int16_t m = 1; m <= 7; m++)
        ASSERT_TRUE(produce(m));
    EXPECT_EQ(ring().filled, 7);
    EXPECT_EQ(fSoundNextBuffer(), nullptr);
    EXPECT_EQ(ring().filled, 7);
    play(8); // the 8 primed buffers; their refills: one silent (priming ends), then 1..7
    play(8);
    const std::vector<int> expect = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(playedMarks(), expect);
    // Run dry: back to priming, and silence until 4 frames wait again.
    EXPECT_EQ(ring().filled, 0);
    play(1);
    EXPECT_EQ(ring().priming, 1);
    EXPECT_EQ(mark(pOut.queued.back()), 0);
    for (int16_t m = 8; m <= 10; m++)
        ASSERT_TRUE(produce(m));
    play(2);
    EXPECT_EQ(mark(pOut.queued.back()), 0);
    ASSERT_TRUE(produce(11));
    play(2);
    EXPECT_EQ(queuedMarks(), (std::vector<int>{0, 0, 0, 8, 9, 10, 11}));
}

TEST_F(SoundRing, BackloggedAboveFourWaiting) {
    const int expect[] = {0, 0, 0, 0, 0, 1, 1, 1};
    for (int n = 0; n <= 7; n++) {
        EXPECT_EQ(fSoundBacklogged(), expect[n]) << n << " waiting";
        if (n < 7) {
            ASSERT_TRUE(produce(int16_t(n + 1)));
        }
    }
    // A turbo tick asks for no buffer while backlogged; playing brings it back under.
    play(2); // silence that ends priming, then frame 1
    EXPECT_EQ(ring().filled, 6);
    play(1);
    EXPECT_EQ(ring().filled, 5);
    EXPECT_EQ(fSoundBacklogged(), 1);
    play(1);
    EXPECT_EQ(fSoundBacklogged(), 0);
}

TEST_F(SoundRing, RecordingHoldsExactlyThePlayedBuffersInOrder) {
    fSoundToggleRecording();
    ASSERT_TRUE(fSoundRecording());
    EXPECT_EQ(pTitle, "Stop Recording Audio");
    EXPECT_STREQ(fSoundRecordMenuTitle(), "Stop Recording Audio");
    for (int16_t m = 1; m <= 6; m++)
        ASSERT_TRUE(produce(m));
    play(4); // priming silence (not recorded), then frames 1 to 3
    for (int16_t m = 7; m <= 9; m++)
        ASSERT_TRUE(produce(m));
    play(4); // frames 4 to 7
    fSoundToggleRecording();
    EXPECT_FALSE(fSoundRecording());
    EXPECT_EQ(pTitle, "Start Recording Audio...");
    play(2); // after the stop: not recorded

    const Wav w = readWav(pSavePath);
    ASSERT_TRUE(w.valid);
    EXPECT_EQ(w.format, 1);
    EXPECT_EQ(w.channels, 1);
    EXPECT_EQ(w.rate, 44100u);
    EXPECT_EQ(w.bits, 16);
    ASSERT_EQ(w.samples.size(), 7 * FRAME);
    EXPECT_EQ(wavMarks(w), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    // Exactly what went to the output up to the stop, in playing order.
    std::vector<int16_t> sent;
    auto append = [&](const std::vector<uint8_t> &b) {
        if (mark(b) < 1 || mark(b) > 7) return;
        for (size_t i = 0; i < b.size(); i += 2)
            sent.push_back(int16_t(b[i] | b[i + 1] << 8));
    };
    for (const auto &b : pOut.played)
        append(b);
    for (const auto &b : pOut.queued)
        append(b);
    EXPECT_EQ(w.samples, sent);
}

// A recording whose program is killed keeps every frame played before the kill: the child
// records 90 frames (a second and a half), tells the parent and waits to be killed.
TEST_F(SoundRing, AKilledRecordingIsAValidFileOfEverythingPlayed) {
    constexpr int16_t FRAMES = 90;
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        fSoundToggleRecording();
        bool ok = fSoundRecording();
        for (int16_t m = 1; ok && m <= 4; m++)
            ok = produce(m);
        // The first buffer played ends the priming with silence; frames 1 to 90 follow.
        for (int16_t m = 5; ok && m <= FRAMES + 5; m++) {
            ok = produce(m);
            play(1);
        }
        const char answer = ok && fSoundRecording() ? 'y' : 'n';
        if (write(ready[1], &answer, 1) != 1) _exit(2);
        for (;;)
            pause();
    }
    close(ready[1]);
    char answer = 0;
    EXPECT_EQ(read(ready[0], &answer, 1), 1);
    close(ready[0]);
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    ASSERT_EQ(answer, 'y');

    const Wav w = readWav(pSavePath);
    ASSERT_TRUE(w.valid);
    ASSERT_EQ(w.samples.size(), size_t(FRAMES) * FRAME);
    std::vector<int> marks;
    for (int m = 1; m <= FRAMES; m++)
        marks.push_back(m);
    EXPECT_EQ(wavMarks(w), marks);
}

TEST_F(SoundRing, RecordingWithoutPlayedBuffersIsAnEmptyValidFile) {
    fSoundToggleRecording();
    ASSERT_TRUE(fSoundRecording());
    ASSERT_TRUE(produce(1));
    play(1);      // still priming
    fSoundStop(); // the window closes: the recording ends, the title comes back
    EXPECT_FALSE(fSoundRecording());
    EXPECT_EQ(pTitle, "Start Recording Audio...");
    const Wav w = readWav(pSavePath);
    EXPECT_TRUE(w.valid);
    EXPECT_TRUE(w.samples.empty());
}

TEST_F(SoundRing, CancelledPanelRecordsNothing) {
    pSaveConfirms = false;
    fSoundToggleRecording();
    EXPECT_FALSE(fSoundRecording());
    EXPECT_FALSE(exists(pSavePath));
    EXPECT_TRUE(pPlacards.empty());
}

TEST_F(SoundRing, QuickRecordNumbersTheDesktopFiles) {
    const char *names[] = {"Game.col.000.wav", "Game.col.001.wav", "Game.col.002.wav"};
    for (int n = 0; n < 3; n++) {
        pPlacards.clear();
        fSoundQuickRecord();
        ASSERT_TRUE(fSoundRecording()) << n;
        EXPECT_TRUE(exists(dir + "/" + names[n])) << names[n];
        char text[64];
        snprintf(text, sizeof text, "Quick Audio Recording (%.3i)", n);
        EXPECT_EQ(pPlacards, std::vector<std::string>{text});
        EXPECT_EQ(pTitle, "Stop Recording Audio");
        pPlacards.clear();
        fSoundQuickRecord();
        EXPECT_FALSE(fSoundRecording());
        EXPECT_EQ(pPlacards, std::vector<std::string>{"Recording Finished"});
        EXPECT_EQ(pTitle, "Start Recording Audio...");
        EXPECT_TRUE(readWav(dir + "/" + names[n]).valid);
    }
    // A gap is filled first: without 001 the next is 001 again.
    ASSERT_EQ(unlink((dir + "/" + names[1]).c_str()), 0);
    pPlacards.clear();
    fSoundQuickRecord();
    EXPECT_EQ(pPlacards, std::vector<std::string>{"Quick Audio Recording (001)"});
    fSoundQuickRecord();
    // Without an open file the recording is named like the other output files.
    gCurrentFileURL.clear();
    fSoundQuickRecord();
    EXPECT_TRUE(exists(dir + "/Untitled.000.wav"));
}

// Closing is the recording's last write (the header's sizes): when it fails, the quick key
// says so as a failed write does, not that the recording finished, and so does the menu's stop,
// which says nothing when the close works.
TEST_F(SoundRing, AFailedCloseIsNoFinishedRecording) {
    struct Case {
        const char *what;
        void (*toggle)();
        bool closeFails;
        std::vector<std::string> placards; // shown by the stop
    };
    const Case cases[] = {
        {"the quick key", fSoundQuickRecord, true, {"Recording Stopped: Write Error"}},
        {"the menu", fSoundToggleRecording, true, {"Recording Stopped: Write Error"}},
        {"the menu, closed", fSoundToggleRecording, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.toggle();
        ASSERT_TRUE(fSoundRecording());
        // The recording's descriptor, found by its file, is made read-only behind its back.
        const std::string path =
            c.toggle == fSoundQuickRecord ? dir + "/Game.col.000.wav" : pSavePath;
        int fd = -1;
        DIR *fds = opendir("/proc/self/fd");
        ASSERT_NE(fds, nullptr);
        while (dirent *e = readdir(fds)) {
            char target[4096];
            const std::string link = std::string("/proc/self/fd/") + e->d_name;
            const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
            if (n > 0 && std::string(target, size_t(n)) == path) fd = atoi(e->d_name);
        }
        closedir(fds);
        ASSERT_GE(fd, 0);
        if (c.closeFails) {
            const int readOnly = open(path.c_str(), O_RDONLY);
            ASSERT_EQ(dup2(readOnly, fd), fd);
            close(readOnly);
        }
        pPlacards.clear();
        c.toggle();
        EXPECT_FALSE(fSoundRecording());
        EXPECT_EQ(pPlacards, c.placards);
        EXPECT_EQ(pTitle, "Start Recording Audio...");
        if (!c.closeFails) {
            EXPECT_TRUE(readWav(path).valid);
        }
    }
}

TEST_F(SoundRing, AFileThatCannotBeCreatedDoesNotStart) {
    struct Case {
        const char *name;
        bool quick;
        std::string path; // save panel path, or the Desktop for the quick key
    };
    const Case cases[] = {
        {"panel, missing folder", false, dir + "/missing/Audio Recording.wav"},
        {"panel, a folder in the way", false, dir},
        {"quick, missing Desktop", true, dir + "/missing"},
        {"quick, no Desktop", true, ""},
    };
    for (const Case &c : cases) {
        pPlacards.clear();
        if (c.quick) {
            pDesktop = c.path;
            fSoundQuickRecord();
        } else {
            pSavePath = c.path;
        fSoundToggleRecording();
        }
        EXPECT_FALSE(fSoundRecording()) << c.name;
        EXPECT_EQ(pPlacards, std::vector<std::string>{"Audio Recording Failed: Cannot Create File"})
            << c.name;
        EXPECT_EQ(pTitle, "") << c.name;
    }
    // Recording works again once the place is writable.
    pDesktop = dir;
    fSoundQuickRecord();
    EXPECT_TRUE(fSoundRecording());
}

TEST_F(SoundRing, AWriteErrorStopsAndKeepsAValidFile) {
    // The file may grow to the header and two and a half frames: the third write fails.
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit lim = old;
    lim.rlim_cur = WAV_HEADER_BYTES + 2 * BYTES + BYTES / 2;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lim), 0);

    fSoundToggleRecording();
    ASSERT_TRUE(fSoundRecording());
    for (int16_t m = 1; m <= 5; m++)
        ASSERT_TRUE(produce(m));
    play(4); // silence, then frames 1, 2, 3: the third does not fit
    EXPECT_FALSE(fSoundRecording());
    EXPECT_EQ(pPlacards, std::vector<std::string>{"Recording Stopped: Write Error"});
    EXPECT_EQ(pTitle, "Start Recording Audio...");
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
    signal(SIGXFSZ, SIG_DFL);

    const Wav w = readWav(pSavePath);
    EXPECT_TRUE(w.valid);
    EXPECT_EQ(wavMarks(w), (std::vector<int>{1, 2}));
    EXPECT_EQ(w.samples.size(), 2 * FRAME);
    // Playing goes on without the recording.
    EXPECT_EQ(mark(pOut.queued.back()), 3);
}

TEST_F(SoundRing, RecordingStopsBeforeTheSizeLimit) {
    prvSoundSetRecordLimit(3 * BYTES + 10);
    fSoundToggleRecording();
    ASSERT_TRUE(fSoundRecording());
    for (int16_t m = 1; m <= 6; m++)
        ASSERT_TRUE(produce(m));
    play(8); // silence, then frames 1 to 3 fit and 4 would pass the limit
    EXPECT_FALSE(fSoundRecording());
    EXPECT_EQ(pPlacards, std::vector<std::string>{"Recording Finished: File Size Limit"});
    const Wav w = readWav(pSavePath);
    EXPECT_TRUE(w.valid);
    EXPECT_EQ(wavMarks(w), (std::vector<int>{1, 2, 3}));
}

TEST_F(SoundRing, NoAudioOutputRunsSilently) {
    fSoundStop();
    pOut.available = false;
    fSoundStart();
    EXPECT_EQ(fSoundNextBuffer(), nullptr);
    EXPECT_EQ(fSoundBacklogged(), 0);
    fSoundPump();
    fSoundToggleRecording();
    EXPECT_FALSE(fSoundRecording());
    EXPECT_EQ(pPlacards, std::vector<std::string>{"Audio Recording Failed: No Sound Output"});
    EXPECT_TRUE(pAsserts.empty());
    // A console without sound starts nothing at all.
    fSoundStop();
    pOut.available = true;
    config.uses_sound = 0;
    fSoundStart();
    EXPECT_FALSE(pOut.open);
    EXPECT_EQ(fSoundNextBuffer(), nullptr);
}

// The writer at the format's real limit: the RIFF size field ends at 0xFFFFFFFF. The data sits
// 4 GiB into a sparse file, so nearly nothing is written.
TEST(WavWriter, TheLastBytesBeforeTheFormatLimit) {
    char tmpl[] = "/tmp/ombrel_wav_XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    const std::string path = dir + "/big.wav";
    WavWriter w;
    ASSERT_EQ(wav_open(&w, path.c_str(), 44100, 1, 16), 1);
    w.dataBytes = WAV_MAX_DATA_BYTES - 4;
    const int16_t s[3] = {1, 2, 3};
    EXPECT_EQ(wav_write(&w, s, 6), WAV_FULL);
    EXPECT_EQ(w.dataBytes, WAV_MAX_DATA_BYTES - 4);
    const WavResult last = wav_write(&w, s, 4);
    if (last == WAV_ERROR) {
        wav_close(&w);
        unlink(path.c_str());
        rmdir(dir.c_str());
        GTEST_SKIP() << "the file system refuses a 4 GiB sparse file";
    }
    EXPECT_EQ(last, WAV_OK);
    EXPECT_EQ(wav_write(&w, s, 2), WAV_FULL);
    EXPECT_EQ(wav_close(&w), 1);
    std::ifstream f(path, std::ios::binary);
    uint8_t h[44];
    f.read(reinterpret_cast<char *>(h), 44);
    EXPECT_EQ(le32(h + 4), 0xFFFFFFFFu);
    EXPECT_EQ(le32(h + 40), WAV_MAX_DATA_BYTES);
    unlink(path.c_str());
    rmdir(dir.c_str());
}
