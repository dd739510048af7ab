// Free programs that call the start-up ROM's services, one row each: the program boots on
// the whole machine and, over the frames given, shows what its own source and data say it
// shows, read off what the console exposes (name table, sprite attributes, sound chip).
// A row that needs input scripts the controller word frame by frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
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
void play(int count, const Input &input = nullptr,
          const std::function<void(int frame)> &each = nullptr) {
    for (int f = 0; f < count; f++) {
        tesquin_controller_word = input ? input(f) : 0;
        frame();
        if (each) each(f);
    }
    tesquin_controller_word = 0;
}

// Sprite generator 0 (VRAM 0x3800) after each frame that changed it, with the frame number.
struct Generators {
    std::vector<Bytes> shapes;
    std::vector<int> when;
};
Generators sprite_generator_changes(int count) {
    Generators g;
    play(count, nullptr, [&](int f) {
        const Bytes now(vdp_vram + 0x3800, vdp_vram + 0x3808);
        if (!g.shapes.empty() && now == g.shapes.back()) return;
        g.shapes.push_back(now);
        g.when.push_back(f);
    });
    return g;
}

// os7lib's programs reach the services through one routine (0x8148-0x81CC) that keeps the
// service's address, the register block's and the results in fixed RAM (0x7139-0x7144) from
// before the call until it has copied the results back; their frame interrupt (0x8119) calls
// TIME_MGR and READ_REGISTER through the same routine. An interrupt that comes inside that
// stretch leaves the interrupted call running the interrupt's last service or reporting its
// results, and a program that polls TEST_SIGNAL then takes a tick that did not come: its
// shape changes early. The CPU is in that routine much of the time, so this happens every few
// dozen frames, wherever the interrupt falls within the frame. Patched here, the interrupt
// keeps those 12 bytes around its call (the handler's CALL 0x8143 goes through a wrapper in
// the empty cartridge space at 0xA000), which leaves the program's own timing alone.
void keep_service_ram_across_the_interrupt() {
    // clang-format off
    const uint8_t wrapper[] = {
        0xE5,             // A000: PUSH HL          the handler's callback
        0x2A, 0x39, 0x71, //       LD HL,(0x7139)   the six words, in order
        0xE5,             //       PUSH HL
        0x2A, 0x3B, 0x71, 0xE5,
        0x2A, 0x3D, 0x71, 0xE5,
        0x2A, 0x3F, 0x71, 0xE5,
        0x2A, 0x41, 0x71, 0xE5,
        0x2A, 0x43, 0x71, 0xE5,
        0x21, 0x0C, 0x00, //       LD HL,12
        0x39,             //       ADD HL,SP
        0x7E, 0x23,       //       LD A,(HL); INC HL
        0x66, 0x6F,       //       LD H,(HL); LD L,A  the callback again
        0xCD, 0x43, 0x81, //       CALL 0x8143      its JP (HL)
        0xE1,             //       POP HL
        0x22, 0x43, 0x71, //       LD (0x7143),HL   and back, in reverse
        0xE1, 0x22, 0x41, 0x71,
        0xE1, 0x22, 0x3F, 0x71,
        0xE1, 0x22, 0x3D, 0x71,
        0xE1, 0x22, 0x3B, 0x71,
        0xE1, 0x22, 0x39, 0x71,
        0xE1,             //       POP HL
        0xC9,             //       RET
    };
    // clang-format on
    ASSERT_EQ(tesquin_cartridge[0x12E], 0xCD) << "the handler's CALL 0x8143";
    ASSERT_EQ(tesquin_cartridge[0x12F] | tesquin_cartridge[0x130] << 8, 0x8143);
    ASSERT_EQ(tesquin_cartridge[0x2000], 0xFF) << "empty space";
    std::copy(std::begin(wrapper), std::end(wrapper), tesquin_cartridge + 0x2000);
    tesquin_cartridge[0x12F] = 0x00, tesquin_cartridge[0x130] = 0xA0;
}

// The changes of a program that renews an 8-frame one-shot each time it sees one run out,
// from its third change on: as the program runs, no later than 8 frames apart (how many come
// early depends on where the interrupt falls in the program's own service routine, which any
// change in a service's length moves, and on the signals its lost ticks leave behind); with
// the interrupt keeping the service routine's RAM, exactly 8 apart.
void expect_eight_frame_ticks(const char *file, const Generators &as_is,
                              const std::function<void(const Generators &)> &shapes) {
    shapes(as_is);
    for (size_t i = 2; i < as_is.when.size(); i++)
        EXPECT_LE(as_is.when[i] - as_is.when[i - 1], 8) << "change " << i;

    ASSERT_EQ(load(os7_path(file)), 0);
    keep_service_ram_across_the_interrupt();
    play(2);
    const Generators g = sprite_generator_changes(600);
    shapes(g);
    ASSERT_GE(g.when.size(), 70u);
    for (size_t i = 2; i < g.when.size(); i++)
        EXPECT_EQ(g.when[i] - g.when[i - 1], 8) << "change " << i << " at frame " << g.when[i];
}

