// The services a game's frame interrupt calls, each in the emulated cycles it takes on the
// machine (see rom_call.h), against the share of the vertical blank (15,960 cycles) it may
// use. Emulated cycles are deterministic, so the figures are exact: a row fails when its
// service has grown past its target. Each row sets up a busy but ordinary frame and takes the
// most cycles any of its calls took.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "console/tesquin.h"
#include "tests/cartridges/rom_call.h"

namespace {

using namespace romcall;

constexpr uint16_t INIT_SPR_ORDER = 0x1FC1, WR_SPR_NM_TBL = 0x1FC4;
constexpr uint16_t INIT_TIMER = 0x1FC7, REQUEST_SIGNAL = 0x1FCD, TEST_SIGNAL = 0x1FD0,
                   TIME_MGR = 0x1FD3;
constexpr uint16_t POLLER = 0x1FEB;
constexpr uint16_t SOUND_INIT = 0x1FEE, PLAY_IT = 0x1FF1, PLAY_SONGS = 0x1F61, SOUND_MAN = 0x1FF4;
constexpr uint16_t VRAM_ADDR_TABLE = 0x73F2;

// Calls `service` once and gives its cycles.
long cycles_of(uint16_t service, const Registers &in = {}) {
    call(service, in);
    return last_cycles();
}

// 32 sprites from the program's table, through the order table as INIT_SPR_ORDER leaves it,
// rotated by `rotation` slots (how programs share the four sprites a line shows), or with
// sprite n in slot `stride` * n (mod 32), where no sprite's slot follows the one before.
long sprites_32(int rotation, int stride = 1) {
    const Header header;
    power_on(header);
    poke_word(VRAM_ADDR_TABLE, 0x1B00);
    Bytes table;
    for (int i = 0; i < 32 * 4; i++) table.push_back(static_cast<uint8_t>(i * 5 + 1));
    poke(header.sprite_table, table);
    call(INIT_SPR_ORDER, with_a(32));
    for (int n = 0; n < 32; n++)
        poke(static_cast<uint16_t>(header.sprite_order + n),
             {static_cast<uint8_t>((stride * n + rotation) % 32)});
    return cycles_of(WR_SPR_NM_TBL, with_a(32));
}

// Eight timers of every kind (one-shots short and long, repeating short and long), counted
// down for 600 frames; the program tests each signal after every frame as games do, or never
// (TIME_MGR then marks every end itself). The most cycles one call of `service` took.
long timers_8(uint16_t service = TIME_MGR, bool tested = true) {
    power_on();
    call(INIT_TIMER, {.de = 0x7080, .hl = 0x7040});
    struct Timer {
        uint16_t length;
        bool repeating;
    };
    const Timer timers[] = {{5, false},  {40, false}, {700, false}, {3, true},
                            {10, true},  {60, true},  {256, true},  {300, true}};
    for (const Timer &t : timers)
        call(REQUEST_SIGNAL, with_a(t.repeating ? 1 : 0, {.hl = t.length}));
    long most = 0;
    for (int frame = 0; frame < 600; frame++) {
        call(TIME_MGR);
        if (service == TIME_MGR) most = std::max(most, last_cycles());
        for (uint8_t s = 0; tested && s < 8; s++) {
            call(TEST_SIGNAL, with_a(s));
            if (service == TEST_SIGNAL) most = std::max(most, last_cycles());
        }
    }
    return most;
}

// Both controllers with every part enabled, under a few held inputs.
long poller_both() {
    power_on();
    const uint16_t map = Header{}.controller_map;
    poke(map, {0x9F, 0x9F});
    const uint32_t inputs[] = {0, 0x4F4F4F4F, 0x41450A42, 0x08000240};
    long most = 0;
    for (uint32_t input : inputs) {
        tesquin_controller_word = input;
        most = std::max(most, cycles_of(POLLER));
    }
    tesquin_controller_word = 0;
    return most;
}

// Six sound data areas, each playing a note swept in frequency and in volume (noise: in
// volume), a step of each every frame: areas 0-3 on noise and tones 1-3, areas 4 and 5 on
// tones 1 and 2 again (they play silently under areas 1 and 2).
void start_six_swept_areas() {
    power_on();
    constexpr uint16_t table = 0x8400, songs = 0x8500, areas = 0x7040;
    const Bytes notes[6] = {
        {0x02, 0x14, 15, 0x17, 0x11, 0x10},
        {0x43, 0x00, 0x01, 15, 0x11, 0x03, 0x17, 0x11, 0x50},
        {0x83, 0x80, 0x02, 15, 0x11, 0xFD, 0x17, 0x11, 0x90},
        {0xC3, 0x40, 0x13, 15, 0x11, 0x05, 0x17, 0x11, 0xD0},
        {0x43, 0x20, 0x01, 15, 0x11, 0x07, 0x17, 0x11, 0x50},
        {0x83, 0x10, 0x01, 15, 0x11, 0xF9, 0x17, 0x11, 0x90},
    };
    for (uint16_t n = 0; n < 6; n++) {
        const uint16_t data = static_cast<uint16_t>(songs + 0x20 * n);
        poke(data, notes[n]);
        poke_word(static_cast<uint16_t>(table + 4 * n), data);
        poke_word(static_cast<uint16_t>(table + 4 * n + 2), static_cast<uint16_t>(areas + 10 * n));
    }
    call(SOUND_INIT, {.bc = 6 << 8, .hl = table});
    for (int song = 1; song <= 6; song++)
        call(PLAY_IT, {.bc = static_cast<uint16_t>(song << 8)});
}

// The six areas above, played as the frame interrupt does (PLAY_SONGS, then SOUND_MAN): the
// most cycles one call of `service` took over frames `first` to `last`. Frame 0 loads the
// six notes, the later ones sweep them.
long sound_frames(uint16_t service, int first, int last) {
    start_six_swept_areas();
    long most = 0;
    for (int f = 0; f <= last; f++) {
        call(PLAY_SONGS);
        if (service == PLAY_SONGS && f >= first) most = std::max(most, last_cycles());
        call(SOUND_MAN);
        if (service == SOUND_MAN && f >= first) most = std::max(most, last_cycles());
    }
    return most;
}

// What a game's frame interrupt calls in one busy frame: the worst of each service's own row.
long frame_interrupt_services() {
    return sprites_32(0) + sound_frames(PLAY_SONGS, 1, 8) + sound_frames(SOUND_MAN, 0, 8) +
           timers_8() + poller_both();
}

struct CycleCase {
    const char *name;
    long target;                  // emulated cycles, at most
    std::function<long()> cycles; // from power-on
};

// clang-format off
const std::vector<CycleCase> cycle_cases = {
    {"WrSprNmTbl32InOrder", 3'500, [] { return sprites_32(0); }},
    {"WrSprNmTbl32Rotated", 3'500, [] { return sprites_32(11); }},
    {"WrSprNmTbl32Scrambled", 7'000, [] { return sprites_32(0, 7); }},
    {"TimeMgrEightTimers", 1'500, [] { return timers_8(); }},
    {"TimeMgrEightTimersNeverTested", 1'500, [] { return timers_8(TIME_MGR, false); }},
    {"TestSignalEightTimers", 800, [] { return timers_8(TEST_SIGNAL); }},
    {"PollerBothControllersFullyEnabled", 1'000, poller_both},
    {"PlaySongsSixSweptAreas", 3'000, [] { return sound_frames(PLAY_SONGS, 1, 8); }},
    {"PlaySongsSixAreasLoadingTheirNotes", 5'000, [] { return sound_frames(PLAY_SONGS, 0, 0); }},
    {"SoundManFourChannels", 800, [] { return sound_frames(SOUND_MAN, 0, 8); }},
    {"FrameInterruptServicesTogether", 8'000, frame_interrupt_services},
};
// clang-format on

void PrintTo(const CycleCase &c, std::ostream *os) { *os << c.name; }

class ServiceCycles : public testing::TestWithParam<CycleCase> {};

TEST_P(ServiceCycles, FitsItsShareOfTheVerticalBlank) {
    const CycleCase &c = GetParam();
    power_on();
    const long cycles = c.cycles();
    EXPECT_GT(cycles, 0);
    EXPECT_LE(cycles, c.target);
    RecordProperty("cycles", static_cast<int>(cycles));
    std::printf("%s: %ld cycles (target %ld)\n", c.name, cycles, c.target);
}

INSTANTIATE_TEST_SUITE_P(Rom, ServiceCycles, testing::ValuesIn(cycle_cases),
                         [](const testing::TestParamInfo<CycleCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
