// The start-up ROM's sound engine (SOUND_INIT, PLAY_IT, PLAY_SONGS, SOUND_MAN) and the nibble
// and word helpers at fixed addresses, each routine called directly on the machine (see
// rom_call.h). Songs are played frame by frame as a frame interrupt would: PLAY_SONGS, then
// SOUND_MAN, and the sound chip's registers are read after each frame.
#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "console/psg.h"
#include "tests/cartridges/machine_runner.h"
#include "tests/cartridges/rom_call.h"
#include "tests/cartridges/test_cartridges.h"

namespace {

using namespace romcall;

constexpr uint16_t SOUND_INIT = 0x1FEE, PLAY_IT = 0x1FF1, PLAY_SONGS = 0x1F61, SOUND_MAN = 0x1FF4;
constexpr uint16_t TABLE = 0x8400; // sound table in the cartridge
constexpr uint16_t SONGS = 0x8500; // song data, 0x40 bytes per song
constexpr uint16_t AREAS = 0x7040; // data areas, 10 bytes each
// A block of three areas whose first area runs over a 256-byte page boundary (the engine walks
// a block within one page by its low address byte alone, any other in full addresses).
constexpr uint16_t AREAS_ACROSS_PAGES = 0x70F8;
// A block of three areas whose last area starts in the first page and ends in the next one.
constexpr uint16_t LAST_AREA_ACROSS_PAGES = 0x70E4;
// A block of three areas whose first area's attenuation byte (+4) is the next page's first.
constexpr uint16_t ATTENUATION_IN_NEXT_PAGE = 0x70FC;
uint16_t areas_base = AREAS;
constexpr uint16_t PTR_TO_S_ON_0 = 0x7022;
constexpr int NOISE = 3;
constexpr int ANY = -1;

uint16_t area(int index) { return static_cast<uint16_t>(areas_base + 10 * index); }

// The first song's area is the first of the block (SOUND_INIT finds the block through it).
struct Song {
    int area;   // data area index
    Bytes data; // items
};

// Lays out the songs and their table, then SOUND_INIT with `areas` data areas.
void init_sound(const std::vector<Song> &songs, int areas) {
    for (size_t n = 0; n < songs.size(); n++) {
        const uint16_t data = static_cast<uint16_t>(SONGS + 0x40 * n);
        poke(data, songs[n].data);
        poke_word(static_cast<uint16_t>(TABLE + 4 * n), data);
        poke_word(static_cast<uint16_t>(TABLE + 4 * n + 2), area(songs[n].area));
    }
    call(SOUND_INIT, {.bc = static_cast<uint16_t>(areas << 8), .hl = TABLE});
}

void play_it(int song) { call(PLAY_IT, {.bc = static_cast<uint16_t>(song << 8)}); }

void sound_frame() {
    call(PLAY_SONGS);
    call(SOUND_MAN);
}

// What a watched channel shows after a frame: its period (ANY: not checked) and attenuation.
struct Heard {
    int period;
    int attenuation;
};
constexpr Heard SILENT = {ANY, 15};

struct SoundCase {
    const char *name;
    std::vector<Song> songs; // song n is songs[n-1]
    std::vector<int> play;   // PLAY_IT in this order before the first frame
    int channel;             // 0-2 tone 1-3, 3 noise (its period: the control bits)
    std::vector<Heard> frames;
    int stop_after = 0;   // writes 0xFF into area 0 after this frame (0: never)
    int area0_song = ANY; // byte 0 of area 0 after the frames: channel << 6 | song, 0xFF
};

// A rest of `frames` (1-31) on tone 2, then a 2-frame note: silent for the rest's frames,
// then heard. A rest keeps all five length bits.
SoundCase long_rest(const char *name, int frames) {
    std::vector<Heard> heard(static_cast<size_t>(frames), SILENT);
    heard.insert(heard.end(), {{0x210, 0}, {0x210, 0}, SILENT});
    return {name, {{0, {static_cast<uint8_t>(0xA0 | frames), 0x80, 0x10, 0x02, 2, 0x90}}}, {1}, 1,
            heard, 0, 0xFF};
}

// clang-format off
const std::vector<SoundCase> sound_cases = {
    long_rest("RestOf16Frames", 16),
    long_rest("RestOf31Frames", 31),
    {"SimpleNoteForItsLengthThenEnd",
     {{0, {0x40, 0xBE, 0x51, 3, 0x50}}}, {1}, 0,
     {{0x1BE, 5}, {0x1BE, 5}, {0x1BE, 5}, SILENT, SILENT}, 0, 0xFF},
    {"RestIsSilentForItsFrames",
     {{0, {0xA2, 0x80, 0x10, 0x02, 1, 0x90}}}, {1}, 1,
     {SILENT, SILENT, {0x210, 0}, SILENT}, 0, 0xFF},
    // the rest silences the channel the note before it sounded on
    {"RestAfterANoteSilencesItsChannel",
     {{0, {0x80, 0x10, 0x32, 2, 0xA2, 0x80, 0x20, 0x13, 2, 0x90}}}, {1}, 1,
     {{0x210, 3}, {0x210, 3}, SILENT, SILENT, {0x320, 1}, {0x320, 1}, SILENT}, 0, 0xFF},
    {"VolumeSweepStepsAtItsStepLengthThenHolds",
     // attenuation 1, 6 frames; +2 twice, first step after 1 frame, then every 2
     {{0, {0xC2, 0x20, 0x10, 6, 0x22, 0x21, 0xD0}}}, {1}, 2,
     {{0x020, 1}, {0x020, 3}, {0x020, 3}, {0x020, 5}, {0x020, 5}, {0x020, 5}, SILENT}},
    {"VolumeSweepDownwards",
     {{0, {0x42, 0x00, 0x91, 3, 0xF3, 0x11, 0x50}}}, {1}, 0,
     {{0x100, 9}, {0x100, 8}, {0x100, 7}, SILENT}},
    {"FrequencySweepStepsThePeriodAcrossItsHighBits",
     // period 0x105, 3 steps of -16: the first lasts 1 frame, the others 2
     {{0, {0x41, 0x05, 0x21, 3, 0x21, 0xF0, 0x50}}}, {1}, 0,
     {{0x105, 2}, {0x0F5, 2}, {0x0F5, 2}, {0x0E5, 2}, {0x0E5, 2}, SILENT}},
    {"DoublySweptNoteEndsWithItsFrequencySteps",
     {{0, {0x83, 0x00, 0x03, 3, 0x11, 0x20, 0x13, 0x11, 0x90}}}, {1}, 1,
     {{0x300, 0}, {0x320, 1}, {0x340, 2}, SILENT}},
    {"DoublySweptNoteInTheLastArea",
     // the same note played by song 2 in the block's last area; song 1 (area 0) never plays
     {{0, {0x50}}, {2, {0x83, 0x00, 0x03, 3, 0x11, 0x20, 0x13, 0x11, 0x90}}}, {2}, 1,
     {{0x300, 0}, {0x320, 1}, {0x340, 2}, SILENT}},
    {"RepeatRestartsTheSong",
     {{0, {0x40, 0x50, 0x00, 1, 0x40, 0x60, 0x00, 1, 0x58}}}, {1}, 0,
     {{0x050, 0}, {0x060, 0}, {0x050, 0}, {0x060, 0}, {0x050, 0}}, 0, 0x41},
    {"SecondSongInAnAreaReplacesTheFirst",
     {{0, {0x40, 0x00, 0x01, 9, 0x50}}, {0, {0x40, 0x00, 0x32, 2, 0x50}}}, {1, 2}, 0,
     {{0x200, 3}, {0x200, 3}, SILENT}, 0, 0xFF},
    {"WritingFFStopsTheSong",
     {{0, {0x40, 0x77, 0x00, 20, 0x50}}}, {1}, 0,
     {{0x077, 0}, {0x077, 0}, SILENT, SILENT}, 2, 0xFF},
    {"SimpleNoiseSkipsItsSpareByte",
     {{0, {0x00, 0xAA, 0x35, 2, 0x10}}}, {1}, NOISE,
     {{0x5, 3}, {0x5, 3}, SILENT}, 0, 0xFF},
    {"SweptNoiseDrivenByTone3",
     {{0, {0x02, 0x07, 3, 0x42, 0x11, 0x10}}, {1, {0xC0, 0x23, 0xF1, 5, 0xD0}}}, {1, 2},
     NOISE, {{0x7, 0}, {0x7, 4}, {0x7, 8}, SILENT}},
    // a song whose next item is on another channel: the area moves, the first channel falls
    // silent in the same frame
    {"NextItemOnAnotherChannelLeavesTheFirst",
     {{0, {0x40, 0x00, 0x01, 2, 0x80, 0x00, 0x02, 2, 0x50}}}, {1}, 0,
     {{0x100, 0}, {0x100, 0}, SILENT, SILENT, SILENT}},
    {"NextItemOnAnotherChannelTakesIt",
     {{0, {0x40, 0x00, 0x01, 2, 0x80, 0x00, 0x02, 2, 0x50}}}, {1}, 1,
     {SILENT, SILENT, {0x200, 0}, {0x200, 0}, SILENT}},
    {"LowerAreaTakesASharedChannelThenGivesItBack",
     // area 1 plays a 6-frame note; area 0's 2-frame note on the same tone wins meanwhile
     {{0, {0x40, 0x00, 0x01, 2, 0x50}}, {1, {0x40, 0x00, 0x42, 6, 0x50}}}, {2, 1}, 0,
     {{0x100, 0}, {0x100, 0}, {0x200, 4}, {0x200, 4}, {0x200, 4}, {0x200, 4}, SILENT}},
};
// clang-format on

void PrintTo(const SoundCase &c, std::ostream *os) { *os << c.name; }

class SoundSong : public testing::TestWithParam<SoundCase> {};

void play_case(const SoundCase &c);

TEST_P(SoundSong, ReachesTheChipFrameByFrame) {
    const SoundCase &c = GetParam();
    for (uint16_t base :
         {AREAS, AREAS_ACROSS_PAGES, LAST_AREA_ACROSS_PAGES, ATTENUATION_IN_NEXT_PAGE}) {
        SCOPED_TRACE(base == AREAS                    ? "areas in one page"
                     : base == AREAS_ACROSS_PAGES     ? "areas across two pages"
                     : base == LAST_AREA_ACROSS_PAGES ? "the last area across two pages"
                                                      : "the attenuation in the next page");
        areas_base = base;
        play_case(c);
    }
    areas_base = AREAS;
}

// Work RAM 0x7000-0x737F, clear of the call's stack (the engine's calls reach down to 0x73AD).
constexpr uint16_t RAM = 0x7000, RAM_WATCHED = 0x380;

// The addresses of that RAM that differ from `before`, other than the three areas and the
// sound block (the spare byte after the areas is watched too).
std::string written_outside_the_areas(const Bytes &before) {
    const Bytes now = peek(RAM, RAM_WATCHED);
    std::ostringstream out;
    for (uint16_t at = RAM; at < RAM + RAM_WATCHED; at++) {
        if (now[at - RAM] == before[at - RAM]) continue;
        if (at >= areas_base && at < area(3)) continue;
        if (at >= 0x7020 && at <= 0x702A) continue;
        out << std::hex << "0x" << at << " ";
    }
    return out.str();
}

void play_case(const SoundCase &c) {
    power_on();
    const Bytes ram = peek(RAM, RAM_WATCHED);
    init_sound(c.songs, 3);
    for (int song : c.play)
        play_it(song);
    for (size_t f = 0; f < c.frames.size(); f++) {
        sound_frame();
        const Heard &want = c.frames[f];
        if (want.period != ANY) {
            EXPECT_EQ(psg_period(c.channel), want.period) << "frame " << f + 1;
        }
        EXPECT_EQ(psg_attenuation(c.channel), want.attenuation) << "frame " << f + 1;
        if (static_cast<int>(f) + 1 == c.stop_after) poke(area(0), {0xFF});
    }
    if (c.area0_song != ANY) {
        EXPECT_EQ(peek(area(0)), c.area0_song);
    }
    EXPECT_EQ(written_outside_the_areas(ram), "");
}

INSTANTIATE_TEST_SUITE_P(Rom, SoundSong, testing::ValuesIn(sound_cases),
                         [](const testing::TestParamInfo<SoundCase> &info) {
                             return std::string(info.param.name);
                         });

TEST(RomSound, TwoAreasPlayOnTheirOwnChannelsAtOnce) {
    power_on();
    init_sound({{0, {0x40, 0x10, 0x11, 2, 0x50}}, {2, {0x80, 0x20, 0x22, 3, 0x90}}}, 3);
    play_it(1);
    play_it(2);
    for (int f = 1; f <= 3; f++) {
        sound_frame();
        EXPECT_EQ(psg_attenuation(0), f <= 2 ? 1 : 15) << "frame " << f;
        EXPECT_EQ(psg_attenuation(1), 2) << "frame " << f;
        EXPECT_EQ(psg_period(1), 0x220);
    }
    EXPECT_EQ(peek_word(PTR_TO_S_ON_0 + 2), 0) << "tone 1 free once its song ended";
    EXPECT_EQ(peek_word(PTR_TO_S_ON_0 + 4), area(2)) << "tone 2 owned by area 2";
}

TEST(RomSound, InitMarksEveryAreaOfTheBlockAndLeavesTheSpareByte) {
    power_on();
    poke(AREAS, Bytes(31, 0x5A));
    poke(0x7022, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    psg_write(0, 0x90); // tone 1 loud
    // Only the first table entry is valid: the areas are found as one block from it.
    poke(TABLE, {0x00, 0x85, AREAS & 0xFF, AREAS >> 8, 0x22, 0x70, 0x33, 0x70});
    call(SOUND_INIT, {.bc = 3 << 8, .hl = TABLE});
    EXPECT_EQ(peek_word(0x7020), TABLE);
    for (int a = 0; a < 3; a++)
        EXPECT_EQ(peek(area(a)), 0xFF) << "area " << a;
    EXPECT_EQ(peek(area(3)), 0x5A) << "the byte after the last area";
    EXPECT_EQ(peek(0x7022, 8), Bytes(8, 0)) << "no channel owned";
    EXPECT_EQ(psg_attenuation(0), 15);
    sound_frame(); // nothing active: every channel silent
    for (int ch = 0; ch < 4; ch++)
        EXPECT_EQ(psg_attenuation(ch), 15) << "channel " << ch;
}

// The block ends after the number of areas SOUND_INIT was given, whatever the items write
// into the last area (a doubly swept note fills all ten bytes); the bytes after it, here
// looking like an active area on tone 1, are never played.
TEST(RomSound, BlockEndsAfterItsLastAreaWhateverItsItemWrites) {
    power_on();
    poke(area(2), {0x41, 0x00, 0x85, 0x10, 0x00, 9, 0, 0, 0, 0});
    init_sound({{0, {0x40, 0x00, 0xF0, 1, 0x50}}, {1, {0x83, 0x00, 0x03, 4, 0x11, 0x20, 0x13, 0x11, 0x90}}},
               2);
    play_it(2);
    for (int f = 1; f <= 5; f++) {
        sound_frame();
        EXPECT_EQ(psg_attenuation(0), 15) << "frame " << f << ": nothing owns tone 1";
        for (int ch = 0; ch < 4; ch++)
            EXPECT_NE(peek_word(static_cast<uint16_t>(PTR_TO_S_ON_0 + 2 * ch)), area(2))
                << "frame " << f << ", channel " << ch;
    }
    EXPECT_EQ(peek(area(1) + 9), 0x11) << "the last area's +9 is the item's";
    EXPECT_EQ(peek(area(2), 10), Bytes({0x41, 0x00, 0x85, 0x10, 0x00, 9, 0, 0, 0, 0}));
}

// Each write of the noise control restarts the noise shift register, so the engine writes it
// only when the control changes.
TEST(RomSound, NoiseControlIsWrittenOnlyWhenItChanges) {
    power_on();
    init_sound({{0, {0x00, 0, 0x06, 1, 0x00, 0, 0x16, 1, 0x00, 0, 0x05, 1, 0x10}}}, 1);
    play_it(1);
    sound_frame();
    EXPECT_EQ(peek(0x702A), 0xE6) << "SAVE_CTRL";
    const uint32_t running = 0x1234;
    psg_state.noise_shift = running;
    sound_frame(); // same control, another attenuation
    EXPECT_EQ(psg_attenuation(NOISE), 1);
    EXPECT_EQ(psg_state.noise_shift, running) << "unchanged control not rewritten";
    sound_frame();
    EXPECT_EQ(psg_period(NOISE), 5);
    EXPECT_EQ(psg_state.noise_shift, PSG_NOISE_PRESET) << "a new control restarts the noise";
    EXPECT_EQ(peek(0x702A), 0xE5);
}

TEST(RomSound, TurnOffSoundSilencesTheFourChannels) {
    power_on();
    for (uint8_t latch : {0x90, 0xB0, 0xD0, 0xF0})
        psg_write(0, latch);
    call(0x1FD6);
    for (int ch = 0; ch < 4; ch++)
        EXPECT_EQ(psg_attenuation(ch), 15) << "channel " << ch;
}

// A cartridge that plays the engine as the kits' music players do (see kitsound.asm): it
// loads items into data areas itself, stops areas by writing them and jumps to 0x0295
// between PLAY_SONGS and SOUND_MAN. Tones 1 and 2, step by step.
TEST(RomSound, KitsLoadAndStopAreasThemselvesAndJumpTo0295) {
    runner::power_on_empty();
    ASSERT_EQ(runner::load(OMBREL_CART_KITSOUND), 0);
    struct Step {
        Heard tone1, tone2;
    };
    const Heard music = {0x0C0, 5}, sfx = {0x155, 2};
    std::vector<Step> want;
    for (int step = 1; step <= 40; step++) {
        Heard tone1 = step >= 34 ? SILENT : music;
        if ((step >= 5 && step <= 10) || step == 26 || step == 27) tone1 = sfx;
        Heard tone2 = SILENT;
        if (step >= 14 && step <= 21) tone2 = {0x0AA, 4 + (step - 14) / 2};
        want.push_back({tone1, tone2});
    }
    int last = 0;
    for (int frame = 0; frame < 200 && last < 40; frame++) {
        runner::frame();
        const int step = runner::ram(0x7011);
        if (step == last) continue;
        ASSERT_EQ(step, last + 1) << "one step a frame";
        last = step;
        const Step &w = want[static_cast<size_t>(step - 1)];
        SCOPED_TRACE(testing::Message() << "step " << step);
        EXPECT_EQ(psg_attenuation(0), w.tone1.attenuation);
        if (w.tone1.period != ANY) {
            EXPECT_EQ(psg_period(0), w.tone1.period);
        }
        EXPECT_EQ(psg_attenuation(1), w.tone2.attenuation);
        if (w.tone2.period != ANY) {
            EXPECT_EQ(psg_period(1), w.tone2.period);
        }
    }
    EXPECT_EQ(last, 40) << "the cartridge kept running after each jump to 0x0295";
    EXPECT_EQ(runner::ram(0x7000), 0xA5);
}

// The nibble helpers on (HL): the byte after, and Z and carry.
struct NibbleCase {
    uint16_t routine;
    uint8_t in, out;
    bool zero, carry;
};

TEST(RomNibbles, NibbleHelpersChangeOneNibble) {
    constexpr uint16_t DECLSN = 0x0190, DECMSN = 0x019B, MSNTOLSN = 0x01A6;
    const NibbleCase cases[] = {
        {DECLSN, 0x35, 0x34, false, false},   {DECLSN, 0xF1, 0xF0, true, false},
        {DECLSN, 0x30, 0x3F, false, true},    {DECLSN, 0x00, 0x0F, false, true},
        {DECLSN, 0x0F, 0x0E, false, false},   {DECMSN, 0x35, 0x25, false, false},
        {DECMSN, 0x1F, 0x0F, true, false},    {DECMSN, 0x05, 0xF5, false, true},
        {DECMSN, 0x00, 0xF0, false, true},    {DECMSN, 0xF0, 0xE0, false, false},
        {MSNTOLSN, 0xA3, 0xAA, false, false}, {MSNTOLSN, 0x0F, 0x00, false, false},
        {MSNTOLSN, 0xF0, 0xFF, false, false},
    };
    power_on();
    for (const NibbleCase &c : cases) {
        poke(0x7000, {c.in, 0x77});
        Registers out = call(c.routine, {.bc = 0x1122, .de = 0x3344, .hl = 0x7000});
        SCOPED_TRACE(testing::Message()
                     << std::hex << "routine 0x" << c.routine << " on 0x" << int(c.in));
        EXPECT_EQ(peek(0x7000), c.out);
        EXPECT_EQ(peek(0x7001), 0x77);
        if (c.routine != MSNTOLSN) {
            EXPECT_EQ(out.zero(), c.zero);
            EXPECT_EQ(out.carry(), c.carry);
        }
        EXPECT_EQ(out.hl, 0x7000);
        EXPECT_EQ(out.bc, 0x1122);
        EXPECT_EQ(out.de, 0x3344);
    }
}

TEST(RomNibbles, Add816AddsASignedByteToAWord) {
    struct Case {
        uint16_t word;
        uint8_t a;
        uint16_t sum;
    };
    const Case cases[] = {
        {0x1234, 0x05, 0x1239}, {0x12FF, 0x01, 0x1300}, {0x1300, 0xFF, 0x12FF},
        {0x0000, 0x80, 0xFF80}, {0xFFFF, 0x01, 0x0000}, {0x7FF0, 0x7F, 0x806F},
        {0x0100, 0x00, 0x0100},
    };
    power_on();
    for (const Case &c : cases) {
        poke_word(0x7000, c.word);
        poke(0x7002, {0x77});
        Registers out = call(0x01B1, with_a(c.a, {.de = 0x3344, .hl = 0x7000}));
        EXPECT_EQ(peek_word(0x7000), c.sum) << std::hex << c.word << " + " << int(c.a);
        EXPECT_EQ(peek(0x7002), 0x77);
        EXPECT_EQ(out.hl, 0x7000);
        EXPECT_EQ(out.de, 0x3344);
    }
}

} // namespace
