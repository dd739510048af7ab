// The start-up ROM's helper services: the Pascal entries, GAME_OPT and RAND_GEN, each
// routine called directly on the machine (see rom_call.h).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/vdp.h"
#include "tests/cartridges/rom_call.h"

namespace {

using namespace romcall;

// The Pascal entries load their registers from this area, each word low byte first: the bytes
// 0x11, 0x22 become 0x2211.
constexpr uint16_t PARAM_AREA = 0x73BA;
constexpr uint16_t RAND_NUM = 0x73C8;
constexpr uint16_t RAND_GEN = 0x1FFD;
constexpr uint16_t GAME_OPT = 0x1F7C;

// The service a jump-table entry leads to.
uint16_t body_of(uint16_t entry) { return peek_word(entry + 1); }

// `entry` is the Pascal entry that is called; `service` is the register entry, whose jump target
// is where the run stops so that `check` sees the registers before the service changes them.
struct PascalCase {
    const char *name;
    uint16_t entry, service; // jump-table addresses
    Bytes params;            // at PARAM_AREA
    std::function<void(const Registers &)> check;
};

// Seven distinct bytes, so each checked register shows which parameter bytes reached it and in
// what order.
const Bytes P = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};

const std::vector<PascalCase> pascal_cases = {
    {"ActivateP", 0x1F64, 0x1FF7, P,
     [](const Registers &r) {
         EXPECT_EQ(r.hl, 0x2211);
         // The third byte, 0x33, is non-zero and reaches ACTIVATE as carry set; the next case,
         // with a zero there, expects carry clear.
         EXPECT_TRUE(r.carry());
     }},
    {"ActivatePFlagClear", 0x1F64, 0x1FF7, {0x11, 0x22, 0x00},
     [](const Registers &r) {
         EXPECT_EQ(r.hl, 0x2211);
         EXPECT_FALSE(r.carry());
     }},
    {"PutObjP", 0x1F67, 0x1FFA, P,
     [](const Registers &r) {
         // IX takes the first word, and B takes the third byte as the combination.
         EXPECT_EQ(r.ix, 0x2211);
         EXPECT_EQ(r.b(), 0x33);
     }},
    {"InitTableP", 0x1F8B, 0x1FB8, P,
     [](const Registers &r) {
         EXPECT_EQ(r.a(), 0x11);
         EXPECT_EQ(r.hl, 0x3322);
     }},
    {"GetVramP", 0x1F8E, 0x1FBB, P,
     [](const Registers &r) {
         EXPECT_EQ(r.a(), 0x11);
         // The layout is A from byte 0, DE from bytes 1-2, HL from bytes 3-4 and IY from bytes
         // 5-6.
         EXPECT_EQ(r.de, 0x3322);
         EXPECT_EQ(r.hl, 0x5544);
         EXPECT_EQ(r.iy, 0x7766);
     }},
    {"PutVramP", 0x1F91, 0x1FBE, P,
     [](const Registers &r) {
         EXPECT_EQ(r.a(), 0x11);
         EXPECT_EQ(r.de, 0x3322);
         EXPECT_EQ(r.hl, 0x5544);
         EXPECT_EQ(r.iy, 0x7766);
     }},
    {"InitSprOrderP", 0x1F94, 0x1FC1, P, [](const Registers &r) { EXPECT_EQ(r.a(), 0x11); }},
    {"WrSprNmTblP", 0x1F97, 0x1FC4, P, [](const Registers &r) { EXPECT_EQ(r.a(), 0x11); }},
    {"InitTimerP", 0x1F9A, 0x1FC7, P,
     [](const Registers &r) {
         EXPECT_EQ(r.hl, 0x2211);
         EXPECT_EQ(r.de, 0x4433);
     }},
    {"FreeSignalP", 0x1F9D, 0x1FCA, P, [](const Registers &r) { EXPECT_EQ(r.a(), 0x11); }},
    {"RequestSignalP", 0x1FA0, 0x1FCD, P,
     [](const Registers &r) {
         EXPECT_EQ(r.hl, 0x2211);
         EXPECT_EQ(r.a(), 0x33);
     }},
    {"TestSignalP", 0x1FA3, 0x1FD0, P, [](const Registers &r) { EXPECT_EQ(r.a(), 0x11); }},
    {"WriteRegisterP", 0x1FA6, 0x1FD9, P,
     [](const Registers &r) {
         // B takes the register number and C the value, which PascalEntriesDoTheirServices
         // confirms with register 7 = 0x15.
         EXPECT_EQ(r.b(), 0x11);
         EXPECT_EQ(r.c(), 0x22);
     }},
    {"WriteVramP", 0x1FA9, 0x1FDF, P,
     [](const Registers &r) {
         EXPECT_EQ(r.hl, 0x2211);
         EXPECT_EQ(r.de, 0x4433);
         // BC, the count, comes last, from bytes 5-6.
         EXPECT_EQ(r.bc, 0x6655);
     }},
    {"ReadVramP", 0x1FAC, 0x1FE2, P,
     [](const Registers &r) {
         EXPECT_EQ(r.hl, 0x2211);
         EXPECT_EQ(r.de, 0x4433);
         EXPECT_EQ(r.bc, 0x6655);
     }},
    {"InitWriterP", 0x1FAF, 0x1FE5, P,
     [](const Registers &r) {
         EXPECT_EQ(r.a(), 0x11);
         EXPECT_EQ(r.hl, 0x3322);
     }},
    {"SoundInitP", 0x1FB2, 0x1FEE, P,
     [](const Registers &r) {
         EXPECT_EQ(r.b(), 0x11);
         EXPECT_EQ(r.hl, 0x3322);
     }},
    {"PlayItP", 0x1FB5, 0x1FF1, P, [](const Registers &r) { EXPECT_EQ(r.b(), 0x11); }},
};

