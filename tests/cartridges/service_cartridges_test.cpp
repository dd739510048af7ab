// Free programs that call the start-up ROM's services, one row each: the program boots on
// the whole machine and, over the frames given, shows what its own source and data say it
// shows, read off what the console exposes (name table, sprite attributes, sound chip).
// A row that needs input scripts the controller word frame by frame.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/psg.h"
#include "console/tesquin.h"
#include "console/vdp.h"
#include "cpu/z80.h"
#include "tests/cartridges/machine_runner.h"

namespace {

using namespace runner;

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


    // ---- cruise_ch20_megablast.rom


    // ---- pvcollib_helloworld.rom


    // ---- pvcollib_random.rom


    // ---- pvcollib_audio_simplesound.rom


    // ---- pvcollib_games_diamond.rom


    // ---- pvcollib_graphics_sprites_simplesprite.rom
    {"PvcollibSimpleSprite", "pvcollib_graphics_sprites_simplesprite.rom",
     [] {
         // The program's one sprite moves a pixel a frame while controller 1's joystick is
         // held and stays put otherwise. It changes attribute slot from frame to frame; the
         // unused slots are parked at Y 0xCF.
         auto sprite = [] {
             const uint16_t base = (vdp_registers[5] & 0x7F) << 7;
             std::vector<std::pair<int, int>> shown;
             for (int s = 0; s < 32 && vdp_vram[base + 4 * s] != 0xD0; s++)
                 if (vdp_vram[base + 4 * s] != 0xCF)
                     shown.emplace_back(vdp_vram[base + 4 * s + 1], vdp_vram[base + 4 * s]);
             EXPECT_EQ(shown.size(), 1u) << "one sprite shown";
             return shown.empty() ? std::pair<int, int>{-1, -1} : shown[0];
         };
         play(40);
         struct Move {
             uint8_t joystick;
             int dx, dy;
         };
         const Move moves[] = {{TESQUIN_JOY_RIGHT, 1, 0}, {TESQUIN_JOY_DOWN, 0, 1},
                               {TESQUIN_JOY_LEFT, -1, 0}, {TESQUIN_JOY_UP, 0, -1},
                               {0, 0, 0},                 {TESQUIN_JOY_FIRE, 0, 0}};
         for (const Move &m : moves) {
             const auto [x0, y0] = sprite();
             play(20, [&](int) { return uint32_t{m.joystick} << 8; });
             play(2);
             const auto [x1, y1] = sprite();
             EXPECT_EQ(x1 - x0, 20 * m.dx) << "joystick " << int(m.joystick);
             EXPECT_EQ(y1 - y0, 20 * m.dy) << "joystick " << int(m.joystick);
         }
     }},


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
