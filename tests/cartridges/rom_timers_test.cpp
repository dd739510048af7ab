// The start-up ROM's timers: INIT_TIMER, REQUEST_SIGNAL, TEST_SIGNAL, FREE_SIGNAL, TIME_MGR,
// each routine called directly on the machine (see rom_call.h). One TIME_MGR call is one
// frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tests/cartridges/rom_call.h"

namespace {

using namespace romcall;

constexpr uint16_t INIT_TIMER = 0x1FC7;
constexpr uint16_t FREE_SIGNAL = 0x1FCA;
constexpr uint16_t REQUEST_SIGNAL = 0x1FCD;
constexpr uint16_t TEST_SIGNAL = 0x1FD0;
constexpr uint16_t TIME_MGR = 0x1FD3;

constexpr uint16_t TABLE = 0x7040;
constexpr uint16_t DATA = 0x7060;

uint8_t request(uint16_t length, bool repeating) {
    return call(REQUEST_SIGNAL, with_a(repeating ? 1 : 0, {.hl = length})).a();
}

bool signalled(uint8_t signal) {
    Registers out = call(TEST_SIGNAL, with_a(signal));
    EXPECT_EQ(out.a() != 0, !out.zero()) << "A and the Z flag agree";
    return out.a() != 0;
}

void free_signal(uint8_t signal) { call(FREE_SIGNAL, with_a(signal)); }

void init_timers(uint16_t table = TABLE, uint16_t data = DATA) {
    call(INIT_TIMER, {.de = data, .hl = table});
}

struct LengthCase {
    uint16_t length;
    bool repeating;
};

class SignalLength : public testing::TestWithParam<LengthCase> {};

// Frames after which TEST_SIGNAL says yes, tested after every TIME_MGR.
TEST_P(SignalLength, SignalComesAfterItsLengthOnceOrEveryLength) {
    const LengthCase c = GetParam();
    power_on();
    init_timers();
    const uint8_t other = request(5, true); // a neighbour in the table
    const uint8_t signal = request(c.length, c.repeating);
    EXPECT_NE(signal, other);
    EXPECT_FALSE(signalled(signal)) << "not before the first frame";
    const int frames = 3 * c.length + 2;
    std::vector<int> seen, expected;
    for (int f = 1; f <= frames; f++) {
        call(TIME_MGR);
        if (signalled(signal)) seen.push_back(f);
        if (c.repeating ? f % c.length == 0 : f >= c.length) expected.push_back(f);
    }
    EXPECT_EQ(seen, expected);
}

INSTANTIATE_TEST_SUITE_P(Timers, SignalLength,
                         testing::Values(LengthCase{1, false}, LengthCase{3, false},
                                         LengthCase{255, false}, LengthCase{256, false},
                                         LengthCase{700, false}, LengthCase{1, true},
                                         LengthCase{3, true}, LengthCase{255, true},
                                         LengthCase{256, true}, LengthCase{300, true}),
                         [](const testing::TestParamInfo<LengthCase> &info) {
                             return std::string(info.param.repeating ? "Repeating" : "OneShot") +
                                    std::to_string(info.param.length);
                         });

TEST(Timers, RepeatingSignalTestedLateKeepsItsRhythm) {
    power_on();
    init_timers();
    const uint8_t signal = request(4, true);
    std::vector<int> seen;
    for (int f = 1; f <= 18; f++) {
        call(TIME_MGR);
        if (f % 3 == 0 && signalled(signal)) seen.push_back(f); // tested every third frame
    }
    // Due at 4, 8, 12 and 16 whenever it is tested: each time seen at the next test.
    EXPECT_EQ(seen, (std::vector<int>{6, 9, 12, 18}));
}

TEST(Timers, FreedSignalStopsAndItsEntryIsReused) {
    power_on();
    init_timers();
    const uint8_t a = request(2, false), b = request(2, true), c = request(300, true);
    EXPECT_EQ((std::vector<int>{a, b, c}), (std::vector<int>{0, 1, 2}));
    free_signal(b);
    for (int f = 0; f < 4; f++) call(TIME_MGR);
    EXPECT_TRUE(signalled(a));
    EXPECT_FALSE(signalled(b)) << "a freed signal never comes";
    EXPECT_FALSE(signalled(3)) << "no such signal";
    EXPECT_EQ(request(3, true), b) << "the freed entry first";
    EXPECT_EQ(request(3, true), a) << "then the one-shot reported done";
    for (int f = 0; f < 3; f++) call(TIME_MGR);
    EXPECT_TRUE(signalled(a));
    EXPECT_TRUE(signalled(b));
    free_signal(c);
    EXPECT_EQ(request(10, false), c) << "the last entry, once freed, is reused too";
    EXPECT_EQ(request(10, false), 3) << "and the table grows past it";
    init_timers();
    EXPECT_EQ(request(10, false), 0) << "INIT_TIMER empties the table";
    EXPECT_FALSE(signalled(1));
}

// A program sizes its table at 3 bytes per signal in use at once (16 bytes: 5 signals) and
// its data block at 4 bytes per long repeating timer in use at once; guard bytes after both
// stay untouched while long timers come and go, and every timer keeps its own rhythm.
TEST(Timers, TimersStayWithinTheTableAndDataSizes) {
    power_on();
    const uint16_t table = 0x7040, data = 0x7058; // 16 bytes, then 8 bytes (two long timers)
    const Bytes guard = {0xA5, 0x5A, 0xA5, 0x5A};
    poke(table, Bytes(16, 0x77));
    poke(table + 16, guard);
    poke(data, Bytes(8, 0x77));
    poke(data + 8, guard);
    init_timers(table, data);

    struct Event {
        int frame;
        const char *free; // timer to free first, or nullptr
        const char *name; // timer to request, or nullptr
        uint16_t length;
        bool repeating;
    };
    const std::vector<Event> events = {
        {0, nullptr, "L1", 256, true},  {0, nullptr, "S1", 10, false},
        {0, nullptr, "L2", 300, true},  {0, nullptr, "R", 7, true},
        {0, nullptr, "O", 1000, false}, {100, "L1", "L3", 260, true},
        {400, "L2", "L4", 256, true},   {680, "L4", nullptr, 0, false},
        {690, "L3", "L5", 257, true},
    };
    const std::map<std::string, std::vector<int>> expected = {
        {"L1", {}}, {"L2", {300}}, {"L3", {360, 620}}, {"L4", {656}}, {"L5", {}}, {"O", {}},
    };
    std::map<std::string, uint8_t> signal;
    std::map<std::string, std::vector<int>> seen;
    for (int f = 0; f <= 720; f++) {
        if (f > 0) call(TIME_MGR);
        for (const Event &e : events) {
            if (e.frame != f) continue;
            if (e.free) {
                free_signal(signal.at(e.free));
                signal.erase(e.free);
            }
            if (e.name) signal[e.name] = request(e.length, e.repeating);
        }
        for (const auto &[name, s] : signal)
            if (signalled(s)) seen[name].push_back(f);
        ASSERT_EQ(peek(table + 16, 4), guard) << "after the timer table, frame " << f;
        ASSERT_EQ(peek(data + 8, 4), guard) << "after the data block, frame " << f;
    }
    for (const auto &[name, frames] : expected) EXPECT_EQ(seen[name], frames) << name;
    std::vector<int> sevens;
    for (int f = 7; f <= 720; f += 7) sevens.push_back(f);
    EXPECT_EQ(seen["R"], sevens);
    // S1 is reported done from frame 10 on; every later request finds a freed entry first.
    EXPECT_EQ(seen["S1"].size(), 721u - 10) << "a one-shot stays done until its entry is taken";
}

// Which entry a request takes, step by step: a free one first, then the one-shot whose done
// signal was reported the longest ago, then a new entry; a done one-shot that was never
// tested keeps its entry and its signal.
struct Step {
    enum Kind { REQUEST, TEST, FREE, FRAMES } kind;
    int value;     // REQUEST: the length (one-shot); TEST, FREE: the signal; FRAMES: how many
    int expected;  // REQUEST: the signal number; TEST: 1 done, 0 not
};

struct ReuseCase {
    const char *name;
    std::vector<Step> steps;
};

const ReuseCase reuse_cases[] = {
    {"an untested one-shot keeps its signal",
     {{Step::REQUEST, 5, 0}, {Step::FRAMES, 6, 0}, {Step::REQUEST, 5, 1}, {Step::TEST, 0, 1},
      {Step::TEST, 1, 0}, {Step::FRAMES, 5, 0}, {Step::TEST, 1, 1}}},
    {"a reported one-shot is taken again",
     {{Step::REQUEST, 2, 0}, {Step::FRAMES, 2, 0}, {Step::TEST, 0, 1}, {Step::REQUEST, 4, 0},
      {Step::TEST, 0, 0}, {Step::FRAMES, 4, 0}, {Step::TEST, 0, 1}}},
    {"the oldest report first",
     {{Step::REQUEST, 1, 0}, {Step::REQUEST, 1, 1}, {Step::REQUEST, 1, 2}, {Step::FRAMES, 1, 0},
      {Step::TEST, 2, 1}, {Step::TEST, 0, 1}, {Step::TEST, 1, 1}, {Step::TEST, 2, 1},
      {Step::REQUEST, 9, 2}, {Step::REQUEST, 9, 0}, {Step::REQUEST, 9, 1},
      {Step::REQUEST, 9, 3}}},
    {"a freed entry before a reported one",
     {{Step::REQUEST, 1, 0}, {Step::REQUEST, 1, 1}, {Step::FRAMES, 1, 0}, {Step::TEST, 0, 1},
      {Step::FREE, 1, 0}, {Step::REQUEST, 3, 1}, {Step::REQUEST, 3, 0},
      {Step::REQUEST, 3, 2}}},
    {"only untested ones done: the table grows",
     {{Step::REQUEST, 1, 0}, {Step::REQUEST, 1, 1}, {Step::FRAMES, 3, 0}, {Step::TEST, 1, 1},
      {Step::REQUEST, 1, 1}, {Step::REQUEST, 1, 2}, {Step::TEST, 0, 1}}},
};

TEST(Timers, ARequestTakesAFreeEntryThenTheOldestReportedOneShot) {
    for (const ReuseCase &c : reuse_cases) {
        SCOPED_TRACE(c.name);
        power_on();
        init_timers();
        int n = 0;
        for (const Step &s : c.steps) {
            SCOPED_TRACE("step " + std::to_string(n++));
            switch (s.kind) {
            case Step::REQUEST:
                EXPECT_EQ(request(static_cast<uint16_t>(s.value), false), s.expected);
                break;
            case Step::TEST: EXPECT_EQ(signalled(static_cast<uint8_t>(s.value)), s.expected != 0); break;
            case Step::FREE: free_signal(static_cast<uint8_t>(s.value)); break;
            case Step::FRAMES:
                for (int f = 0; f < s.value; f++) call(TIME_MGR);
                break;
            }
        }
    }
}

// os7lib's examples: a repeating timer, and on each of its ticks a new one-shot that is never
// freed, in a table of two entries (6 bytes) with the data block right after it. Whether the
// program tests the old one-shot until done or not, the table holds.
TEST(Timers, ANewOneShotEachTickNeverFreedStaysInATableOfTwo) {
    for (bool tested : {true, false}) {
        SCOPED_TRACE(tested ? "tested until done" : "never tested");
        power_on();
        const uint16_t table = 0x7040, data = table + 6;
        const Bytes guard = {0xA5, 0x5A, 0xA5, 0x5A};
        poke(data, guard); // no long timers: the data block is never written
        init_timers(table, data);
        const uint8_t tick = request(8, true);
        int shots = 0, done = 0;
        uint8_t shot = 0xFF;
        for (int f = 1; f <= 403; f++) { // ticks at 8, 16 .. 400
            call(TIME_MGR);
            if (tested && shot != 0xFF && signalled(shot)) {
                done++;
                shot = 0xFF;
            }
            if (signalled(tick)) {
                shot = request(3, false);
                EXPECT_EQ(shot, 1) << "frame " << f;
                shots++;
            }
            ASSERT_EQ(peek(data, 4), guard) << "after the table, frame " << f;
        }
        EXPECT_EQ(shots, 50);
        EXPECT_EQ(done, tested ? 50 : 0);
    }
}

// The table's room comes from the data block placed after it: a done one-shot not yet tested
// keeps its signal while a new entry fits, and is taken once none does.
TEST(Timers, AnUntestedOneShotIsTakenOnlyWhenTheTableIsFull) {
    power_on();
    init_timers(0x7040, 0x7040 + 9); // room for 3
    EXPECT_EQ(request(1, false), 0);
    EXPECT_EQ(request(1, false), 1);
    call(TIME_MGR);
    EXPECT_EQ(request(5, false), 2) << "the done ones keep their signals";
    EXPECT_EQ(request(5, false), 0) << "full: the first done one-shot";
    EXPECT_EQ(request(5, false), 1);
    EXPECT_EQ(request(5, false), 3) << "nothing done: the table grows all the same";
    EXPECT_TRUE(signalled(2) == false);
    init_timers(0x7080, 0x7040); // the data block before the table: no bound known
    EXPECT_EQ(request(1, false), 0);
    call(TIME_MGR);
    EXPECT_EQ(request(1, false), 1);
    EXPECT_TRUE(signalled(0)) << "its signal kept";
}

TEST(Timers, ServicesBeforeInitTimerTouchNoMemory) {
    power_on();
    const Bytes ram = peek(0x7000, 0x3B0);
    call(TIME_MGR);
    EXPECT_FALSE(signalled(0));
    free_signal(0);
    EXPECT_EQ(peek(0x7000, 0x3B0), ram);
}

// The frame interrupt lands between any two instructions of the other timer services. A
// call it lands in then answers as if made wholly in the frame it started in or wholly in the
// next, and every later answer follows from that: each length's end is reported once, never
// twice and never lost. What a timer answers is worked out here from its length alone.
struct Kind {
    uint16_t length;
    bool repeating;
};

const Kind interrupt_kinds[] = {{1, false},  {3, false},  {256, false}, {300, false},
                                {1, true},   {3, true},   {255, true},  {256, true},
                                {300, true}, {512, true}};

std::string kind_name(const Kind &k) {
    return (k.repeating ? "repeating " : "one-shot ") + std::to_string(k.length);
}

// TEST_SIGNAL's answers at `tests` (frames, in order) for a timer requested in frame `start`.
std::vector<bool> answers_for(const Kind &k, int start, const std::vector<int> &tests) {
    const int length = std::max<int>(k.length, 1);
    std::vector<bool> out;
    int before = start;
    for (int t : tests) {
        if (k.repeating) out.push_back((t - start) / length > (before - start) / length);
        else out.push_back(t - start >= length);
        before = t;
    }
    return out;
}

// What one run gave: the answers, and the frames of the tests for each of the two ways the
// interrupted call may count.
struct Answers {
    std::vector<bool> got;
    std::vector<int> early, late;
    void add(bool answer, int early_frame, int late_frame) {
        got.push_back(answer);
        early.push_back(early_frame);
        late.push_back(late_frame);
    }
    void add(bool answer, int frame) { add(answer, frame, frame); }
};

void expect_answers(const Answers &a, const Kind &k, int start_early, int start_late) {
    const bool early = a.got == answers_for(k, start_early, a.early);
    const bool late = a.got == answers_for(k, start_late, a.late);
    EXPECT_TRUE(early || late) << "answers in frames " << testing::PrintToString(a.early)
                               << ": " << testing::PrintToString(a.got);
}

// Frames whose TEST_SIGNAL the interrupt lands in: around the first and second ends, and the
// frame before a due byte comes round with a lap left.
std::vector<int> frames_to_interrupt(const Kind &k) {
    const int length = std::max<int>(k.length, 1);
    std::vector<int> frames = {length - 1, length, length + 1};
    if (k.repeating) frames.push_back(2 * length);
    if (length >= 256) frames.push_back(length - 256);
    if (length >= 256 && k.repeating) frames.push_back(2 * length - 256);
    std::vector<int> out;
    for (int f : frames)
        if (f >= 1) out.push_back(f);
    return out;
}

TEST(TimerInterrupts, TestSignalAnswersForOneFrameWhereverTheInterruptLands) {
    for (const Kind &k : interrupt_kinds) {
        for (int at : frames_to_interrupt(k)) {
            bool interrupted = true;
            for (long instruction = 0; interrupted; instruction++) {
                SCOPED_TRACE(kind_name(k) + ", frame " + std::to_string(at) + ", instruction " +
                             std::to_string(instruction));
                power_on();
                init_timers();
                request(5, true);
                const uint8_t signal = request(k.length, k.repeating);
                Answers a;
                for (int frame = 1; frame <= at + std::max<int>(k.length, 1) + 2; frame++) {
                    call(TIME_MGR);
                    if (frame < at - 2) continue;
                    if (frame != at) {
                        a.add(signalled(signal), frame);
                        continue;
                    }
                    const Registers out = call_interrupted(TEST_SIGNAL, instruction, TIME_MGR,
                                                           with_a(signal), &interrupted);
                    EXPECT_EQ(out.a() != 0, !out.zero()) << "A and the Z flag agree";
                    a.add(out.a() != 0, frame, interrupted ? frame + 1 : frame);
                    if (interrupted) a.add(signalled(signal), ++frame);
                }
                expect_answers(a, k, 0, 0);
                if (HasFailure()) return;
            }
        }
    }
}

TEST(TimerInterrupts, ARequestCountsFromTheFrameItStartedInOrTheNext) {
    constexpr int at = 10;
    for (bool reuse : {false, true}) {
        for (const Kind &k : interrupt_kinds) {
            bool interrupted = true;
            for (long instruction = 0; interrupted; instruction++) {
                SCOPED_TRACE(kind_name(k) + (reuse ? ", a freed entry" : ", a new entry") +
                             ", instruction " + std::to_string(instruction));
                power_on();
                init_timers();
                request(7, true);
                const uint8_t freed = request(40, false);
                request(300, true);
                if (reuse) free_signal(freed);
                for (int frame = 1; frame <= at; frame++) call(TIME_MGR);
                const uint8_t signal =
                    call_interrupted(REQUEST_SIGNAL, instruction, TIME_MGR,
                                     with_a(k.repeating ? 1 : 0, {.hl = k.length}), &interrupted)
                        .a();
                EXPECT_EQ(signal, reuse ? freed : 3);
                const int start_late = interrupted ? at + 1 : at;
                Answers a;
                for (int frame = start_late; frame <= at + 2 * std::max<int>(k.length, 1) + 2;
                     frame++) {
                    if (frame > start_late) call(TIME_MGR);
                    a.add(signalled(signal), frame);
                }
                expect_answers(a, k, at, start_late);
                if (HasFailure()) return;
            }
        }
    }
}

// Freeing a long repeating timer moves the last data bytes handed out into its place. The
// interrupt lands in FREE_SIGNAL, called before the last timer's end is tested in its frame:
// it has to find that timer's length while its data bytes move.
TEST(TimerInterrupts, FreeSignalKeepsTheOtherTimersLengths) {
    const Kind kinds[] = {{256, true}, {260, true}, {300, true}};
    constexpr int at = 300;
    for (int freed = 0; freed < 3; freed++) {
        bool interrupted = true;
        for (long instruction = 0; interrupted; instruction++) {
            SCOPED_TRACE("freeing timer " + std::to_string(freed) + ", instruction " +
                         std::to_string(instruction));
            power_on();
            init_timers();
            uint8_t signals[3];
            for (int n = 0; n < 3; n++) signals[n] = request(kinds[n].length, true);
            Answers answers[3];
            for (int frame = 1; frame <= 2 * at + 2; frame++) {
                call(TIME_MGR);
                if (frame == at) {
                    call_interrupted(FREE_SIGNAL, instruction, TIME_MGR, with_a(signals[freed]),
                                     &interrupted);
                    if (interrupted) frame++;
                }
                for (int n = 0; n < 3; n++) {
                    if (n != freed) {
                        answers[n].add(signalled(signals[n]), frame);
                    } else if (frame >= at) {
                        EXPECT_FALSE(signalled(signals[n])) << "freed, frame " << frame;
                    }
                }
            }
            for (int n = 0; n < 3; n++)
                if (n != freed) {
                    SCOPED_TRACE("timer " + std::to_string(n));
                    expect_answers(answers[n], kinds[n], 0, 0);
                }
            if (HasFailure()) return;
        }
    }
}

} // namespace
