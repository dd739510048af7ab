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
