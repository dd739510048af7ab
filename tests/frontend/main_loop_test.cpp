// The main loop's tick with a fake clock, console, sound ring and timer: quick quit, the
// quick keys' latch, turbo and the speed limit, the pause, sound buffers and frame counting;
// and with the console's own buttons and frame, key taps shorter than a frame.
#include <gtest/gtest.h>

#include <algorithm>

#include "console/tesquin.h"
#include "console/tesquin_qb.h"
#include "platform/clock.h"
#include "qb_framerate.h"
#include "qb_input.h"
#include "qb_keymap.h"
#include "qb_main.h"
#include "qb_main_loop.h"
#include "qb_prefs.h"
#include "qb_render.h"
#include "video_fakes.h"

namespace {

// Keys of the test table.
constexpr int32_t KEY_FIRE = 0, KEY_TURBO = 48, KEY_FREEZE = 98, KEY_DEFROST = 100, KEY_SHOT = 101,
                  KEY_RECORD = 109, KEY_QUIT = 12;

std::vector<QBButton> test_buttons() {
    return {
        {"P1 Fire 1", 1, KEY_FIRE, QB_BUTTON_FIRE, 0, 0, KEY_FIRE},
        {"Turbo", 0, KEY_TURBO, QB_BUTTON_TURBO, 0, 0, KEY_TURBO},
        {"Quick Freeze", 0, KEY_FREEZE, QB_BUTTON_QUICKFREEZE, 0, 0, KEY_FREEZE},
        {"Quick Defrost", 0, KEY_DEFROST, QB_BUTTON_QUICKDEFROST, 0, 0, KEY_DEFROST},
        {"Quick Screenshot", 0, KEY_SHOT, QB_BUTTON_QUICKSCREENSHOT, 0, 0, KEY_SHOT},
        {"Quick Record", 0, KEY_RECORD, QB_BUTTON_QUICKRECORD, 0, 0, KEY_RECORD},
        {"Quick Quit", 0, KEY_QUIT, QB_BUTTON_QUICKQUIT, 0, 0, KEY_QUIT},
    };
}

struct FrameLog {
    int frames = 0;
    int withSound = 0;
    Pixel555 *lastVideo = nullptr;
    int32_t fireState = 0;
};
FrameLog gLog;

void fake_frame(Pixel555 *video, int16_t *sound) {
    gLog.frames++;
    if (sound) gLog.withSound++;
    gLog.lastVideo = video;
    gLog.fireState = gConfigParameters->buttons[0].state;
}

class MainLoop : public ::testing::Test {
  protected:
    void SetUp() override {
        fakes_reset(test_buttons());
        gConfigParameters->handle_frame = fake_frame;
        gLog = FrameLog();
        fKeysReleaseAll();
        gTurboActive = 0;
        gPaused = 0;
        gQuitHoldCount = 0;
        gBackBufferIndex = 0;
        gBackVideoWidth = 256;
        gBackVideoHeight = 192;
        fRenderAllocBuffers();
        fMainLoopResetRate();
    }
    void TearDown() override {
        fRenderFreeBuffers();
        platform_clock_inject(nullptr);
    }
    // One tick, the clock moving by step seconds first.
    void tick(double step = 1.0 / 60) {
        gFakes.now += step;
        fTimerTick();
    }
    // A new start with sound on or off, and turbo on (the speed limit off) or off.
    void startOver(int soundEnabled, int turbo) {
        SetUp();
        gFakes.ints[QB_PREF_SOUND_ENABLED] = soundEnabled;
        gFakes.ints[QB_PREF_LIMIT_SPEED] = turbo ? 0 : 1;
        gTurboActive = uint8_t(turbo);
    }
    // A key release as the keyboard reports it: state and latch cleared.
    static void release(int32_t key) { gKeyState[key] = gKeyLatch[key] = 0; }
    static int count(const std::string &text) {
        return int(std::count(gFakes.placards.begin(), gFakes.placards.end(), text));
    }
};

struct QuitCase {
    int hold, released; // ticks with the key down, then up
    int two, one, cancelled, quits;
};

TEST_F(MainLoop, QuickQuitCountsHeldTicksAgainstTheFrameRate) {
    const QuitCase cases[] = {
        {59, 0, 59, 0, 0, 0},   {60, 0, 59, 1, 0, 0}, {119, 0, 59, 60, 0, 0},
        {120, 0, 59, 60, 0, 1}, {30, 3, 30, 0, 1, 0}, // cancelled once, count reset
        {0, 5, 0, 0, 0, 0},                           // released before any tick counted
    };
    for (const QuitCase &c : cases) {
        SetUp();
        gKeyState[KEY_QUIT] = 1;
        for (int i = 0; i < c.hold && gFakes.quits == 0; i++)
            tick();
        release(KEY_QUIT);
        for (int i = 0; i < c.released; i++)
            tick();
        SCOPED_TRACE(testing::Message() << "hold " << c.hold << " released " << c.released);
        EXPECT_EQ(count("Quick Quit: Hold Two Seconds"), c.two);
        EXPECT_EQ(count("Quick Quit: Hold One Second"), c.one);
        EXPECT_EQ(count("Quick Quit: Cancelled"), c.cancelled);
        EXPECT_EQ(gFakes.quits, c.quits);
        if (c.released) {
            EXPECT_EQ(gQuitHoldCount, 0);
        }
    }
}

TEST_F(MainLoop, QuickKeysFireOncePerPress) {
    struct {
        int32_t key;
        int *calls;
    } keys[] = {{KEY_FREEZE, &gFakes.freezes},
                {KEY_DEFROST, &gFakes.defrosts},
                {KEY_SHOT, &gFakes.screenshots},
                {KEY_RECORD, &gFakes.records}};
    for (auto &k : keys) {
        SetUp();
        gKeyState[k.key] = 1;
        for (int i = 0; i < 20; i++)
            tick(); // held: one call
        EXPECT_EQ(*k.calls, 1) << "key " << k.key;
        release(k.key);
        tick();
        gKeyState[k.key] = 1; // pressed again
        tick();
        tick();
        EXPECT_EQ(*k.calls, 2) << "key " << k.key;
    }
}

// Keys pressed and released between two frames, as a quick tap or an automation tool sends
// them: each reaches the console's controller word in the next frame, once, and a quick key
// fires once per tap. A key held over a frame counts for the frames it was held, no more.
TEST_F(MainLoop, KeyTapsBetweenFramesCountOnce) {
    ASSERT_EQ(tesquin_init(), 0);
    for (QBButton *b = tesquin_buttons; b->name; b++)
        b->keyCode = b->masterKeyCode;
    gConfigParameters->buttons = tesquin_buttons;
    gConfigParameters->handle_frame = tesquin_handle_frame;
    tick();
    const uint32_t idle = tesquin_controller_word;
    auto words = [](int frames) {
        std::vector<uint32_t> w;
        for (int i = 0; i < frames; i++) {
            gFakes.now += 1.0 / 60;
            fTimerTick();
            w.push_back(tesquin_controller_word);
        }
        return w;
    };
    const struct {
        const char *what;
        uint32_t x11;
        uint32_t bits; // in the controller word while it is down
    } cases[] = {
        {"P1 Up, the Up arrow", 111, uint32_t(TESQUIN_JOY_UP) << 8},
        {"P1 Fire 1, Alt (a modifier)", 64, uint32_t(TESQUIN_JOY_FIRE) << 8},
        {"P1 keypad 1", 10, tesquin_keypad_codes[1]},
        {"P2 Up, I", 31, uint32_t(TESQUIN_JOY_UP) << 24},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        fInputKeyDown(c.x11, 0, 0, 0);
        fInputKeyUp(c.x11, 0, 0, 0);
        EXPECT_EQ(words(3), (std::vector<uint32_t>{idle | c.bits, idle, idle}));
        // Two taps between the same two frames are one.
        fInputKeyDown(c.x11, 0, 0, 0);
        fInputKeyUp(c.x11, 0, 0, 0);
        fInputKeyDown(c.x11, 0, 0, 0);
        fInputKeyUp(c.x11, 0, 0, 0);
        EXPECT_EQ(words(2), (std::vector<uint32_t>{idle | c.bits, idle}));
        // Held over two frames, released, pressed again and held over one.
        fInputKeyDown(c.x11, 0, 0, 0);
        std::vector<uint32_t> seen = words(2);
        fInputKeyUp(c.x11, 0, 0, 0);
        const std::vector<uint32_t> after = words(1);
        seen.insert(seen.end(), after.begin(), after.end());
        EXPECT_EQ(seen, (std::vector<uint32_t>{idle | c.bits, idle | c.bits, idle}));
    }
    // Quick Freeze (F7) tapped, tapped again after a frame, then held: three freezes.
    ASSERT_EQ(fKeymapFromX11(73), KEY_FREEZE);
    for (int tap = 0; tap < 2; tap++) {
        fInputKeyDown(73, 0, 0, 0);
        fInputKeyUp(73, 0, 0, 0);
        words(2);
    }
    fInputKeyDown(73, 0, 0, 0);
    words(3);
    fInputKeyUp(73, 0, 0, 0);
    EXPECT_EQ(gFakes.freezes, 3);
    // Tapped, then pressed again before the next frame and held: the frame that spends the tap
    // finds the key down, so its latch stays and the held press makes no second freeze.
    words(1);
    fInputKeyDown(73, 0, 0, 0);
    fInputKeyUp(73, 0, 0, 0);
    fInputKeyDown(73, 0, 0, 0);
    words(3);
    fInputKeyUp(73, 0, 0, 0);
    words(1);
    EXPECT_EQ(gFakes.freezes, 4);
}

TEST_F(MainLoop, TurboAndTheSpeedLimit) {
    // Turbo key held with the limit on: zero interval; released: back to 1/60 s.
    gKeyState[KEY_TURBO] = 1;
    tick();
    EXPECT_EQ(gTurboActive, 1);
    ASSERT_FALSE(gFakes.timerStarts.empty());
    EXPECT_EQ(gFakes.timerStarts.back(), 0.0);
    release(KEY_TURBO);
    tick();
    EXPECT_EQ(gTurboActive, 0);
    EXPECT_DOUBLE_EQ(gFakes.timerStarts.back(), 1.0 / 60);
    EXPECT_EQ(gFakes.swapIntervals, 2);

    // Limit off: turbo from the first tick whatever the key does; limit back on with the
    // key up ends it at the next tick.
    SetUp();
    gFakes.ints[QB_PREF_LIMIT_SPEED] = 0;
    tick();
    EXPECT_EQ(gTurboActive, 1);
    tick();
    EXPECT_EQ(gFakes.timerStarts.size(), 1u); // not restarted while it stays on
    gFakes.ints[QB_PREF_LIMIT_SPEED] = 1;
    tick();
    EXPECT_EQ(gTurboActive, 0);
}

TEST_F(MainLoop, LeavingTurboRefreshesTheRateOnlyWhenShown) {
    for (int shown = 0; shown <= 1; shown++) {
        SetUp();
        gFakes.ints[QB_PREF_DISPLAY_FRAME_RATE] = shown;
        gKeyState[KEY_TURBO] = 1;
        for (int i = 0; i < 5; i++)
            tick();
        gForceClear[0] = gForceClear[1] = 0;
        release(KEY_TURBO);
        tick();
        EXPECT_EQ(gTickCount, shown ? 0u : 6u) << "shown " << shown;
        EXPECT_EQ(gLastRateTime == gFakes.now, shown == 1) << "shown " << shown;
        EXPECT_EQ(gForceClear[0].load(), shown) << "shown " << shown;
    }
}

TEST_F(MainLoop, SoundBuffersFollowThePreferenceAndTheBacklog) {
    struct {
        int enabled, turbo, waiting, withSound, asked;
    } cases[] = {
        {0, 0, 0, 0, 0}, // sound off: never a buffer
        {1, 0, 0, 3, 3}, // every frame gets one
        {1, 0, 6, 3, 3}, // without turbo the backlog does not matter
        {1, 1, 5, 0, 0}, // turbo with more than 4 waiting: none, and none asked for
        {1, 1, 4, 1, 1}, // turbo, 4 waiting: one more, then the backlog stops it
    };
    for (auto &c : cases) {
        startOver(c.enabled, c.turbo);
        gFakes.soundWaiting = c.waiting;
        for (int i = 0; i < 3; i++)
            tick();
        EXPECT_EQ(gLog.withSound, c.withSound) << "enabled " << c.enabled << " turbo " << c.turbo;
        EXPECT_EQ(gFakes.soundNext, c.asked);
        EXPECT_EQ(gFakes.soundCommits, c.withSound);
    }
}

// With sound the tick sets the next interval from the sound's pace, without it the frame
// rate's own; in turbo it leaves the zero interval alone.
TEST_F(MainLoop, TheIntervalFollowsTheSoundsPace) {
    struct {
        int enabled, turbo;
        double pace;
        std::vector<double> intervals;
    } cases[] = {
        {1, 0, 0.99, {0.99 / 60, 0.99 / 60}},
        {1, 0, 1.02, {1.02 / 60, 1.02 / 60}},
        {0, 0, 0.99, {1.0 / 60, 1.0 / 60}}, // sound off: the pace is not asked
        {1, 1, 0.99, {}},
    };
    for (auto &c : cases) {
        startOver(c.enabled, c.turbo);
        gFakes.soundPace = c.pace;
        tick();
        tick();
        EXPECT_EQ(gFakes.timerIntervals, c.intervals)
            << "enabled " << c.enabled << " turbo " << c.turbo << " pace " << c.pace;
        EXPECT_EQ(gFakes.soundPaces, c.enabled && !c.turbo ? 2 : 0);
    }
}

TEST_F(MainLoop, PauseInBackground) {
    for (int pref = 0; pref <= 1; pref++) {
        SetUp();
        gFakes.ints[QB_PREF_PAUSE_IN_BACKGROUND] = pref;
        gKeyState[KEY_FIRE] = 1;
        fMainLoopResignActive();
        tick();
        tick();
        EXPECT_EQ(gLog.frames, pref ? 0 : 2) << "pref " << pref;
        fMainLoopBecomeActive(); // keys released on return
        tick();
        EXPECT_EQ(gLog.frames, pref ? 1 : 3);
        EXPECT_EQ(gLog.fireState, 0);
    }
}

TEST_F(MainLoop, FramesAlternateBuffersAndCopyKeys) {
    gKeyState[KEY_FIRE] = 1;
    tick();
    EXPECT_EQ(gLog.lastVideo, gBackVideoBuffer[1]);
    EXPECT_EQ(gLog.fireState, 1);
    release(KEY_FIRE);
    tick();
    EXPECT_EQ(gLog.lastVideo, gBackVideoBuffer[0]);
    EXPECT_EQ(gLog.fireState, 0);
    EXPECT_EQ(gFakes.draws, 2);
    // A key code outside the table reads as up instead of indexing past it.
    gConfigParameters->buttons[0].keyCode = 500;
    tick();
    EXPECT_EQ(gLog.fireState, 0);
}

TEST_F(MainLoop, FrameCountingOncePerSecond) {
    // Steps of 1/64 s are exact, so the second boundary falls on a tick.
    const double step = 1.0 / 64;
    for (int i = 0; i < 63; i++)
        tick(step);
    EXPECT_EQ(fFrameRateShown(), 60u); // still the value set with the window
    tick(step);                        // one second since the window's reset
    EXPECT_EQ(fFrameRateShown(), 63u);
    for (int i = 0; i < 64; i++)
        tick(step);
    EXPECT_EQ(fFrameRateShown(), 64u); // the updating tick of the previous second included
}

TEST_F(MainLoop, EmptyButtonTableAndMissingBlock) {
    fakes_reset({});
    gConfigParameters->handle_frame = fake_frame;
    tick();
    EXPECT_EQ(gLog.frames, 1);
    EXPECT_TRUE(gFakes.placards.empty());
    gConfigParameters = nullptr; // before fInit: a tick changes nothing
    tick();
    EXPECT_EQ(gLog.frames, 1);
}

} // namespace

