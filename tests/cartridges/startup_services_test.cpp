// The start-up ROM's first group of services, each called by the services test cartridge with
// fixed arguments (the case is the keypad code held at reset) and checked in RAM, VRAM and
// the video and sound chips.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "console/psg.h"
#include "console/roms/roms.h"
#include "console/vdp.h"
#include "tests/cartridges/machine_runner.h"
#include "tests/cartridges/test_cartridges.h"

namespace {

using namespace runner;

// Runs the services test cartridge once per case. Each case powers on an empty machine and sets
// the controller word, whose low byte picks the service the cartridge calls. It then loads the
// cartridge, runs the case's frames and requires the done flag 0xA5 at 0x7000. Last, it runs the
// case's check on RAM, VRAM, the video registers or the sound chip's state. The cartridge writes
// its results from 0x7010 on.
constexpr uint16_t DONE_FLAG = 0x7000;
constexpr uint16_t RESULTS = 0x7010;
const uint8_t block[16] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88,
                           0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xF0, 0x0F};

// Table addresses are words at 0x73F2 + 2 * table, so table 3 is at 0x73F8 and table 5 would be at
// 0x73FC.
uint16_t table_address(int table) { return ram_word(static_cast<uint16_t>(0x73F2 + 2 * table)); }

void expect_registers(std::initializer_list<std::pair<int, uint8_t>> expected) {
    for (auto [reg, value] : expected) EXPECT_EQ(vdp_registers[reg], value) << "R" << reg;
}

struct Case {
    const char *name;
    uint32_t controllers; // keypad code of controller 1 picks the case; the rest is input
    // The frames the machine runs before the check; the cartridge must set its done flag within
    // them.
    int frames;
    std::function<void()> check;
};