class PascalEntry : public testing::TestWithParam<PascalCase> {};

// Each entry reaches its register service with the registers loaded from PARAM_AREA.
TEST_P(PascalEntry, ReachesItsServiceWithTheParameters) {
    const PascalCase &c = GetParam();
    power_on();
    poke(PARAM_AREA, c.params);
    // Distinct non-zero values, so a register that an entry does not load shows up as this value
    // and cannot pass by chance as zero.
    const Registers garbage = {.af = 0xFFFF, .bc = 0xEEEE, .de = 0xDDDD, .hl = 0xCCCC,
                               .ix = 0xBBBB, .iy = 0xAAAA};
    c.check(call_until(c.entry, body_of(c.service), garbage));
}

INSTANTIATE_TEST_SUITE_P(Helpers, PascalEntry, testing::ValuesIn(pascal_cases),
                         [](const testing::TestParamInfo<PascalCase> &info) {
                             return std::string(info.param.name);
                         });

TEST(Helpers, PascalEntriesDoTheirServices) {
    power_on();
    poke(PARAM_AREA, {7, 0x15});
    call(0x1FA6); // WRITE_REGISTERP
    EXPECT_EQ(vdp_registers[7], 0x15);

    poke(0x7000, {0xA1, 0xB2, 0xC3});
    // Source 0x7000, VRAM address 0x1234, count 3; reading from 0x1233 checks that both
    // neighbouring bytes stay 0.
    poke(PARAM_AREA, {0x00, 0x70, 0x34, 0x12, 0x03, 0x00});
    call(0x1FA9); // WRITE_VRAMP
    EXPECT_EQ(vram(0x1233, 5), (Bytes{0, 0xA1, 0xB2, 0xC3, 0}));

    // HL = 0x7040 and DE = 0x7060, the same timer areas that rom_call_test passes to INIT_TIMER.
    poke(PARAM_AREA, {0x40, 0x70, 0x60, 0x70});
    call(0x1F9A); // INIT_TIMERP
    poke(PARAM_AREA, {2, 0, 0});
    // The returned A is the signal's number: the first request gets 0 and the next gets 1.
    EXPECT_EQ(call(0x1FA0).a(), 0); // REQUEST_SIGNALP: one-shot of 2 frames
    poke(PARAM_AREA, {1, 0, 1});
    EXPECT_EQ(call(0x1FA0).a(), 1); // repeating, every frame
    // One TIME_MGR call is one frame, so the 2-frame signal is not yet due while the 1-frame one
    // is.
    call(0x1FD3);                   // TIME_MGR
    poke(PARAM_AREA, {0});
    EXPECT_EQ(call(0x1FA3).a(), 0) << "signal 0 after one frame"; // TEST_SIGNALP
    poke(PARAM_AREA, {1});
    EXPECT_NE(call(0x1FA3).a(), 0) << "signal 1 after one frame";
}

