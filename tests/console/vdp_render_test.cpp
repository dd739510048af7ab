// The renderer against the plain reference of vdp_model.h, line by line: the same pixels and
// the same status after every line, over random chip states in every mode and sprite case,
// and over real programs drawn frame by frame (the reference draws each line at the moment
// the renderer does, from the same state).
#include <cstring>

#include "console_fixture.h"
#include "tests/cartridges/test_cartridges.h"
#include "tests/console/vdp_model.h"

namespace {

using VdpRenderTest = ConsoleTest;

struct Random {
    uint64_t state;
    uint32_t next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return uint32_t(state >> 33);
    }
    uint32_t below(uint32_t n) { return next() % n; }
    bool chance(uint32_t percent) { return below(100) < percent; }
};

// Draws the line with both and compares; the reference runs first, on a copy of the status.
// Returns the number of pixels that differ (the status must match as well).
int check_line(Pixel555 *video, int line) {
    Pixel555 expected[VDP_SCREEN_WIDTH];
    const uint8_t status = vdp_status;
    vdp_model::line(expected, line);
    const uint8_t expected_status = vdp_status;
    vdp_status = status;
    vdp_render(video, line);
    EXPECT_EQ(vdp_status, expected_status) << "status after line " << line;
    int wrong = 0;
    for (int x = 0; x < VDP_SCREEN_WIDTH; x++)
        wrong += video[line * VDP_SCREEN_WIDTH + x] != expected[x];
    return wrong;
}

// A state of the chip: VRAM, registers through the port, and in some states table values
// that no register write gives (as a game state file may hold them).
void random_state(Random &rnd) {
    for (uint32_t a = 0; a < VDP_VRAM_SIZE; a++)
        vdp_vram[a] = uint8_t(rnd.next() >> 7);
    const uint8_t r1_modes[] = {0x00, 0x10, 0x08, 0x18};
    vdp_reg(0, uint8_t(rnd.next()));
    vdp_reg(1, uint8_t((rnd.chance(90) ? 0x40 : 0) | r1_modes[rnd.below(4)] | rnd.below(4)));
    for (unsigned r = 2; r < 8; r++)
        vdp_reg(r, uint8_t(rnd.next()));
    // The sprite attribute table: Y values bunched so that lines hold five or more sprites,
    // an end marker somewhere or nowhere, early clocks and colour 0 among them.
    const uint64_t attributes = vdp_sprite_attribute_base & VDP_VRAM_MASK;
    const int end = rnd.chance(70) ? int(rnd.below(33)) : 33;
    const int low = int(rnd.below(256)), spread = 1 + int(rnd.below(rnd.chance(50) ? 24 : 256));
    for (int n = 0; n < 32; n++) {
        uint8_t *e = &vdp_vram[(attributes + 4 * n) & VDP_VRAM_MASK];
        e[0] = uint8_t(low + int(rnd.below(uint32_t(spread))));
        if (e[0] == 0xD0) e[0] = 0xD1;
        if (n == end) e[0] = 0xD0;
        e[1] = uint8_t(rnd.next());
        e[3] = uint8_t((rnd.chance(20) ? 0x80 : 0) | (rnd.chance(15) ? 0 : rnd.below(16)));
    }
    if (rnd.chance(15)) {
        uint64_t *values[] = {&vdp_name_base,  &vdp_pattern_base,          &vdp_color_base,
                              &vdp_pattern_mask, &vdp_sprite_attribute_base, &vdp_sprite_pattern_base,
                              &vdp_color_mask};
        for (uint64_t *v : values)
            *v = (uint64_t(rnd.next()) << 32) | rnd.next();
        vdp_mode = uint8_t(rnd.below(9));
    }
    vdp_status = uint8_t(rnd.next());
    tesquin_show_background = rnd.chance(90) ? 1 : 0;
    tesquin_show_sprites = rnd.chance(90) ? 1 : 0;
}

