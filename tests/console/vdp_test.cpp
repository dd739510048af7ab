// The video chip: control port, register masks, the four screen modes from small fixtures
// with pixels worked out by hand, the sprite pass, and hostile table values.
#include "console_fixture.h"

namespace {

constexpr Pixel555 BLACK = 0x0000, DARK_BLUE = 0x109C, WHITE = 0x739C, GREY = 0x5294;
constexpr Pixel555 LIGHT_RED = 0x718C, MEDIUM_GREEN = 0x1304, DARK_YELLOW = 0x6304;
constexpr Pixel555 LIGHT_BLUE = 0x219C, MEDIUM_RED = 0x7084;

using VdpTest = ConsoleTest;

// ---- Control port ----

struct PortStep {
    char op;       // 'c' control byte out, 'd' data byte out, 'r' data read, 's' status read
    uint8_t value; // byte written, or the byte a read must return
};

struct ControlCase {
    const char *name;
    std::vector<PortStep> steps;
    uint16_t address;        // vdp_address afterwards
    int vram_at, vram_value; // one VRAM byte afterwards (-1: not checked)
    int reg, reg_value;      // one register afterwards (-1: not checked)
};

TEST_F(VdpTest, ControlPortTable) {
    // clang-format off
    const ControlCase cases[] = {
        {"write set-up does not fetch", {{'c', 0x00}, {'c', 0x40}, {'d', 0x12}}, 0x0001, 0x0000, 0x12, -1, 0},
        {"read set-up fetches at once", {{'c', 0x00}, {'c', 0x00}, {'r', 0xA1}, {'r', 0xB2}}, 0x0003, -1, 0, -1, 0},
        {"write after read set-up lands one on", {{'c', 0x00}, {'c', 0x00}, {'d', 0x77}}, 0x0002, 0x0001, 0x77, -1, 0},
        {"address wraps on write", {{'c', 0xFF}, {'c', 0x7F}, {'d', 0x5A}}, 0x0000, 0x3FFF, 0x5A, -1, 0},
        {"address wraps on read", {{'c', 0xFE}, {'c', 0x3F}, {'r', 0x00}, {'r', 0xEE}}, 0x0001, -1, 0, -1, 0},
        {"R1 bit 2 is masked off", {{'c', 0x04}, {'c', 0x81}}, 0, -1, 0, 1, 0x00},
        {"R7 keeps all bits", {{'c', 0xFF}, {'c', 0x8F}}, 0, -1, 0, 7, 0xFF},
        {"bits 3-6 of the second byte ignored", {{'c', 0x02}, {'c', 0x88}}, 0, -1, 0, 0, 0x02},
        {"status read drops the first byte", {{'c', 0x05}, {'s', 0x00}, {'c', 0x03}, {'c', 0x82}}, 0, -1, 0, 2, 0x03},
        {"data write drops the first byte", {{'c', 0x07}, {'d', 0x99}, {'c', 0x01}, {'c', 0x86}}, 0x0001, 0x0000, 0x99, 6, 0x01},
        // Were the first byte kept, 0x12 0x00 would set a read at 0x0012 and 0x58 wait as a
        // new first byte: the data byte would land at 0x0013.
        {"data read drops the first byte", {{'c', 0x12}, {'r', 0x00}, {'c', 0x00}, {'c', 0x58}, {'d', 0x99}}, 0x1801, 0x1800, 0x99, -1, 0},
    };
    // clang-format on
    for (const ControlCase &c : cases) {
        SCOPED_TRACE(c.name);
        tesquin_reset();
        vram_poke(0x0000, {0xA1, 0xB2, 0xC3});
        vram_poke(0x3FFF, {0xEE});
        for (const PortStep &s : c.steps) {
            switch (s.op) {
            case 'c': tesquin_port_write(0xBF, s.value); break;
            case 'd': tesquin_port_write(0xBE, s.value); break;
            case 'r': EXPECT_EQ(tesquin_port_read(0xBE), s.value); break;
            case 's': EXPECT_EQ(tesquin_port_read(0xBF), s.value); break;
            }
        }
        EXPECT_EQ(vdp_address, c.address);
        if (c.vram_at >= 0) {
            EXPECT_EQ(vdp_vram[c.vram_at], c.vram_value);
        }
        if (c.reg >= 0) {
            EXPECT_EQ(vdp_registers[c.reg], c.reg_value);
        }
        EXPECT_EQ(vdp_control_pending, 0);
    }
}

TEST_F(VdpTest, RegisterMasksAndStatusRead) {
    const uint8_t masks[8] = {0x03, 0xFB, 0x0F, 0xFF, 0x07, 0x7F, 0x07, 0xFF};
    for (unsigned r = 0; r < 8; r++) {
        if (r == 1) continue; // R1 0xFF would enable the interrupt; masked below with 0xDF
        vdp_reg(r, 0xFF);
        EXPECT_EQ(vdp_registers[r], masks[r]) << "R" << r;
    }
    vdp_reg(1, 0xDF);
    EXPECT_EQ(vdp_registers[1], 0xDB);
    // Two status reads: the flags, then the same value without them; the number stays.
    vdp_status = 0xE5;
    EXPECT_EQ(tesquin_port_read(0xBF), 0xE5);
    EXPECT_EQ(tesquin_port_read(0xBD), 0x05);
}

TEST_F(VdpTest, GraphicsTwoMasksFollowTheirRegisters) {
    vdp_reg(0, 0x02);
    vdp_reg(3, 0x87);
    vdp_reg(4, 0x03);
    EXPECT_EQ(vdp_pattern_mask, 0x3FFu);
    EXPECT_EQ(vdp_color_mask, 0x03Fu);
    EXPECT_EQ(vdp_color_base, 0x2000u);
    vdp_reg(1, 0x40);
    vdp_reg(3, 0xFF);
    EXPECT_EQ(vdp_pattern_mask, 0x3FFu); // an R3 write never touches the pattern mask
    EXPECT_EQ(vdp_color_mask, 0x3FFu);
    EXPECT_EQ(vdp_color_base, 0x2000u);
    EXPECT_EQ(vdp_mode, VDP_MODE_GRAPHICS2);
}

// ---- Screen modes ----

struct PixelCheck {
    int x, y;
    Pixel555 colour;
};

void expect_pixels(const std::vector<Pixel555> &frame, const std::vector<PixelCheck> &checks) {
    for (const PixelCheck &p : checks)
        EXPECT_EQ(pixel(frame, p.x, p.y), p.colour) << "pixel (" << p.x << ", " << p.y << ")";
}

TEST_F(VdpTest, GraphicsOne) {
    vdp_reg(1, 0x40);             // display on
    vdp_reg(2, 0x06);             // names at 0x1800
    vdp_reg(3, 0x80);             // colours at 0x2000
    vdp_reg(4, 0x00);             // patterns at 0x0000
    vram_poke(0x1800 + 1, {9});   // row 0, column 1: name 9
    vram_poke(9 * 8 + 2, {0xA5}); // its row 2: 1010 0101
    vram_poke(0x2001, {0x4F});    // names 8-15: dark blue on white
    vram_poke(0x1800 + 33, {16}); // row 1, column 1: name 16, pattern 0, colour byte 0x20
    vram_poke(0x2002, {0x20});    // names 16-23: medium green on transparent
    vram_poke(16 * 8 + 0, {0x0F});
    const auto frame = render_frame();
    // clang-format off
    expect_pixels(frame, {{8, 2, DARK_BLUE}, {9, 2, WHITE}, {10, 2, DARK_BLUE}, {11, 2, WHITE},
                          {12, 2, WHITE}, {13, 2, DARK_BLUE}, {14, 2, WHITE}, {15, 2, DARK_BLUE},
                          {8, 3, WHITE}, {0, 2, BLACK}, {16, 2, BLACK},
                          // colour 0 shows the backdrop, black here (R7 = 0)
                          {8, 8, BLACK}, {11, 8, BLACK}, {12, 8, MEDIUM_GREEN}, {15, 8, MEDIUM_GREEN}});
    // clang-format on
}

// Register 4 picks one of eight 2 KB pattern tables in graphics I, written before or after
// register 1. Each table's name 1 has one pixel set in its top row, at the table's number.
TEST_F(VdpTest, GraphicsOnePatternTableFromRegisterFour) {
    for (int r4 = 0; r4 < 8; r4++) {
        for (bool after_r1 : {false, true}) {
            SCOPED_TRACE(testing::Message() << "R4 " << r4 << (after_r1 ? " after R1" : " before R1"));
            tesquin_reset();
            for (int table = 0; table < 8; table++)
                vram_poke(uint16_t(table * 0x800 + 8), {uint8_t(0x80 >> table)});
            vram_poke(0x3C00, {1});    // names at 0x3C00: row 0, column 0 shows name 1
            vram_poke(0x3FC0, {0xF4}); // colours at 0x3FC0: white on dark blue
            vdp_reg(0, 0x00);
            if (!after_r1) vdp_reg(4, uint8_t(r4));
            vdp_reg(1, 0x40);
            vdp_reg(2, 0x0F);
            vdp_reg(3, 0xFF);
            if (after_r1) vdp_reg(4, uint8_t(r4));
            const auto frame = render_frame();
            for (int x = 0; x < 8; x++)
                EXPECT_EQ(pixel(frame, x, 0), x == r4 ? WHITE : DARK_BLUE) << "x " << x;
        }
    }
}

TEST_F(VdpTest, Text) {
    vdp_reg(1, 0x50); // display on, text
    vdp_reg(2, 0x02); // names at 0x0800
    vdp_reg(4, 0x00);
    vdp_reg(7, 0xF4);                 // white on dark blue
    vram_poke(0x0800, {1});           // row 0, column 0
    vram_poke(1 * 8, {0xFC});         // row 0 of name 1: six set pixels
    vram_poke(1 * 8 + 3, {0x87});     // row 3: 1000 01(11): bits 1-0 are not shown
    vram_poke(0x0800 + 40 + 39, {2}); // row 1, column 39
    vram_poke(2 * 8, {0x80});
    const auto frame = render_frame();
    // clang-format off
    expect_pixels(frame, {{8, 0, WHITE}, {13, 0, WHITE}, {14, 0, DARK_BLUE},
                          {8, 3, WHITE}, {9, 3, DARK_BLUE}, {12, 3, DARK_BLUE}, {13, 3, WHITE},
                          {14, 3, DARK_BLUE}, {242, 8, WHITE}, {243, 8, DARK_BLUE},
                          {247, 8, DARK_BLUE},
                          // the borders of columns 0-7 and 248-255 are the backdrop
                          {7, 0, DARK_BLUE}, {248, 8, DARK_BLUE}, {255, 100, DARK_BLUE},
                          {0, 191, DARK_BLUE}});
    // clang-format on
}

TEST_F(VdpTest, GraphicsTwoUsesTheScreenThird) {
    vdp_reg(0, 0x02);
    vdp_reg(1, 0x40);
    vdp_reg(2, 0x0E);                     // names at 0x3800
    vdp_reg(3, 0xFF);                     // colours at 0x2000, mask 0x3FF
    vdp_reg(4, 0x03);                     // patterns at 0x0000, mask 0x3FF
    vram_poke(0x3800 + 12 * 32 + 5, {7}); // line 100: row 12 (third 1), r 4; column 5
    vram_poke(263 * 8 + 4, {0xF0});
    vram_poke(0x2000 + 263 * 8 + 4, {0x9E}); // light red on grey
    vram_poke(7 * 8 + 4, {0x0F});            // the first third's entry must not be used
    vram_poke(0x2000 + 7 * 8 + 4, {0x4A});
    auto frame = render_frame();
    expect_pixels(frame,
                  {{40, 100, LIGHT_RED}, {43, 100, LIGHT_RED}, {44, 100, GREY}, {47, 100, GREY}});

    // Narrow masks fold the index: pattern mask 0xFF, colour mask 7 take entry 7.
    vdp_reg(3, 0x80);
    vdp_reg(4, 0x00);
    EXPECT_EQ(vdp_color_mask, 7u);
    frame = render_frame();
    expect_pixels(frame, {{40, 100, DARK_YELLOW}, {43, 100, DARK_YELLOW}, {44, 100, DARK_BLUE}});
}

// Graphics II from the registers alone, pixel by pixel: the colour mask is register 3's low
// seven bits over three set bits; the pattern index takes register 4's two low bits for the
// thirds and the colour mask's low eight bits.
Pixel555 graphics2_model_pixel(int x, int y) {
    const uint8_t r3 = vdp_registers[3], r4 = vdp_registers[4];
    const unsigned colour_mask = ((r3 & 0x7Fu) << 3) | 7;
    const unsigned pattern_mask = ((r4 & 3u) << 8) | (colour_mask & 0xFF);
    const unsigned name_base = (vdp_registers[2] & 0x0Fu) << 10;
    const unsigned colour_base = (r3 & 0x80u) << 6, pattern_base = (r4 & 4u) << 11;
    const unsigned index = 256u * unsigned(y / 64) + vdp_vram[name_base + (y / 8) * 32 + x / 8];
    const uint8_t pattern = vdp_vram[pattern_base + (index & pattern_mask) * 8 + y % 8];
    const uint8_t colour = vdp_vram[colour_base + (index & colour_mask) * 8 + y % 8];
    const unsigned c = (pattern >> (7 - x % 8) & 1) ? colour >> 4 : colour & 15;
    return vdp_palette[c ? c : vdp_registers[7] & 15];
}

TEST_F(VdpTest, GraphicsTwoMasksPatternsAndColoursAsTheChip) {
    // Every table byte different: names at 0x3800, sprites ended at 0x3F80.
    uint32_t seed = 12345;
    for (uint32_t a = 0; a < VDP_VRAM_SIZE; a++) {
        seed = seed * 1103515245u + 12345u;
        vdp_vram[a] = uint8_t(seed >> 16);
    }
    vdp_vram[0x3F80] = 0xD0;
    const struct {
        const char *name;
        uint8_t r3, r4;
    } cases[] = {
        {"full tables", 0xFF, 0x03},
        {"R3 0x80, R4 0: every name reaches patterns 0-7", 0x80, 0x00},
        {"R3 0x9F, R4 0: the thirds share 256 patterns", 0x9F, 0x00},
        {"R3 0xFF, R4 0: thirds shared, colours per third", 0xFF, 0x00},
        {"R3 0x8F, R4 0x03: 128 patterns per third", 0x8F, 0x03},
        {"R3 0x3F, R4 0x05: colours at 0, patterns at 0x2000", 0x3F, 0x05},
        {"R3 0xE3, R4 0x06: high colour bits, low pattern bits", 0xE3, 0x06},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        vdp_reg(0, 0x02);
        vdp_reg(1, 0x40);
        vdp_reg(2, 0x0E);
        vdp_reg(5, 0x7F);
        vdp_reg(7, 0x05);
        // Both orders of the two mask registers, and the mode set last.
        vdp_reg(3, c.r3);
        vdp_reg(4, c.r4);
        const auto frame = render_frame();
        vdp_reg(0, 0x00);
        vdp_reg(4, c.r4);
        vdp_reg(3, c.r3);
        vdp_reg(0, 0x02);
        const auto again = render_frame();
        int wrong = 0, wrong_again = 0;
        for (int y = 0; y < VDP_SCREEN_HEIGHT; y++)
            for (int x = 0; x < VDP_SCREEN_WIDTH; x++) {
                const Pixel555 model = graphics2_model_pixel(x, y);
                wrong += pixel(frame, x, y) != model;
                wrong_again += pixel(again, x, y) != model;
            }
        EXPECT_EQ(wrong, 0) << "pixels unlike the chip";
        EXPECT_EQ(wrong_again, 0) << "pixels unlike the chip, registers in the other order";
    }
}

TEST_F(VdpTest, Multicolour) {
    vdp_reg(1, 0x48);                    // display on, multicolour
    vdp_reg(2, 0x06);                    // names at 0x1800
    vdp_reg(4, 0x01);                    // patterns at 0x0800
    vram_poke(0x1800 + 2, {3});          // row 0, column 2
    vram_poke(0x1800 + 32 + 2, {3});     // row 1
    vram_poke(0x1800 + 4 * 32 + 2, {3}); // row 4 uses the same pair as row 0
    vram_poke(0x0800 + 3 * 8, {0x2F, 0x9A, 0x55});
    const auto frame = render_frame();
    // clang-format off
    expect_pixels(frame, {{16, 0, MEDIUM_GREEN}, {19, 3, MEDIUM_GREEN}, {20, 0, WHITE}, {23, 3, WHITE},
                          {16, 4, LIGHT_RED}, {20, 7, DARK_YELLOW}, {16, 8, LIGHT_BLUE},
                          {23, 8, LIGHT_BLUE}, {16, 32, MEDIUM_GREEN}, {20, 36, DARK_YELLOW}});
    // clang-format on
}

TEST_F(VdpTest, NoRendererModesAndDisplayOffAreBlack) {
    memset(vdp_vram, 0x77, VDP_VRAM_SIZE); // every table entry draws cyan
    struct Case {
        uint8_t r0, r1;
        bool sprites; // the sprite pass runs (display on, not text)
    } cases[] = {{0x02, 0x50, false},
                 {0x00, 0x58, false},
                 {0x02, 0x48, true},
                 {0x02, 0x58, false},
                 {0x00, 0x00, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "R0 " << int(c.r0) << " R1 " << int(c.r1));
        vdp_reg(0, c.r0);
        vdp_reg(1, c.r1);
        vdp_reg(5, 0x36);
        vram_poke(0x1B00, {0xD0});
        vdp_status = 0x25;
        const auto frame = render_frame();
        size_t lit = 0;
        for (Pixel555 p : frame)
            lit += p != BLACK;
        EXPECT_EQ(lit, 0u);
        // Where sprites are looked at, the collision flag stays until the status is read and
        // the number becomes that of the end marker's entry; elsewhere the status is untouched.
        EXPECT_EQ(vdp_status, c.sprites ? 0x20 : 0x25);
    }
}

// ---- Backdrop ----

// Colour 0 is transparent: it shows the backdrop, register 7's low nibble, in every mode, and
// a blanked display is the backdrop alone. Tables: names 0x1800, colours 0x2000, patterns 0,
// sprite attributes 0x1B00, sprite patterns 0x3800; VRAM zero unless a case fills it.
struct BackdropCase {
    const char *name;
    uint8_t r0, r1, r7;
    void (*tables)();
    std::vector<PixelCheck> pixels;
    bool whole_frame; // every pixel is the backdrop
    int status;       // the status after the frame, or -1
};

TEST_F(VdpTest, ColourZeroShowsTheBackdrop) {
    constexpr Pixel555 MAGENTA = 0x6114;
    // clang-format off
    const BackdropCase cases[] = {
        {"graphics I: 0-bits of colour 0x20, 1-bits of colour 0x02", 0x00, 0x40, 0x0D,
         [] { vram_poke(0x0000, {0x0F}); vram_poke(0x2000, {0x20, 0x02}); vram_poke(0x1801, {8});
              vram_poke(8 * 8, {0xF0}); },
         {{0, 0, MAGENTA}, {4, 0, MEDIUM_GREEN}, {8, 0, MAGENTA}, {11, 0, MAGENTA},
          {12, 0, MEDIUM_GREEN}, {0, 1, MAGENTA}}, false, -1},
        {"graphics II: a line's colour byte 0x20", 0x02, 0x40, 0x0D,
         [] { vdp_reg(3, 0xFF); vdp_reg(4, 0x03); vram_poke(0x0000, {0x0F}); vram_poke(0x2000, {0x20}); },
         {{0, 0, MAGENTA}, {4, 0, MEDIUM_GREEN}, {0, 1, MAGENTA}}, false, -1},
        {"multicolour: a block of colour 0", 0x00, 0x48, 0x0D,
         [] { vram_poke(0x0000, {0x20}); },
         {{0, 0, MEDIUM_GREEN}, {3, 3, MEDIUM_GREEN}, {4, 0, MAGENTA}, {7, 3, MAGENTA}}, false, -1},
        {"text: background and borders", 0x00, 0x50, 0xFD,
         [] { vram_poke(0x0000, {0xF0}); },
         {{0, 0, MAGENTA}, {7, 0, MAGENTA}, {8, 0, WHITE}, {11, 0, WHITE}, {12, 0, MAGENTA},
          {248, 0, MAGENTA}, {255, 191, MAGENTA}}, false, -1},
        {"text: text colour 0 is transparent too", 0x00, 0x50, 0x0D,
         [] { vram_poke(0x0000, {0xFC}); }, {}, true, -1},
        {"blanked display", 0x00, 0x00, 0x0D,
         [] { memset(vdp_vram, 0x77, VDP_VRAM_SIZE); }, {}, true, -1},
        {"two or more mode bits", 0x02, 0x50, 0x0D,
         [] { memset(vdp_vram, 0x77, VDP_VRAM_SIZE); }, {}, true, -1},
        {"backdrop 0 is black", 0x00, 0x40, 0xF0,
         [] { vram_poke(0x0000, {0x0F}); vram_poke(0x2000, {0x20}); },
         {{0, 0, BLACK}, {4, 0, MEDIUM_GREEN}}, false, -1},
        {"colour-0 sprites stay invisible and collide", 0x00, 0x40, 0x0D,
         [] { memset(vdp_vram + 0x3800, 0xFF, 8);
              vram_poke(0x1B00, {49, 50, 0, 0x00, 49, 54, 0, 0x00, 0xD0}); },
         {}, true, 0x22},
    };
    // clang-format on
    for (const BackdropCase &c : cases) {
        SCOPED_TRACE(c.name);
        memset(vdp_vram, 0, VDP_VRAM_SIZE);
        vdp_reg(0, c.r0);
        vdp_reg(1, c.r1);
        vdp_reg(2, 0x06);
        vdp_reg(3, 0x80);
        vdp_reg(4, 0x00);
        vdp_reg(5, 0x36);
        vdp_reg(6, 0x07);
        vdp_reg(7, c.r7);
        vram_poke(0x1B00, {0xD0});
        c.tables();
        vdp_status = 0;
        const auto frame = render_frame();
        expect_pixels(frame, c.pixels);
        if (c.whole_frame) {
            size_t other = 0;
            for (Pixel555 p : frame)
                other += p != vdp_palette[c.r7 & 15];
            EXPECT_EQ(other, 0u);
        }
        if (c.status >= 0) {
            EXPECT_EQ(vdp_status, c.status);
        }
    }
    // With the background layer switched off the lines stay black, backdrop or not.
    tesquin_show_background = 0;
    const auto hidden = render_frame();
    for (Pixel555 p : hidden)
        ASSERT_EQ(p, BLACK);
}

// ---- Sprites ----

struct Sprite {
    uint8_t y, x, name, attributes;
};

struct SpriteCase {
    const char *name;
    uint8_t r1_size;             // R1 bits 1 (16 x 16) and 0 (magnified)
    std::vector<Sprite> sprites; // a 0xD0 end is added when fewer than 32
    uint8_t status;
    std::vector<PixelCheck> pixels;
};

// Background: dark blue everywhere. Patterns: 0 solid, 1 one pixel (row 0, leftmost), 4-7 the
// quadrants of a 16 x 16 sprite marking its corners.
void sprite_fixture(uint8_t r1_size) {
    memset(vdp_vram, 0, VDP_VRAM_SIZE);
    vdp_reg(0, 0x00);
    vdp_reg(1, static_cast<uint8_t>(0x40 | r1_size));
    vdp_reg(2, 0x06);
    vdp_reg(3, 0x80);
    vdp_reg(4, 0x00);
    vdp_reg(5, 0x36); // attributes at 0x1B00
    vdp_reg(6, 0x07); // patterns at 0x3800
    vdp_status = 0;
    memset(vdp_vram + 0x2000, 0x04, 32);
    memset(vdp_vram + 0x3800, 0xFF, 8);
    vdp_vram[0x3800 + 8] = 0x80;
    memset(vdp_vram + 0x3800 + 32, 0x80, 8); // 4: top left, leftmost column
    memset(vdp_vram + 0x3800 + 40, 0x01, 8); // 5: bottom left, rightmost column
    memset(vdp_vram + 0x3800 + 48, 0x01, 8); // 6: top right, rightmost column
    memset(vdp_vram + 0x3800 + 56, 0x80, 8); // 7: bottom right, leftmost column
}

TEST_F(VdpTest, SpriteTable) {
    const uint8_t W = 15; // white, colour 15
    std::vector<Sprite> five_on_a_line, lowest_line, thirty_two;
    // Sprites 4 and 5 are both fifth on lines 10-17: the earlier one is reported.
    for (int i = 0; i < 6; i++)
        five_on_a_line.push_back({9, uint8_t(20 * i), 0, W});
    // Sprite 5 is the fifth on line 20; the later sprite 9 is the fifth on line 10.
    lowest_line.push_back({9, 0, 0, W});
    for (int i = 1; i <= 5; i++)
        lowest_line.push_back({19, uint8_t(20 * i), 0, W});
    for (int i = 6; i <= 9; i++)
        lowest_line.push_back({9, uint8_t(20 * i), 0, W});
    for (int i = 0; i < 32; i++)
        thirty_two.push_back({0xC0, uint8_t(i), 0, W});

    // clang-format off
    const SpriteCase cases[] = {
        {"four per line, the fifth not drawn", 0, five_on_a_line, 0x44,
         {{0, 10, WHITE}, {60, 17, WHITE}, {80, 10, DARK_BLUE}, {80, 9, DARK_BLUE}, {100, 12, DARK_BLUE}}},
        {"lowest fifth line wins", 0, lowest_line, 0x49, {{100, 20, DARK_BLUE}, {180, 10, DARK_BLUE}, {120, 10, WHITE}}},
        {"colour 0 collides, draws nothing", 0, {{49, 50, 0, 0}, {49, 54, 0, 0}}, 0x22,
         {{50, 50, DARK_BLUE}, {55, 50, DARK_BLUE}}},
        {"lower number wins an overlap", 0, {{49, 50, 0, 8}, {49, 54, 0, W}}, 0x22,
         {{54, 50, MEDIUM_RED}, {57, 50, MEDIUM_RED}, {58, 50, WHITE}, {61, 57, WHITE}}},
        {"transparent sprites use the budget", 0,
         {{29, 0, 0, 0}, {29, 10, 0, 0}, {29, 20, 0, 0}, {29, 30, 0, 0}, {29, 40, 0, W}}, 0x44,
         {{40, 30, DARK_BLUE}}},
        {"early clock moves 32 to the left", 0, {{59, 40, 1, 0x80 | W}, {69, 0, 0, 0x80 | W}}, 0x02,
         {{8, 60, WHITE}, {40, 60, DARK_BLUE}, {0, 70, DARK_BLUE}, {7, 77, DARK_BLUE}}},
        {"16 x 16 takes four patterns, name low bits cleared", 2, {{99, 100, 5, W}}, 0x01,
         {{100, 100, WHITE}, {101, 100, DARK_BLUE}, {115, 100, WHITE}, {100, 108, DARK_BLUE},
          {107, 108, WHITE}, {108, 115, WHITE}, {115, 115, DARK_BLUE}}},
        {"magnified doubles rows and columns", 1, {{99, 100, 1, W}}, 0x01,
         {{100, 100, WHITE}, {101, 101, WHITE}, {102, 100, DARK_BLUE}, {100, 102, DARK_BLUE}}},
        {"magnified at X 255 shows one column", 1, {{99, 255, 0, W}}, 0x01,
         {{255, 100, WHITE}, {255, 115, WHITE}, {255, 116, DARK_BLUE}}},
        {"Y 0xFF starts on line 0, 0xE0 is off the top", 0, {{0xFF, 10, 0, W}, {0xE0, 30, 0, W}}, 0x02,
         {{10, 0, WHITE}, {17, 7, WHITE}, {10, 8, DARK_BLUE}, {30, 0, DARK_BLUE}}},
        {"0xD0 ends the walk at once", 0, {{0xD0, 10, 0, W}, {9, 10, 0, W}}, 0x00, {{10, 10, DARK_BLUE}}},
        {"no 0xD0 walks all 32", 0, thirty_two, 0x1F, {}},
    };
    // clang-format on
    for (const SpriteCase &c : cases) {
        SCOPED_TRACE(c.name);
        sprite_fixture(c.r1_size);
        uint16_t a = 0x1B00;
        for (const Sprite &s : c.sprites) {
            vram_poke(a, {s.y, s.x, s.name, s.attributes});
            a += 4;
        }
        if (c.sprites.size() < 32) vram_poke(a, {0xD0});
        const auto frame = render_frame();
        EXPECT_EQ(vdp_status, c.status);
        expect_pixels(frame, c.pixels);
        // Hidden sprites: same status bits, no sprite pixel.
        tesquin_show_sprites = 0;
        const auto hidden = render_frame();
        tesquin_show_sprites = 1;
        EXPECT_EQ(vdp_status, c.status);
        for (const PixelCheck &p : c.pixels)
            EXPECT_NE(pixel(hidden, p.x, p.y), WHITE);
    }
}

// ---- Hostile values ----

TEST_F(VdpTest, HostileTableValuesStayInsideVram) {
    const uint64_t values[] = {0xFFFFFFFFFFFFFFFFull, 0x8000000000003FFFull, 0x3FFF,
                               0x123456789ull};
    const uint8_t modes[] = {0, 1, 2, 3, 4, 5, 6, 7, 200};
    memset(vdp_vram, 0xFF, VDP_VRAM_SIZE);
    for (uint64_t v : values) {
        for (uint8_t mode : modes) {
            vdp_registers[1] = (mode & 1) ? 0xFB : 0xEB; // with and without the sprite pass
            vdp_mode = mode;
            vdp_name_base = vdp_pattern_base = vdp_color_base = v;
            vdp_sprite_attribute_base = vdp_sprite_pattern_base = v;
            vdp_pattern_mask = vdp_color_mask = v;
            const auto frame = render_frame();
            for (Pixel555 p : frame)
                ASSERT_NE(p, 0x7FFF) << "pixel outside the palette";
        }
    }
}

} // namespace