// The game-option screen: graphics I with the ROM's font, the eight choices in their two
// groups, the display on and the frame interrupt as the program had it.
TEST(Helpers, GameOptShowsTheChoicesOfKeysOneToEight) {
    // Both settings of the interrupt bit, to show that GAME_OPT keeps the bit rather than setting
    // or clearing it.
    for (const uint8_t interrupt : {0x00, 0x20}) {
        power_on();
        // Every name starts as 'X', so any cell that GAME_OPT does not overwrite is caught by the
        // check below.
        set_vram(0x1800, Bytes(768, 'X'));
        poke(0x73C4, {static_cast<uint8_t>(0x80 | interrupt)}); // VDP_MODE_WORD's R1 copy
        call(GAME_OPT);
        std::vector<std::string> rows;
        for (int r = 0; r < 24; r++) {
            Bytes row = vram(0x1800 + 32 * r, 32);
            rows.emplace_back(row.begin(), row.end());
        }
        // Returns the first row containing `text`; on a miss it fails and returns -1, which also
        // breaks the order checks that follow.
        auto row_of = [&](const std::string &text) {
            for (int r = 0; r < 24; r++)
                if (rows[r].find(text) != std::string::npos) return r;
            ADD_FAILURE() << "no row shows \"" << text << "\"";
            return -1;
        };
        EXPECT_GE(row_of("GAME OPTIONS"), 0);
        const int one = row_of("ONE PLAYER"), two = row_of("TWO PLAYERS");
        EXPECT_LT(one, two);
        for (int key = 1; key <= 8; key++) {
            const std::string choice =
                std::to_string(key) + " = SKILL " + std::to_string((key - 1) % 4 + 1);
            const int row = row_of(choice);
            // Keys 1-4 sit between the two headings and keys 5-8 below "TWO PLAYERS".
            if (key <= 4) {
                EXPECT_GT(row, one) << choice;
                EXPECT_LT(row, two) << choice;
            } else {
                EXPECT_GT(row, two) << choice;
            }
        }
        for (const std::string &row : rows)
            EXPECT_EQ(row.find('X'), std::string::npos) << "the screen was cleared: " << row;
        // The word at 0x006A is the ROM address of the 8 bytes of the 'A' glyph, and name 'A' uses
        // pattern 'A' * 8.
        const uint16_t glyph_a = peek_word(0x006A);
        EXPECT_EQ(vram('A' * 8, 8), peek(glyph_a, 8)) << "the ROM's font";
        EXPECT_EQ(vdp_registers[1] & 0x40, 0x40) << "display on";
        EXPECT_EQ(vdp_registers[1] & 0x20, interrupt) << "frame interrupt as before";
        EXPECT_EQ(vdp_registers[1] & 0x18, 0) << "graphics I";
    }
}

// RAND_GEN runs through every non-zero 16-bit state once before it repeats.
TEST(Helpers, RandGenHasAFullPeriodAndReturnsLowByteInA) {
    power_on();
    poke_word(RAND_NUM, 1);
    // Indexed by the full 16-bit state; 65,535 calls from seed 1 must visit each non-zero state
    // exactly once.
    std::vector<bool> seen(65536, false);
    int repeats = 0, a_not_l = 0;
    uint16_t value = 0;
    for (int i = 0; i < 65535; i++) {
        Registers out = call(RAND_GEN);
        value = out.hl;
        if (out.a() != out.l()) a_not_l++;
        // Reaching state 0 counts as a repeat, as does any value seen before.
        if (seen[value] || value == 0) repeats++;
        seen[value] = true;
        // ASSERT ends the loop at the first mismatch instead of reporting up to 65,535 failures.
        ASSERT_EQ(peek_word(RAND_NUM), value) << "the state is the value returned";
    }
    EXPECT_EQ(repeats, 0);
    EXPECT_EQ(a_not_l, 0);
    EXPECT_EQ(value, 1) << "back at the seed after 65,535 steps";
}

TEST(Helpers, RandGenStepsOnFromAZeroSeed) {
    power_on();
    poke_word(RAND_NUM, 1);
    // The step from seed 1 is the reference value.
    const uint16_t after_one = call(RAND_GEN).hl;
    poke_word(RAND_NUM, 0);
    // From a zero state the routine gives the same value as from 1, and the call after that moves
    // on, so zero does not trap the generator.
    EXPECT_EQ(call(RAND_GEN).hl, after_one);
    EXPECT_NE(call(RAND_GEN).hl, after_one);
}

} // namespace