TEST_F(VdpRenderTest, RandomStatesDrawAsTheReference) {
    Random rnd{2024};
    std::vector<Pixel555> video(VDP_SCREEN_WIDTH * VDP_SCREEN_HEIGHT);
    int modes_seen[8] = {};
    for (int s = 0; s < 400; s++) {
        SCOPED_TRACE(testing::Message() << "state " << s);
        random_state(rnd);
        if (vdp_registers[1] & 0x40) modes_seen[vdp_mode & 7]++;
        int wrong = 0;
        for (int line = 0; line < VDP_SCREEN_HEIGHT; line++) {
            // Between lines: now and then a status read, a sprite moved or a table byte changed.
            if (rnd.chance(3)) vdp_status &= 0x1F;
            if (rnd.chance(5)) vdp_vram[(vdp_sprite_attribute_base + rnd.below(128)) & VDP_VRAM_MASK] =
                uint8_t(rnd.next());
            if (rnd.chance(5)) vdp_vram[rnd.below(VDP_VRAM_SIZE)] = uint8_t(rnd.next());
            wrong += check_line(video.data(), line);
        }
        ASSERT_EQ(wrong, 0) << "pixels unlike the reference";
    }
    for (int mode : {0, 1, 2, 4})
        EXPECT_GT(modes_seen[mode], 20) << "mode " << mode;
}

// A VRAM byte that a line reads, by the mode's own rule: which 0, the name in a column of its
// row (-1: the last); 1, that name's pattern byte for the line; 2, its colour byte.
uint16_t byte_the_line_reads(int line, int column, int which) {
    const uint64_t row = uint64_t(line / 8), r = uint64_t(line % 8);
    const uint64_t columns = vdp_mode == VDP_MODE_TEXT ? 40 : 32;
    const uint64_t name_at =
        vdp_name_base + row * columns + (column < 0 ? columns - 1 : uint64_t(column) % columns);
    const uint64_t name = vdp_model::vram(name_at);
    uint64_t pattern_at = vdp_pattern_base + name * 8 + r, colour_at = vdp_color_base + name / 8;
    if (vdp_mode == VDP_MODE_GRAPHICS2) {
        const uint64_t index = name + 256 * uint64_t(line / 64);
        pattern_at = vdp_pattern_base + (index & vdp_pattern_mask & (vdp_color_mask | 0x300)) * 8 + r;
        colour_at = vdp_color_base + (index & vdp_color_mask) * 8 + r;
    } else if (vdp_mode == VDP_MODE_MULTICOLOR) {
        pattern_at = colour_at = vdp_pattern_base + name * 8 + (row & 3) * 2 + (r >= 4 ? 1 : 0);
    }
    const uint64_t choice[] = {name_at, pattern_at, colour_at};
    return uint16_t(choice[which] & VDP_VRAM_MASK);
}

uint16_t byte_the_line_reads(Random &rnd, int line) {
    return byte_the_line_reads(line, int(rnd.below(40)), int(rnd.below(3)));
}

void vram_port_write(uint16_t address, uint8_t value) {
    tesquin_port_write(0xBF, uint8_t(address));
    tesquin_port_write(0xBF, uint8_t(0x40 | (address >> 8)));
    tesquin_port_write(0xBE, value);
}