// An 8x8 picture's pixel (x, y), row y from the top, x from the left.
bool pixel_of(const Bytes &p, int x, int y) { return p[y] >> (7 - x) & 1; }

Bytes mirrored(const Bytes &p) {
    Bytes out(8, 0);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++)
            if (pixel_of(p, 7 - x, y)) out[y] |= 0x80 >> x;
    return out;
}

// A quarter turn clockwise: the left column becomes the top row.
Bytes rotated(const Bytes &p) {
    Bytes out(8, 0);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++)
            if (pixel_of(p, y, 7 - x)) out[y] |= 0x80 >> x;
    return out;
}

const std::vector<CartridgeCase> cases = {
    // ---- os7lib_sound_demo.rom
    {"os7lib_sound_demo", "os7lib_sound_demo.rom",
     [] {
         // Two songs start together: a scale on tone 1, rests on tone 2.
         std::vector<int> tone1, tone2;
         play(60, nullptr, [&](int) {
             if (tone1.empty() && !(psg_tone(0) == 0x0BE && psg_level(0) == 0)) return;
             if (tone1.size() == 40) return;
             tone1.push_back(psg_level(0) == 0 ? psg_tone(0) : -1);
             tone2.push_back(psg_level(1));
         });
         std::vector<int> scale;
         for (int period : {0x0BE, 0x0A9, 0x0A0, 0x08E, 0x07F})
             scale.insert(scale.end(), 8, period);
         EXPECT_EQ(tone1, scale) << "tone 1: five notes of 8 frames at attenuation 0";
         tone2.resize(32);
         EXPECT_EQ(tone2, std::vector<int>(32, 15)) << "tone 2 rests";
     }},

    // ---- os7lib_sprite.rom
    {"os7lib_sprite", "os7lib_sprite.rom",
     [] {
         // On every one-frame timer signal the program adds a slowly growing step to its sprite
         // object's X and wraps X past 288 to -32; PUTOBJ puts it in sprite 0 (VRAM 0x1B00).
         // Byte 1 starts at 0, stays for the first few hundred ticks (the step is still below
         // one), then grows; it drops back near 0 only where X passes 255 or wraps (off the
         // right edge, then in from the left with the early clock bit).
         std::vector<int> xs;
         play(1500, nullptr, [&](int) { xs.push_back(vdp_vram[0x1B01]); });
         EXPECT_EQ(xs[0], 0);
         int rises = 0, wraps = 0;
         for (size_t f = 1; f < xs.size(); f++) {
             if (xs[f] > xs[f - 1]) rises++;
             if (xs[f] >= xs[f - 1]) continue;
             EXPECT_LT(xs[f], 40) << "frame " << f << ": from " << xs[f - 1];
             if (xs[f - 1] >= 200) wraps++;
         }
         EXPECT_GE(rises, 200) << "X grows on the timer";
         EXPECT_GE(wraps, 2) << "and passes the right edge";
     }},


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
    // The sprite's generator, put in VRAM by ACTIVATE, is mirrored left-right in place each
    // time the program's 8-frame timer runs out: two shapes in turn, 8 frames each but where
    // the interrupt comes inside one of the program's service calls (see
    // keep_service_ram_across_the_interrupt).
    {"os7lib_reflect_vertical", "os7lib_reflect_vertical.rom",
     [] {
         play(2);
         expect_eight_frame_ticks(
             "os7lib_reflect_vertical.rom", sprite_generator_changes(600), [](const Generators &g) {
                 ASSERT_GE(g.shapes.size(), 10u);
                 EXPECT_NE(g.shapes[0], Bytes(8, 0)) << "the sprite's generator is in VRAM";
                 EXPECT_NE(g.shapes[0], mirrored(g.shapes[0])) << "a shape that shows its mirror";
                 for (size_t i = 1; i < g.shapes.size(); i++)
                     EXPECT_EQ(g.shapes[i], mirrored(g.shapes[i - 1]))
                         << "change " << i << " at frame " << g.when[i];
             });
     }},


    // ---- os7lib_rotate_90.rom
    // The same with ROTATE_90: four shapes in turn, each a quarter turn clockwise of the one
    // before, 8 frames each but where the interrupt comes inside a service call.
    {"os7lib_rotate_90", "os7lib_rotate_90.rom",
     [] {
         play(2);
         expect_eight_frame_ticks(
             "os7lib_rotate_90.rom", sprite_generator_changes(600), [](const Generators &g) {
                 ASSERT_GE(g.shapes.size(), 10u);
                 EXPECT_NE(g.shapes[0], Bytes(8, 0)) << "the sprite's generator is in VRAM";
                 for (size_t i = 1; i < g.shapes.size(); i++) {
                     SCOPED_TRACE(testing::Message()
                                  << "change " << i << " at frame " << g.when[i]);
                     EXPECT_EQ(g.shapes[i], rotated(g.shapes[i - 1]));
                     if (i >= 4) {
                         EXPECT_EQ(g.shapes[i], g.shapes[i - 4]);
                         EXPECT_NE(g.shapes[i], g.shapes[i - 2]) << "a shape that shows its turns";
                     }
                 }
             });
     }},

    // ---- os7lib_controller_test.rom

    // ---- os7lib_mode_2.rom
    // Graphics II entered from graphics I (MODE_1, then register 0 = 2) keeps register 3 at
    // 0x80 and register 4 at 0: the chip then masks every name's pattern index to 0-7 (and
    // its colour index likewise). Each third's first name row holds its line of text, but
    // the names reach only the blank first patterns: the screen is dark blue throughout.
    {"os7lib_mode_2", "os7lib_mode_2.rom",
     [] {
         play(60);
         EXPECT_EQ(vdp_mode, VDP_MODE_GRAPHICS2);
         EXPECT_EQ(vdp_registers[3], 0x80);
         EXPECT_EQ(vdp_registers[4], 0x00);
         const std::vector<std::string> rows = name_rows();
         for (int third = 0; third < 3; third++) {
             const std::string line = "SCREEN SECTION " + std::to_string(third + 1);
             EXPECT_EQ(rows[third * 8].substr(0, line.size()), line) << "third " << third;
             size_t other = 0;
             for (int y = third * 64; y < third * 64 + 64; y++)
                 for (int x = 0; x < 256; x++)
                     other += pixel(x, y) != vdp_palette[4];
             EXPECT_EQ(other, 0u) << "only dark blue in third " << third;
         }
     }},

    // ---- cruise_ch8_template.rom
    {"cruise_ch8_template", "cruise_ch8_template.rom",
     [] {
         // The ball (sprite generator 0; the bat uses another) bounces off the walls, a
         // pixel a tick of its timer in each axis; every bounce starts sound 1.
         auto ball = [] {
             const uint16_t base = (vdp_registers[5] & 0x7F) << 7;
             for (int s = 0; s < 32 && vdp_vram[base + 4 * s] != 0xD0; s++) {
                 const uint8_t *e = &vdp_vram[base + 4 * s];
                 if (e[0] != 0xD1 && e[2] == 0) return std::pair<int, int>{e[1], e[0]};
             }
             return std::pair<int, int>{-1, -1};
         };
         auto sounding = [] {
             for (int ch = 0; ch < 4; ch++)
                 if ((psg_state.registers[ch * 2 + 1] & 0x0F) != 0x0F) return true;
             return false;
         };
         play(30);
         std::vector<std::pair<int, int>> path;
         std::vector<int> sound_starts;
         bool was_sounding = sounding();
         play(600, nullptr, [&](int f) {
             path.push_back(ball());
             const bool now = sounding();
             if (now && !was_sounding) sound_starts.push_back(f);
             was_sounding = now;
         });
         std::vector<int> bounces;
         int moved = 0;
         for (size_t f = 2; f < path.size(); f++) {
             ASSERT_GE(path[f].first, 0) << "the ball shows, frame " << f;
             const int dx0 = path[f - 1].first - path[f - 2].first;
             const int dx1 = path[f].first - path[f - 1].first;
             const int dy0 = path[f - 1].second - path[f - 2].second;
             const int dy1 = path[f].second - path[f - 1].second;
             if (dx1 || dy1) moved++;
             if (dx0 * dx1 < 0 || dy0 * dy1 < 0) bounces.push_back(static_cast<int>(f));
         }
         EXPECT_GT(moved, 550) << "the ball moves on (nearly) every frame";
         EXPECT_GE(bounces.size(), 4u) << "off the walls";
         ASSERT_EQ(sound_starts.size(), bounces.size()) << "one sound per bounce";
         for (size_t i = 0; i < bounces.size(); i++)
             EXPECT_LE(std::abs(sound_starts[i] - bounces[i]), 3)
                 << "bounce at frame " << bounces[i];
     }},

    // ---- cruise_ch12_megablast.rom
    {"cruise_ch12_megablast", "cruise_ch12_megablast.rom",
     [] {
         // Visible sprites (colour not transparent, on screen) as (X, Y).
         auto visible = [] {
             const uint16_t base = (vdp_registers[5] & 0x7F) << 7;
             std::vector<std::pair<int, int>> shown;
             for (int s = 0; s < 32 && vdp_vram[base + 4 * s] != 0xD0; s++) {
                 const uint8_t *e = &vdp_vram[base + 4 * s];
                 if (e[0] < 192 && (e[3] & 0x0F) != 0) shown.emplace_back(e[1], e[0]);
             }
             return shown;
         };
         // The ship: the lowest visible sprites.
         auto ship_x = [&] {
             std::pair<int, int> lowest{-1, -1};
             for (const auto &[x, y] : visible())
                 if (y > lowest.second) lowest = {x, y};
             return lowest.first;
         };
         const uint32_t fire = uint32_t{TESQUIN_JOY_FIRE} << 8;
         const uint32_t right = uint32_t{TESQUIN_JOY_RIGHT} << 8;
         const uint32_t left = uint32_t{TESQUIN_JOY_LEFT} << 8;
         play(150);
         EXPECT_TRUE(screen_shows("9:;<=>?@AB")) << "the title's logo row";
         EXPECT_TRUE(visible().empty()) << "no ship on the title screen";
         play(10, [&](int) { return fire; });
         play(30);
         const int x0 = ship_x();
         ASSERT_GE(x0, 0) << "fire starts play: the ship shows";
         play(60, [&](int) { return right; });
         play(2); // the sprite table follows a frame later
         const int x1 = ship_x();
         EXPECT_GT(x1, x0 + 40) << "the ship follows the joystick right";
         play(30);
         EXPECT_EQ(ship_x(), x1) << "and stays when it is released";
         play(60, [&](int) { return left; });
         EXPECT_LT(ship_x(), x1 - 40) << "then left";
     }},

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
         // Each step is a frame in which the tables changed; the state before the first
         // change is only the baseline, so the beat is measured between changes alone.
         std::vector<Step> steps;
         std::vector<int> when;
         Step last{vram(0x0228), vram(0x2A30), vram(0x3238), picture};
         play(120, nullptr, [&](int f) {
             Step s{vram(0x0228), vram(0x2A30), vram(0x3238), picture};
             const bool changed = s.pattern != last.pattern || s.middle != last.middle ||
                                  s.bottom != last.bottom;
             last = s;
             if (!changed) return;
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
    {"pvcollib_random", "pvcollib_random.rom",
     [] {
         // The number after the fixed text, or -1 when the text is not shown.
         auto number = [] {
             for (const std::string &row : name_rows()) {
                 const size_t at = row.find("RANDOM NUMBER=");
                 if (at == std::string::npos) continue;
                 const std::string digits = row.substr(at + 14, 5);
                 if (digits.find_first_not_of("0123456789") != std::string::npos) return -1;
                 return std::stoi(digits);
             }
             return -1;
         };
         play(60);
         const int first = number();
         ASSERT_GE(first, 0) << "RANDOM NUMBER= and five digits";
         play(60);
         EXPECT_EQ(number(), first) << "the number stays while nothing is held";
         // Fire held: a new number from RAND_GEN every frame.
         std::vector<int> seen;
         play(30, [](int) { return uint32_t{TESQUIN_JOY_FIRE} << 8; },
              [&](int) {
                  const int n = number();
                  if (std::find(seen.begin(), seen.end(), n) == seen.end()) seen.push_back(n);
              });
         EXPECT_GE(seen.size(), 25u);
     }},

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
    {"pvcollib_games_diamond", "pvcollib_games_diamond.rom",
     [] {
         // The player's sprite (the one sprite shown) as (X, Y), or (-1, -1).
         auto player = [] {
             const uint16_t base = (vdp_registers[5] & 0x7F) << 7;
             std::pair<int, int> found{-1, -1};
             int count = 0;
             for (int s = 0; s < 32 && vdp_vram[base + 4 * s] != 0xD0; s++)
                 if (vdp_vram[base + 4 * s] != 0xCF) {
                     found = {vdp_vram[base + 4 * s + 1], vdp_vram[base + 4 * s]};
                     count++;
                 }
             return count == 1 ? found : std::pair<int, int>{-1, -1};
         };
         // The bottom row's three five-digit counters.
         auto counters = [] {
             std::vector<int> values;
             const std::string row = name_rows()[23];
             for (size_t at = row.find_first_of("0123456789"); at != std::string::npos;
                  at = row.find_first_of("0123456789", at + 5))
                 values.push_back(std::stoi(row.substr(at, 5)));
             return values;
         };
         play(100);
         EXPECT_TRUE(screen_shows("()*+,-./")) << "the title graphic";
         EXPECT_EQ(player().first, -1) << "no player before the game starts";
         play(5, [](int) { return uint32_t{TESQUIN_JOY_FIRE} << 8; });
         play(40);
         EXPECT_FALSE(screen_shows("()*+,-./")) << "fire starts the game";
         const auto [x0, y0] = player();
         ASSERT_GE(x0, 0) << "the player shows";
         const std::vector<int> c0 = counters();
         ASSERT_EQ(c0.size(), 3u);
         play(80, [](int) { return uint32_t{TESQUIN_JOY_LEFT} << 8; });
         const auto [x1, y1] = player();
         EXPECT_LE(x1, x0 - 40) << "the joystick moves the player left";
         EXPECT_EQ(y1, y0);
         const std::vector<int> c1 = counters();
         ASSERT_EQ(c1.size(), 3u);
         EXPECT_LT(c1[1], c0[1]) << "the time counts down";
     }},

    // ---- pvcollib_graphics_sprites_simplesprite.rom
    {"pvcollib_graphics_sprites_simplesprite", "pvcollib_graphics_sprites_simplesprite.rom",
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


    // ---- pvcollib_audio_musicsfx.rom
    {"pvcollib_audio_musicsfx", "pvcollib_audio_musicsfx.rom",
     [] {
         // Its music player starts songs, stops them by writing their data areas and ends
         // with a jump to 0x0295, which must come back to it.
         const uint32_t right = uint32_t{TESQUIN_JOY_RIGHT} << 8;
         const uint32_t left = uint32_t{TESQUIN_JOY_LEFT} << 8;
         play(60);
         EXPECT_TRUE(screen_shows("PUT RIGHT TO PLAY MUSIC")) << "its text";
         EXPECT_TRUE(screen_shows("PUT LEFT FOR STOP MUSIC"));
         // Right: two rests of 24 frames on tone 3, then period 0x047 at attenuation 4,
         // swept down in volume, while tone 2 plays its own line.
         std::vector<int> tone3_level, tone3_period, tone2_level, tone2_period;
         play(120, [&](int f) { return f < 10 ? right : 0; },
              [&](int) {
                  tone3_level.push_back(psg_level(2));
                  tone3_period.push_back(psg_tone(2));
                  tone2_level.push_back(psg_level(1));
                  tone2_period.push_back(psg_tone(1));
              });
         EXPECT_TRUE(screen_shows("MUSIC PLAY"));
         const auto first = std::find_if(tone3_level.begin(), tone3_level.end(),
                                         [](int level) { return level < 15; });
         ASSERT_NE(first, tone3_level.end()) << "tone 3 sounds";
         const size_t start = static_cast<size_t>(first - tone3_level.begin());
         EXPECT_GE(start, 48u) << "after its two rests of 24 frames";
         EXPECT_LE(start, 50u);
         EXPECT_EQ(tone3_period[start], 0x047);
         EXPECT_EQ(tone3_level[start], 4);
         ASSERT_LT(start + 20, tone3_level.size());
         for (size_t f = start + 1; f < start + 20; f++) {
             EXPECT_EQ(tone3_period[f], 0x047) << "frame " << f;
             EXPECT_GE(tone3_level[f], tone3_level[f - 1]) << "frame " << f;
         }
         EXPECT_GT(tone3_level[start + 19], tone3_level[start]) << "swept down in volume";
         int tone2_heard = 0;
         for (size_t f = start; f < start + 20; f++)
             if (tone2_level[f] < 15 && tone2_period[f] != 0x047) tone2_heard++;
         EXPECT_GE(tone2_heard, 10) << "tone 2 plays its own line";
         // Left: the player stops its areas and the channels fall silent.
         play(10, [&](int) { return left; });
         EXPECT_TRUE(screen_shows("MUSIC STOP"));
         play(60, nullptr, [](int f) {
             for (int ch = 0; ch < 4; ch++) EXPECT_EQ(psg_level(ch), 15) << "frame " << f;
         });
         // And the program still runs: right starts the music again.
         play(70, [&](int f) { return f < 10 ? right : 0; });
         EXPECT_TRUE(screen_shows("MUSIC PLAY"));
         EXPECT_LT(psg_level(2), 15) << "tone 3 sounds again";
     }},


};

// A failing row names its program.
void PrintTo(const CartridgeCase &c, std::ostream *os) { *os << c.file; }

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
