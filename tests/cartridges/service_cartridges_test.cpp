// Free programs that call the start-up ROM's services, one row each: the program boots on
// the whole machine and, over the frames given, shows what its own source and data say it
// shows, read off what the console exposes (name table, sprite attributes, sound chip).
// A row that needs input scripts the controller word frame by frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "console/psg.h"
#include "console/tesquin.h"
#include "console/vdp.h"
#include "cpu/z80.h"
#include "tests/cartridges/machine_runner.h"

namespace {

using namespace runner;

// The sound chip: tone period (noise: control bits) and attenuation of channel 0-2 (tone
// 1-3) or 3 (noise).
int psg_tone(int channel) { return psg_state.registers[channel * 2]; }
int psg_level(int channel) { return psg_state.registers[channel * 2 + 1]; }

std::string os7_path(const std::string &file) {
    return std::string(OMBREL_TESTDATA_DIR) + "/cartridges/os7/" + file;
}

// Controller word for a frame; the default holds nothing.
using Input = std::function<uint32_t(int frame)>;

struct CartridgeCase {
    const char *name; // the test's name
    const char *file; // in cartridges/os7/
    // Runs the program (it is loaded and reset) and checks what it shows.
    std::function<void()> run;
};

// Runs `count` frames with the input script, calling `each` after every frame.
[[maybe_unused]] void play(int count, const Input &input = nullptr,
          const std::function<void(int frame)> &each = nullptr) {
    for (int f = 0; f < count; f++) {
        tesquin_controller_word = input ? input(f) : 0;
        frame();
        if (each) each(f);
    }
    tesquin_controller_word = 0;
}

const std::vector<CartridgeCase> cases = {
    // ---- os7lib_sound_demo.rom


    // ---- os7lib_sprite.rom


    // ---- os7lib_mobile_object.rom
    {"os7lib_mobile_object", "os7lib_mobile_object.rom",
     [] {
         // The program moves its object (names 0x20-0x28 over a 3x3 area at the top of a blank
         // screen) one pixel right per PUTOBJ, its X at 0x71CC. No frame shows more than its 9
         // names, so the names it left are put back; whenever the area is seen whole it stands
         // where the program's X says.
         std::vector<int> columns;
         play(600, nullptr, [&](int frame) {
             int ours = 0, others = 0, column = -1;
             for (int at = 0; at < 768; at++) {
                 uint8_t n = vdp_vram[0x1800 + at];
                 if (n >= 0x20 && n <= 0x28 && at < 3 * 32) ours++;
                 else if (n != 0) others++;
                 if (n == 0x20) column = at;
             }
             EXPECT_EQ(others, 0) << "frame " << frame;
             EXPECT_LE(ours, 9) << "frame " << frame;
             if (ours != 9 || column < 0 || column > 29) return;
             for (int k = 0; k < 9; k++)
                 if (vdp_vram[0x1800 + 32 * (k / 3) + column + k % 3] != 0x20 + k) return;
             // The area stands at X / 8 and its top-left generator (0x20, at VRAM 0x100) holds
             // the figure's top-left quarter (at 0x81E0) shifted right by X % 8, for the X of the
             // last PUTOBJ: X or X - 1, as X grows before each call, or the X of the call before
             // while PUTOBJ writes the generators (row by row) before the names.
             int x = static_cast<int16_t>(ram_word(0x71CC));
             EXPECT_TRUE(column == (x >> 3) || column == ((x - 1) >> 3) ||
                         column == ((x - 2) >> 3))
                 << "frame " << frame << ": area at column " << column << ", X " << x;
             for (int r = 0; r < 8; r++) {
                 const int quarter = tesquin_memory_read(0x81E0 + r), shown = vdp_vram[0x100 + r];
                 EXPECT_TRUE(shown == quarter >> (x & 7) || shown == quarter >> ((x - 1) & 7) ||
                             shown == quarter >> ((x - 2) & 7))
                     << "frame " << frame << ": X " << x << ", row " << r;
             }
             if (columns.empty() || columns.back() != column) columns.push_back(column);
         });
         EXPECT_GE(columns.size(), 6u) << "the figure is seen whole at several places";
     }},


    // ---- os7lib_reflect_vertical.rom


    // ---- os7lib_rotate_90.rom


    // ---- os7lib_controller_test.rom


    // ---- os7lib_mode_2.rom
    // Graphics II with one font for the three screen thirds: each third's first name row
    // holds its own line of text, drawn white on dark blue from the pattern and colour tables.
    {"os7lib_mode_2", "os7lib_mode_2.rom",
     [] {
         play(60);
         EXPECT_EQ(vdp_mode, VDP_MODE_GRAPHICS2);
         const std::vector<std::string> rows = name_rows();
         for (int third = 0; third < 3; third++) {
             const std::string line = "SCREEN SECTION " + std::to_string(third + 1);
             EXPECT_EQ(rows[third * 8].substr(0, line.size()), line) << "third " << third;
             size_t white = 0, other = 0;
             for (int y = third * 64; y < third * 64 + 64; y++)
                 for (int x = 0; x < 256; x++) {
                     const Pixel555 p = pixel(x, y);
                     if (p == vdp_palette[15] && y < third * 64 + 8)
                         white++;
                     else if (p != vdp_palette[4])
                         other++;
                 }
             EXPECT_GT(white, 100u) << "the text of third " << third;
             EXPECT_EQ(other, 0u) << "dark blue around it in third " << third;
         }
     }},


    // ---- cruise_ch8_template.rom


    // ---- cruise_ch12_megablast.rom


    // ---- cruise_ch16_tmsdemo.rom
    // A graphics II screen animated from the frame interrupt, all three thirds in step: tile
    // 0x45's pattern (top third) flips between a checkerboard and its inverse, tile 0x46's
    // row colours (middle third) cycle through three sets, tile 0x47's colours (bottom third)
    // swap their nibbles.
    {"cruise_ch16_tmsdemo", "cruise_ch16_tmsdemo.rom",
     [] {
         play(30);
         EXPECT_EQ(vdp_mode, VDP_MODE_GRAPHICS2);
         EXPECT_GE(distinct_colours(), 8u);
         auto vram = [](uint16_t at) { return Bytes(vdp_vram + at, vdp_vram + at + 8); };
         struct Step {
             Bytes pattern, middle, bottom;
             std::vector<Pixel555> shown;
         };
         std::vector<Step> steps;
         std::vector<int> when;
         play(120, nullptr, [&](int f) {
             Step s{vram(0x0228), vram(0x2A30), vram(0x3238), picture};
             if (!steps.empty() && s.pattern == steps.back().pattern &&
                 s.middle == steps.back().middle && s.bottom == steps.back().bottom)
                 return;
             steps.push_back(s);
             when.push_back(f);
         });
         ASSERT_GE(steps.size(), 10u);
         const Bytes checks = {0xCC, 0xCC, 0x33, 0x33, 0xCC, 0xCC, 0x33, 0x33};
         for (size_t i = 1; i < steps.size(); i++) {
             SCOPED_TRACE(testing::Message() << "step " << i << " at frame " << when[i]);
             const Step &now = steps[i], &before = steps[i - 1];
             EXPECT_TRUE(now.pattern == checks || before.pattern == checks);
             for (size_t r = 0; r < 8; r++) {
                 EXPECT_EQ(now.pattern[r], static_cast<uint8_t>(~before.pattern[r]));
                 EXPECT_EQ(now.bottom[r],
                           static_cast<uint8_t>(before.bottom[r] << 4 | before.bottom[r] >> 4));
             }
             EXPECT_NE(now.middle, before.middle);
             if (i >= 3) {
                 EXPECT_EQ(now.middle, steps[i - 3].middle) << "three colour sets";
             }
             EXPECT_NE(now.shown, before.shown) << "the picture follows";
             if (i >= 2) {
                 EXPECT_EQ(when[i] - when[i - 1], when[1] - when[0]) << "a steady beat";
             }
         }
         EXPECT_GE(when[1] - when[0], 8);
     }},


    // ---- cruise_ch20_megablast.rom
    {"cruise_ch20_megablast", "cruise_ch20_megablast.rom",
     [] {
         // The title music plays by itself: volume-swept notes on tone 1, a silent tone 3
         // whose period drives the noise (noise control rate 3), and the songs repeat.
         auto listen = [](int count) {
             std::set<int> tone1_levels, tone3_periods;
             int driven_noise = 0;
             play(count, nullptr, [&](int) {
                 if (psg_level(0) < 15) tone1_levels.insert(psg_level(0));
                 if (psg_level(2) == 15) tone3_periods.insert(psg_tone(2));
                 if (psg_level(3) < 15 && (psg_tone(3) & 3) == 3) driven_noise++;
             });
             EXPECT_GE(tone1_levels.size(), 5u) << "tone 1's attenuation sweeps";
             EXPECT_GE(tone3_periods.size(), 4u) << "tone 3 steps its period silently";
             EXPECT_GT(driven_noise, count / 10) << "noise driven by tone 3 is heard";
         };
         listen(600);
         // The program's own character set: letters from 0x0B ('A'), space 0.
         std::string prompt;
         for (char ch : std::string("PRESS FIRE TO BEGIN"))
             prompt += ch == ' ' ? '\0' : static_cast<char>(ch - 'A' + 0x0B);
         EXPECT_EQ(name_rows()[20].substr(6, prompt.size()), prompt) << "the title's prompt";
         frames(1800);
         listen(600); // long after the songs' first pass
     }},



    // ---- pvcollib_helloworld.rom
    {"pvcollib_helloworld", "pvcollib_helloworld.rom",
     [] {
         frames(60);
         EXPECT_EQ(name_rows()[10].substr(10, 12), "HELLO WORLD!");
     }},


    // ---- pvcollib_random.rom


    // ---- pvcollib_audio_simplesound.rom
    {"pvcollib_audio_simplesound", "pvcollib_audio_simplesound.rom",
     [] {
         // Silent until a joystick direction starts its sound.
         play(100, nullptr, [](int f) {
             for (int ch = 0; ch < 4; ch++) EXPECT_EQ(psg_level(ch), 15) << "frame " << f;
         });
         EXPECT_TRUE(screen_shows("PUSH PAD FOR SOUNDS")) << "its text";
         struct Direction {
             uint32_t word; // controller 1's joystick side: 0x100 up, 0x200 right, 0x400 down
             int channel;   // the one that sounds
         };
         constexpr uint32_t right = 0x0200;
         for (Direction d : {Direction{right, 1}, {0x0400, 3}, {0x0100, 0}}) {
             std::vector<int> heard;
             auto hold = [&](int f) { return f < 4 ? d.word : 0; };
             auto listen = [&](int) {
                 if (psg_level(d.channel) < 15) heard.push_back(psg_tone(d.channel));
             };
             play(12, hold, listen);
             EXPECT_GE(heard.size(), 6u) << "direction 0x" << std::hex << d.word;
             if (d.word == right) {
                 EXPECT_TRUE(std::is_sorted(heard.begin(), heard.end()) &&
                             heard.front() < heard.back())
                     << "its frequency-swept note rises in period";
             }
             frames(200); // until it has ended
         }
     }},


    // ---- pvcollib_games_diamond.rom


    // ---- pvcollib_graphics_sprites_simplesprite.rom


};

class ServiceCartridge : public testing::TestWithParam<CartridgeCase> {};

TEST_P(ServiceCartridge, ShowsWhatItsSourceSays) {
    const CartridgeCase &c = GetParam();
    power_on_empty();
    ASSERT_EQ(load(os7_path(c.file)), 0) << c.file;
    c.run();
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ServiceCartridge);
INSTANTIATE_TEST_SUITE_P(Os7, ServiceCartridge, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<CartridgeCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