const Case cases[] = {
    {"WRITE_REGISTER", 0, 3,
     [] {
         expect_registers({{7, 0x1E}, {0, 0x02}, {1, 0xA2}});
         // The service keeps RAM copies of registers 0 and 1 at 0x73C3 and 0x73C4.
         EXPECT_EQ(ram(0x73C3), 0x02);
         EXPECT_EQ(ram(0x73C4), 0xA2);
     }},
    {"READ_REGISTER", 1, 12,
     [] {
         EXPECT_EQ(ram(RESULTS) & 0x80, 0x80) << "frame flag seen";
         EXPECT_EQ(ram(RESULTS + 1) & 0x80, 0) << "and cleared by the read";
     }},
    {"WRITE_VRAM", 2, 3,
     [] {
         for (int i = 0; i < 16; i++) EXPECT_EQ(vdp_vram[0x1234 + i], block[i]) << i;
         EXPECT_EQ(vdp_vram[0x1233], 0);
         EXPECT_EQ(vdp_vram[0x1244], 0);
         EXPECT_EQ(vdp_vram[0x0100], 0) << "a count of 0 writes nothing";
     }},
    {"READ_VRAM", 3, 3,
     [] {
         for (int i = 0; i < 8; i++)
             EXPECT_EQ(ram(static_cast<uint16_t>(RESULTS + i)), block[i]) << i;
         EXPECT_EQ(ram(RESULTS + 8), 0) << "no more than the count";
     }},
    {"FILL_VRAM", 4, 3,
     [] {
         for (int a = 0x0800; a < 0x0B00; a++) ASSERT_EQ(vdp_vram[a], 0x5A) << std::hex << a;
         EXPECT_EQ(vdp_vram[0x07FF], 0);
         EXPECT_EQ(vdp_vram[0x0B00], 0);
     }},
    {"INIT_TABLE graphics I", 5, 3,
     [] {
         expect_registers({{5, 0x7F}, {6, 0x07}, {2, 0x0F}, {4, 0x04}, {3, 0x7F}});
         const uint16_t addresses[] = {0x3F80, 0x3800, 0x3C00, 0x2000, 0x1FC0};
         for (int t = 0; t < 5; t++) EXPECT_EQ(table_address(t), addresses[t]) << "table " << t;
         EXPECT_EQ(ram_word(0x73FC), 0) << "table number 5 stores nothing";
         EXPECT_EQ(vdp_sprite_attribute_base, 0x3F80u);
         EXPECT_EQ(vdp_name_base, 0x3C00u);
         EXPECT_EQ(vdp_color_base, 0x1FC0u);
     }},
    {"INIT_TABLE graphics II", 6, 3,
     [] {
         expect_registers({{0, 0x02}, {4, 0x07}, {3, 0x7F}});
         EXPECT_EQ(vdp_pattern_base, 0x2000u);
         EXPECT_EQ(vdp_pattern_mask, 0x3FFu);
         EXPECT_EQ(vdp_color_base, 0x0000u);
         EXPECT_EQ(vdp_color_mask, 0x3FFu);
         EXPECT_EQ(table_address(3), 0x2000);
         EXPECT_EQ(table_address(4), 0x0000);
     }},
    {"MODE_1", 7, 3,
     [] {
         expect_registers(
             {{0, 0x00}, {1, 0x80}, {2, 0x06}, {3, 0x80}, {4, 0x00}, {5, 0x36}, {6, 0x07}});
         EXPECT_EQ(vdp_mode, VDP_MODE_GRAPHICS1);
         const uint16_t addresses[] = {0x1B00, 0x3800, 0x1800, 0x0000, 0x2000};
         for (int t = 0; t < 5; t++) EXPECT_EQ(table_address(t), addresses[t]) << "table " << t;
     }},
    {"LOAD_ASCII", 8, 8,
     [] {
         // The font is found as the image test finds it, 36 glyphs before the glyph pointed to at
         // 0x006A.
         const unsigned font = (tesquin_bios[0x6A] | tesquin_bios[0x6B] << 8) - 36 * 8;
         // 99 glyphs of 8 bytes land from VRAM 0x1D * 8 = 0xE8, the pattern of code 0x1D. The
         // bytes just before and just after that span must stay 0.
         for (unsigned i = 0; i < (0x80 - 0x1D) * 8; i++)
             ASSERT_EQ(vdp_vram[0x1D * 8 + i], tesquin_bios[font + i]) << std::hex << i;
         EXPECT_EQ(vdp_vram[0x1D * 8 - 1], 0);
         EXPECT_EQ(vdp_vram[0x80 * 8], 0);
     }},
    {"TURN_OFF_SOUND", 9, 3,
     [] {
         // Register channel * 2 + 1 of each of the four channels must hold 15, the highest 4-bit
         // value.
         for (int channel = 0; channel < 4; channel++)
             EXPECT_EQ(psg_state.registers[channel * 2 + 1], 15) << "channel " << channel;
     }},
    {"RAND_GEN", 10, 3,
     [] {
         std::set<uint16_t> values;
         for (int i = 0; i < 8; i++)
             values.insert(ram_word(static_cast<uint16_t>(RESULTS + 2 * i)));
         EXPECT_EQ(values.size(), 8u) << "eight different values";
         EXPECT_EQ(values.count(0), 0u);
         // Eight words lie at 0x7010 to 0x701E, so the last value is at RESULTS + 14.
         EXPECT_EQ(ram_word(0x73C8), ram_word(RESULTS + 14)) << "the seed holds the last value";
     }},
    {"CONTROLLER_SCAN", 11 | (TESQUIN_JOY_UP | TESQUIN_JOY_FIRE) << 8 | 0x46u << 16 |
                            uint32_t(TESQUIN_JOY_LEFT) << 24,
     3,
     [] {
         // The word's bytes are, from low to high, the P1 keypad (11), the P1 joystick, the P2
         // keypad (0x46) and the P2 joystick. They must appear at 0x73F0, 0x73EE, 0x73F1 and
         // 0x73EF.
         EXPECT_EQ(ram(0x73EE), TESQUIN_JOY_UP | TESQUIN_JOY_FIRE) << "P1 joystick";
         EXPECT_EQ(ram(0x73EF), TESQUIN_JOY_LEFT) << "P2 joystick";
         EXPECT_EQ(ram(0x73F0), 11) << "P1 keypad";
         EXPECT_EQ(ram(0x73F1), 0x46) << "P2 keypad with fire 2";
     }},
};

TEST(StartupServices, EachFirstGroupServiceDoesItsWork) {
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh power-on keeps RAM and VRAM left by an earlier case from passing a later check.
        power_on_empty();
        tesquin_controller_word = c.controllers;
        ASSERT_EQ(load(OMBREL_CART_SERVICES), 0);
        frames(c.frames);
        ASSERT_EQ(ram(DONE_FLAG), 0xA5) << "the case ran to its end";
        c.check();
    }
    // The controller word is shared by the whole process, so it is cleared for the tests that
    // follow.
    tesquin_controller_word = 0;
}

} // namespace