// The renderer keeps the lines it drew and draws one again only when something it was drawn
// from has changed. Each state is drawn for several frames, with changes between lines the
// ways the machine makes them (data port writes, to bytes the next line or a later one reads,
// of new values and of the values already there; register writes; the layer switch; status
// reads), bytes changed straight in VRAM between frames (as a reset or a state file does), and
// at the end lines drawn out of order.
TEST_F(VdpRenderTest, KeptLinesSeeEveryChange) {
    Random rnd{31337};
    std::vector<Pixel555> video(VDP_SCREEN_WIDTH * VDP_SCREEN_HEIGHT);
    // Mode bits of R0 and R1 for graphics I, text, graphics II and multicolour, in turn.
    const uint8_t modes[4][2] = {{0, 0x00}, {0, 0x10}, {2, 0x00}, {0, 0x08}};
    for (int s = 0; s < 160; s++) {
        SCOPED_TRACE(testing::Message() << "state " << s);
        random_state(rnd);
        vdp_reg(0, uint8_t((vdp_registers[0] & ~2) | modes[s % 4][0]));
        vdp_reg(1, uint8_t((vdp_registers[1] & ~0x18) | modes[s % 4][1]));
        int wrong = 0;
        for (int frame = 0; frame < 6; frame++) {
            if (frame == 2)
                for (int i = 0; i < 6; i++) {
                    const uint16_t at = byte_the_line_reads(rnd, int(rnd.below(VDP_SCREEN_HEIGHT)));
                    vdp_vram[at] = uint8_t(vdp_vram[at] ^ (1 + rnd.below(255)));
                }
            for (int line = 0; line < VDP_SCREEN_HEIGHT; line++) {
                // The line about to be drawn, the one just drawn (seen next frame), or any.
                const int choice = int(rnd.below(3));
                const int target = choice == 0   ? line
                                   : choice == 1 ? (line + VDP_SCREEN_HEIGHT - 1) % VDP_SCREEN_HEIGHT
                                                 : int(rnd.below(VDP_SCREEN_HEIGHT));
                switch (frame ? rnd.below(120) : 999) {
                case 0:
                case 1: {
                    const uint16_t at = byte_the_line_reads(rnd, target);
                    vram_port_write(at, uint8_t(vdp_vram[at] ^ (1 + rnd.below(255))));
                    break;
                }
                case 2: {
                    const uint16_t at = byte_the_line_reads(rnd, target);
                    vram_port_write(at, vdp_vram[at]);
                    break;
                }
                case 3: vram_port_write(uint16_t(rnd.below(VDP_VRAM_SIZE)), uint8_t(rnd.next())); break;
                case 4: vdp_reg(2 + rnd.below(6), uint8_t(rnd.next())); break;
                case 5:
                    if (rnd.chance(25)) vdp_reg(rnd.below(2), uint8_t(rnd.next()));
                    break;
                case 6:
                    if (rnd.chance(25)) tesquin_show_background ^= 1;
                    break;
                case 7: vdp_status_read(); break;
                default: break; // most lines are drawn from what drew them last frame
                }
                wrong += check_line(video.data(), line);
            }
        }
        // A line left undrawn while three others were drawn on their own (each a fresh start)
        // sees the port write made before them; then a line drawn on its own sees a byte
        // changed straight in VRAM.
        const int line = int(rnd.below(VDP_SCREEN_HEIGHT));
        uint16_t at = byte_the_line_reads(rnd, line);
        vram_port_write(at, uint8_t(vdp_vram[at] ^ 0xFF));
        for (int i = 0; i < 3; i++)
            wrong += check_line(video.data(), (line + 50 + 20 * i) % VDP_SCREEN_HEIGHT);
        wrong += check_line(video.data(), line);
        at = byte_the_line_reads(rnd, line);
        vdp_vram[at] = uint8_t(vdp_vram[at] ^ 0xFF);
        wrong += check_line(video.data(), line);
        ASSERT_EQ(wrong, 0) << "pixels unlike the reference";
    }
}

// Kept lines see a change to the last bytes their tables reach: tables that run past the end
// of VRAM and wrap (as table values from a state file may), a text row across two blocks,
// graphics II thirds reaching past the first. Every name is 255, so every line reads the far
// end of its pattern and colour tables; each change is made through the data port to the last
// name of a line's row or to its pattern or colour byte, and the next frame is checked whole.
TEST_F(VdpRenderTest, KeptLinesSeeChangesAtTheirTablesEnds) {
    const struct {
        const char *what;
        uint8_t r0, r1; // mode bits
        uint64_t names, patterns, colours, pattern_mask, colour_mask;
    } cases[] = {
        {"graphics I, name rows wrapping", 0, 0x00, 0x3FF0, 0x0800, 0x2000, 0, 0},
        {"graphics I, pattern table wrapping", 0, 0x00, 0x1000, 0x3801, 0x2000, 0, 0},
        {"graphics I, colour table wrapping", 0, 0x00, 0x1000, 0x0800, 0x3FE1, 0, 0},
        {"text, a row's last names in the next block", 0, 0x10, 0x3FE0, 0x1000, 0, 0, 0},
        {"text, pattern table wrapping", 0, 0x10, 0x1000, 0x3801, 0, 0, 0},
        {"graphics II, thirds", 2, 0x00, 0x3C00, 0x0000, 0x2000, 0x3FF, 0x3FF},
        {"graphics II, tables wrapping", 2, 0x00, 0x1000, 0x3801, 0x2FFC, 0x3FF, 0x3FF},
        {"multicolour, table wrapping", 0, 0x08, 0x1000, 0x3801, 0, 0, 0},
    };
    Random rnd{5};
    std::vector<Pixel555> video(VDP_SCREEN_WIDTH * VDP_SCREEN_HEIGHT);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        for (uint32_t a = 0; a < VDP_VRAM_SIZE; a++)
            vdp_vram[a] = uint8_t(rnd.next() >> 7);
        vdp_reg(0, c.r0);
        vdp_reg(1, uint8_t(0x40 | c.r1));
        vdp_reg(7, 0x14);
        vdp_name_base = c.names;
        vdp_pattern_base = c.patterns;
        vdp_color_base = c.colours;
        vdp_pattern_mask = c.pattern_mask;
        vdp_color_mask = c.colour_mask;
        for (uint64_t i = 0; i < 960; i++)
            vdp_vram[(c.names + i) & VDP_VRAM_MASK] = 0xFF;
        int wrong = 0;
        for (int frame = 0; frame < 2; frame++)
            for (int line = 0; line < VDP_SCREEN_HEIGHT; line++)
                wrong += check_line(video.data(), line);
        // Lines of different rows; a row's last name is changed after its pattern and colour.
        for (int line : {0, 15, 31, 63, 64, 100, 128, 191})
            for (int which = 2; which >= 0; which--) {
                const uint16_t at = byte_the_line_reads(line, -1, which);
                vram_port_write(at, uint8_t(vdp_vram[at] ^ 0xFF));
                for (int l = 0; l < VDP_SCREEN_HEIGHT; l++)
                    wrong += check_line(video.data(), l);
            }
        EXPECT_EQ(wrong, 0) << "pixels unlike the reference";
    }
}