#include "platform/timer.h"

namespace {

TEST(Deadline, TicksFallOnTheScheduleAndMissedOnesAreDropped) {
    const double interval = 1.0 / 60;
    struct {
        uint64_t ran;  // index of the tick that ran
        double now;    // when it was done, seconds after t0
        uint64_t next; // index of the tick scheduled next
        bool atOnce;   // fired at once (late), or waited for on the schedule
    } cases[] = {
        {1, interval + 0.002, 2, false}, // a little late: the next tick keeps its place
        {2, 2 * interval, 3, false},     // exactly on time
        // The tick was done just past the next one's time: that tick fires at once, late.
        {1, 2 * interval + 0.001, 2, true},
        {3, 5.5 * interval, 5, true},        // ticks 4 and 5 passed: 5 fires late, 4 is dropped
        {5, 5 * interval + 0.003, 6, false}, // after the late one, the schedule again
        {600, 600 * interval + 1e-9, 601, false}, // never the tick that just ran again
    };
    for (auto &c : cases) {
        PlatformDeadline d = {100.0, interval, c.ran};
        const double wait = platform_deadline_advance(&d, 100.0 + c.now);
        EXPECT_EQ(d.n, c.next) << c.ran << " " << c.now;
        if (c.atOnce) {
            EXPECT_EQ(wait, 0.0) << c.ran << " " << c.now;
        } else {
            EXPECT_GT(wait, 0.0) << c.ran << " " << c.now;
            EXPECT_NEAR(100.0 + c.now + wait, 100.0 + double(c.next) * interval, 1e-9) << c.now;
        }
    }
    // Ten seconds of ticks on time give exactly 600 ticks: no rounding of the interval.
    PlatformDeadline e = {0.0, interval, 1};
    double t = interval; // the first tick, one interval after the start
    int ticks = 1;
    while (true) {
        t += platform_deadline_advance(&e, t);
        if (t > 10.0 + 1e-9) break;
        ticks++;
    }
    EXPECT_EQ(ticks, 600);
}

// A new interval takes effect from the tick that ran last: the ticks after it fall that
// interval apart, dropped ones still dropped; the same interval again changes nothing.
TEST(Deadline, ANewIntervalStartsFromTheTickThatRanLast) {
    const double interval = 1.0 / 60, faster = 0.98 / 60;
    PlatformDeadline d = {100.0, interval, 30};
    platform_deadline_retime(&d, faster);
    const double ran = 100.0 + 30 * interval;
    double wait = platform_deadline_advance(&d, ran + 0.001);
    EXPECT_NEAR(ran + 0.001 + wait, ran + faster, 1e-9);
    wait = platform_deadline_advance(&d, ran + faster);
    EXPECT_NEAR(ran + faster + wait, ran + 2 * faster, 1e-9);
    // Held past three of the new ticks: the latest fires at once, the others are dropped.
    EXPECT_EQ(platform_deadline_advance(&d, ran + 5.5 * faster), 0.0);
    EXPECT_EQ(d.n, 5u);
    const PlatformDeadline before = d;
    platform_deadline_retime(&d, faster);
    EXPECT_EQ(d.t0, before.t0);
    EXPECT_EQ(d.n, before.n);
}

} // namespace