// One frame as the machine runs it, with each line checked as it is drawn.
int checked_frame(Pixel555 *video) {
    int wrong = 0;
    for (int line = 0; line < VDP_SCREEN_HEIGHT; line++) {
        z80_run(TESQUIN_CYCLES_PER_LINE);
        wrong += check_line(video, line);
    }
    vdp_status |= VDP_STATUS_INTERRUPT;
    const uint8_t out = (vdp_registers[1] & 0x20) ? 1 : 0;
    if (out != vdp_interrupt_output) {
        vdp_interrupt_output = out;
        tesquin_set_nmi_level(out);
    }
    z80_run(TESQUIN_VBLANK_CYCLES);
    return wrong;
}

struct Program {
    std::string path;
    int frames;
    uint32_t input;  // controller word held from frame `press` for 8 frames, every 100 frames
    int press;
};

TEST_F(VdpRenderTest, ProgramsDrawAsTheReference) {
    const std::string os7 = testdata_path("cartridges/os7/");
    const Program programs[] = {
        {testdata_path("cartridges/libcv/stars.rom"), 300, 0, 0},
        {testdata_path("cartridges/libcv/machine.rom"), 300, 0, 0},
        {testdata_path("cartridges/libcv/cursorsmooth.rom"), 200, 0x0200, 50},
        {testdata_path("cartridges/libcv/compression.rom"), 200, 0, 0},
        {testdata_path("cartridges/240p/suitecv.rom"), 900, 0x4400, 300},
        {os7 + "cruise_ch16_tmsdemo.rom", 1500, 0x4000, 60},
        {os7 + "cruise_ch20_megablast.rom", 400, 0x4000, 200},
        {os7 + "pvcollib_games_diamond.rom", 400, 0x4200, 100},
        {os7 + "pvcollib_graphics_sprites_simplesprite.rom", 300, 0x0200, 50},
        {os7 + "os7lib_sprite.rom", 300, 0, 0},
        {os7 + "os7lib_mode_2.rom", 60, 0, 0},
        {os7 + "os7lib_mobile_object.rom", 200, 0, 0},
        {OMBREL_CART_SPRITEMOVE, 60, 0, 0},
        {OMBREL_CART_PICTURE, 30, 0, 0},
        {OMBREL_CART_ROWWRITE, 60, 0, 0},
        {OMBREL_CART_TITLE, 120, 0, 0},
    };
    std::vector<Pixel555> video(VDP_SCREEN_WIDTH * VDP_SCREEN_HEIGHT);
    for (const Program &p : programs) {
        SCOPED_TRACE(p.path);
        const std::vector<uint8_t> rom = read_file(p.path);
        ASSERT_FALSE(rom.empty()) << "missing test material";
        ASSERT_EQ(tesquin_load(rom.data(), rom.size()), 0);
        int wrong = 0;
        for (int f = 0; f < p.frames; f++) {
            const int since = f - p.press;
            tesquin_controller_word = (p.input && since >= 0 && since % 100 < 8) ? p.input : 0;
            wrong += checked_frame(video.data());
        }
        EXPECT_EQ(wrong, 0) << "pixels unlike the reference";
    }
}

} // namespace
