// The start-up ROM's object system (ACTIVATE, PUTOBJ) and its deferred writes (INIT_WRITER,
// WRITER), each routine called directly on the machine (see rom_call.h). The record layouts
// are the ones written at the top of console/roms/objects.asm.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "console/tesquin.h"
#include "console/vdp.h"
#include "cpu/z80.h"
#include "tests/cartridges/rom_call.h"

namespace {

using namespace romcall;

constexpr uint16_t ACTIVATE = 0x1FF7, PUTOBJ = 0x1FFA, INIT_WRITER = 0x1FE5, WRITER = 0x1FE8;
constexpr uint16_t MODE_1 = 0x1F85;
constexpr uint16_t DEFER_WRITES = 0x73C6, QUEUE_SIZE = 0x73CA, QUEUE_HEAD = 0x73CB,
                   QUEUE_TAIL = 0x73CC, HEAD_ADDRESS = 0x73CD, TAIL_ADDRESS = 0x73CF,
                   BUFFER = 0x73D1;
// Graphics I tables as MODE_1 places them.
constexpr uint16_t PATTERNS = 0x0000, NAMES = 0x1800, SPRITE_ATTRIBUTES = 0x1B00, COLOURS = 0x2000,
                   SPRITE_GENERATORS = 0x3800;
constexpr uint16_t WORK_BUFFER = Header{}.work_buffer;

uint8_t lo(int v) { return static_cast<uint8_t>(v & 0xFF); }
uint8_t hi(int v) { return static_cast<uint8_t>((v >> 8) & 0xFF); }

void graphics_one() {
    power_on();
    call(MODE_1);
}

void activate(uint16_t object, bool move_generators) {
    call(ACTIVATE, {.af = static_cast<uint16_t>(move_generators ? 0x0001 : 0x0000), .hl = object});
}

void putobj(uint16_t object, uint8_t combination = 0) {
    call(PUTOBJ, {.bc = static_cast<uint16_t>(combination << 8), .ix = object});
}

// Status record: frame, X, Y.
void place(uint16_t status, uint8_t frame, int x, int y) {
    poke(status, {frame, lo(x), hi(x), lo(y), hi(y)});
}

// ---- Mobile objects ------------------------------------------------------------------------

constexpr uint16_t M_OBJECT = 0x7040, M_STATUS = 0x7050, M_OLD = 0x7060, M_NEWGEN = 0x7080;
constexpr uint16_t M_GRAPHICS = 0x8200, M_GENERATORS = 0x8210, M_FRAME = 0x8230;
constexpr uint8_t M_FIRST = 0x80, M_COLOUR = 0xB0;

// The figure: quarters top left, bottom left, top right, bottom right.
uint8_t figure_byte(int quarter, int row) { return lo(0x81 + quarter * 0x22 + row * 0x13); }
// Background: name (row, column) and the generator of name n.
uint8_t background_name(int row, int column) { return lo((row * 5 + column * 3) & 0x7F); }
uint8_t background_byte(int name, int row) { return lo(name * 7 + row * 13 + 1); }

// A mobile object whose frame 0 names its generators by `names`.
void mobile_fixture(const Bytes &names) {
    graphics_one();
    Bytes generators;
    for (int q = 0; q < 4; q++)
        for (int r = 0; r < 8; r++)
            generators.push_back(figure_byte(q, r));
    poke(M_GENERATORS, generators);
    Bytes frame = names;
    frame.push_back(M_COLOUR);
    poke(M_FRAME, frame);
    poke(M_GRAPHICS, {1, 4, lo(M_NEWGEN), hi(M_NEWGEN), lo(M_GENERATORS), hi(M_GENERATORS),
                      lo(M_FRAME), hi(M_FRAME)});
    poke(M_OBJECT, {lo(M_GRAPHICS), hi(M_GRAPHICS), lo(M_STATUS), hi(M_STATUS), lo(M_OLD),
                    hi(M_OLD), M_FIRST});
    Bytes screen;
    for (int r = 0; r < 24; r++)
        for (int c = 0; c < 32; c++)
            screen.push_back(background_name(r, c));
    set_vram(NAMES, screen);
    Bytes patterns;
    for (int n = 0; n < 0x80; n++)
        for (int r = 0; r < 8; r++)
            patterns.push_back(background_byte(n, r));
    set_vram(PATTERNS, patterns);
    activate(M_OBJECT, true);
}

int floor_div8(int v) { return v >= 0 ? v / 8 : -((-v + 7) / 8); }

// The name table with the object's 3x3 area at pixel (x, y).
Bytes names_with_object_at(int x, int y) {
    Bytes screen;
    for (int r = 0; r < 24; r++)
        for (int c = 0; c < 32; c++) {
            int i = c - floor_div8(x), j = r - floor_div8(y);
            bool ours = i >= 0 && i < 3 && j >= 0 && j < 3;
            screen.push_back(ours ? lo(M_FIRST + 3 * j + i) : background_name(r, c));
        }
    return screen;
}

struct Place {
    int x, y;
};

struct MoveCase {
    const char *name;
    std::vector<Place> places; // drawn in turn
};

void PrintTo(const MoveCase &c, std::ostream *os) { *os << c.name; }

class MobileMoves : public testing::TestWithParam<MoveCase> {};

TEST_P(MobileMoves, EachDrawPutsBackTheNamesBehindTheLastOne) {
    mobile_fixture({M_FIRST, M_FIRST + 1, M_FIRST + 2, M_FIRST + 3});
    for (const Place &p : GetParam().places) {
        place(M_STATUS, 0, p.x, p.y);
        putobj(M_OBJECT);
        SCOPED_TRACE("at " + std::to_string(p.x) + ", " + std::to_string(p.y));
        EXPECT_EQ(vram(NAMES, 768), names_with_object_at(p.x, p.y));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rom, MobileMoves,
    testing::Values(MoveCase{"apart", {{20, 12}, {60, 30}, {200, 100}}},
                    MoveCase{"overlapping", {{20, 12}, {23, 12}, {27, 17}}},
                    MoveCase{"over_the_edges", {{-10, 100}, {250, 180}, {-9, -9}}},
                    MoveCase{"off_and_back", {{8, 8}, {-40, -40}, {300, 8}, {16, 16}}}),
    [](const testing::TestParamInfo<MoveCase> &info) { return std::string(info.param.name); });

TEST(RomObjects, ActivateLeavesAMobileObjectWithNothingToPutBack) {
    mobile_fixture({M_FIRST, M_FIRST + 1, M_FIRST + 2, M_FIRST + 3});
    poke(M_OLD, {0, 0, 9, 9, 9, 9, 9, 9, 9, 9, 9}); // stale names from an earlier use
    activate(M_OBJECT, false);
    place(M_STATUS, 0, 100, 100);
    putobj(M_OBJECT);
    EXPECT_EQ(vram(NAMES, 768), names_with_object_at(100, 100));
}

// The 9 area generators: the background's (unless the figure goes alone) with the figure's
// pixels added at (px, py) within the area; a cell off the screen has no background.
// In graphics II (`thirds`) a background generator comes from its screen third, whose
// generators differ from the first third's by 0x55 per third.
uint8_t third_mark(int third) { return lo(0x55 * third); }
Bytes expected_newgen(int x, int y, uint8_t combination, bool thirds = false) {
    Bytes area(72, 0);
    for (int k = 0; k < 9; k++) {
        int c = floor_div8(x) + k % 3, r = floor_div8(y) + k / 3;
        if (combination != 0 || c < 0 || c > 31 || r < 0 || r > 23) continue;
        for (int row = 0; row < 8; row++)
            area[8 * k + row] =
                background_byte(background_name(r, c), row) ^ (thirds ? third_mark(r / 8) : 0);
    }
    int px = x & 7, py = y & 7;
    for (int fy = 0; fy < 16; fy++)
        for (int fx = 0; fx < 16; fx++) {
            int quarter = (fx / 8) * 2 + fy / 8;
            if (!((figure_byte(quarter, fy % 8) >> (7 - fx % 8)) & 1)) continue;
            int ax = px + fx, ay = py + fy;
            area[8 * (3 * (ay / 8) + ax / 8) + ay % 8] |= static_cast<uint8_t>(0x80 >> (ax % 8));
        }
    return area;
}

struct ComposeCase {
    const char *name;
    int x, y;
    uint8_t combination;
    Bytes frame_names;
};

void PrintTo(const ComposeCase &c, std::ostream *os) { *os << c.name; }

class MobileCompose : public testing::TestWithParam<ComposeCase> {};

TEST_P(MobileCompose, NewgenHoldsTheFigureOverTheBackgroundAndReachesThePatternTable) {
    const ComposeCase &c = GetParam();
    mobile_fixture(c.frame_names);
    place(M_STATUS, 0, c.x, c.y);
    putobj(M_OBJECT, c.combination);
    Bytes expected = expected_newgen(c.x, c.y, c.combination);
    EXPECT_EQ(peek(M_NEWGEN, 72), expected);
    EXPECT_EQ(vram(PATTERNS + M_FIRST * 8, 72), expected);
    EXPECT_EQ(vram(COLOURS + M_FIRST / 8 - 1, 4), (Bytes{0, M_COLOUR, M_COLOUR, 0}))
        << "the colour entries of the object's 9 names, and no others";
}

INSTANTIATE_TEST_SUITE_P(
    Rom, MobileCompose,
    testing::Values(
        ComposeCase{"aligned", 40, 16, 0, {M_FIRST, M_FIRST + 1, M_FIRST + 2, M_FIRST + 3}},
        ComposeCase{"shifted", 43, 21, 0, {M_FIRST, M_FIRST + 1, M_FIRST + 2, M_FIRST + 3}},
        ComposeCase{"shifted_most", 47, 23, 0, {M_FIRST, M_FIRST + 1, M_FIRST + 2, M_FIRST + 3}},
        ComposeCase{"figure_alone", 45, 18, 1, {M_FIRST, M_FIRST + 1, M_FIRST + 2, M_FIRST + 3}},
        ComposeCase{"list_indices", 45, 18, 0, {0, 1, 2, 3}},
        ComposeCase{"left_edge", -3, 60, 0, {M_FIRST, M_FIRST + 1, M_FIRST + 2, M_FIRST + 3}}),
    [](const testing::TestParamInfo<ComposeCase> &info) { return std::string(info.param.name); });

TEST(RomObjects, InGraphicsTwoAMobileObjectUsesEachThird) {
    mobile_fixture({M_FIRST, M_FIRST + 1, M_FIRST + 2, M_FIRST + 3});
    call(0x1FD9, {.bc = 0x0002}); // WRITE_REGISTER: R0 = 2, graphics II
    for (int third = 1; third < 3; third++) {
        Bytes patterns;
        for (int n = 0; n < 0x80; n++)
            for (int r = 0; r < 8; r++)
                patterns.push_back(background_byte(n, r) ^ third_mark(third));
        set_vram(PATTERNS + 0x800 * third, patterns);
    }
    place(M_STATUS, 0, 43, 58); // rows 7 (first third) to 9 (second third)
    putobj(M_OBJECT);
    Bytes expected = expected_newgen(43, 58, 0, true);
    EXPECT_EQ(peek(M_NEWGEN, 72), expected);
    for (int third = 0; third < 3; third++) {
        SCOPED_TRACE("third " + std::to_string(third));
        EXPECT_EQ(vram(PATTERNS + 0x800 * third + M_FIRST * 8, 72), expected);
        EXPECT_EQ(vram(COLOURS + 0x800 * third + M_FIRST * 8 - 1, 74), [] {
            Bytes colours(74, M_COLOUR);
            colours.front() = colours.back() = 0;
            return colours;
        }());
    }
}

// ---- Sprite objects ------------------------------------------------------------------------

constexpr uint16_t S_OBJECT = 0x7040, S_STATUS = 0x7050;
constexpr uint16_t S_GRAPHICS = 0x8200, S_GENERATORS = 0x8210, S_FRAMES = 0x8240;
constexpr uint8_t S_INDEX = 5, S_FIRST = 12;

void sprite_fixture() {
    graphics_one();
    Bytes generators;
    for (int i = 0; i < 16; i++)
        generators.push_back(lo(0x3C + i * 17));
    poke(S_GENERATORS, generators);
    poke(S_FRAMES, {0x06, S_FIRST, 0x0A, S_FIRST + 1}); // {colour, generator} per frame
    poke(S_GRAPHICS,
         {3, S_FIRST, lo(S_GENERATORS), hi(S_GENERATORS), 2, lo(S_FRAMES), hi(S_FRAMES)});
    poke(S_OBJECT, {lo(S_GRAPHICS), hi(S_GRAPHICS), lo(S_STATUS), hi(S_STATUS), S_INDEX});
}

TEST(RomObjects, ActivateMovesASpritesGeneratorsOnlyWithCarry) {
    sprite_fixture();
    activate(S_OBJECT, false);
    EXPECT_EQ(vram(SPRITE_GENERATORS + S_FIRST * 8, 16), Bytes(16, 0));
    activate(S_OBJECT, true);
    EXPECT_EQ(vram(SPRITE_GENERATORS + S_FIRST * 8, 16), peek(S_GENERATORS, 16));
    EXPECT_EQ(vram(SPRITE_GENERATORS + S_FIRST * 8 - 1, 1), Bytes{0});
    EXPECT_EQ(vram(SPRITE_GENERATORS + S_FIRST * 8 + 16, 1), Bytes{0});
}

struct SpriteCase {
    const char *name;
    uint8_t frame;
    int x, y;
    Bytes attributes; // Y, X, generator, colour
};

void PrintTo(const SpriteCase &c, std::ostream *os) { *os << c.name; }

class SpriteObjects : public testing::TestWithParam<SpriteCase> {};

TEST_P(SpriteObjects, AttributesAreStagedInTheWorkBufferAndWritten) {
    const SpriteCase &c = GetParam();
    sprite_fixture();
    activate(S_OBJECT, true);
    place(S_STATUS, c.frame, c.x, c.y);
    putobj(S_OBJECT);
    EXPECT_EQ(peek(WORK_BUFFER, 4), c.attributes);
    EXPECT_EQ(vram(SPRITE_ATTRIBUTES + 4 * S_INDEX, 4), c.attributes);
    EXPECT_EQ(vram(SPRITE_ATTRIBUTES + 4 * S_INDEX - 4, 4), Bytes(4, 0)) << "the sprite before";
    EXPECT_EQ(vram(SPRITE_ATTRIBUTES + 4 * S_INDEX + 4, 4), Bytes(4, 0)) << "the sprite after";
}

INSTANTIATE_TEST_SUITE_P(
    Rom, SpriteObjects,
    testing::Values(SpriteCase{"top_left", 0, 0, 0, {0xFF, 0, S_FIRST, 0x06}},
                    SpriteCase{"second_frame", 1, 100, 50, {49, 100, S_FIRST + 1, 0x0A}},
                    SpriteCase{"right_edge", 0, 255, 191, {190, 255, S_FIRST, 0x06}},
                    SpriteCase{"early_clock", 0, -5, 10, {9, 27, S_FIRST, 0x86}},
                    SpriteCase{"above", 1, 10, -20, {0xEB, 10, S_FIRST + 1, 0x0A}},
                    SpriteCase{"past_the_right", 0, 300, 10, {0xC0, 44, S_FIRST, 0x06}},
                    SpriteCase{"past_the_left", 0, -33, 10, {0xC0, 0xDF, S_FIRST, 0x06}},
                    SpriteCase{
                        "below_never_ends_the_table", 0, 10, 209, {0xC0, 10, S_FIRST, 0x06}}),
    [](const testing::TestParamInfo<SpriteCase> &info) { return std::string(info.param.name); });

TEST(RomObjects, WithMuxSpritesASpriteObjectGoesThroughTheSpriteOrder) {
    const Header header;
    for (bool mux : {false, true}) {
        SCOPED_TRACE(mux ? "MUX_SPRITES set" : "MUX_SPRITES clear");
        sprite_fixture();
        activate(S_OBJECT, true);
        poke(0x73C7, {static_cast<uint8_t>(mux)});
        poke(header.sprite_order + S_INDEX, {9});
        place(S_STATUS, 1, 100, 50);
        putobj(S_OBJECT);
        const Bytes attributes{49, 100, S_FIRST + 1, 0x0A};
        EXPECT_EQ(vram(SPRITE_ATTRIBUTES + 4 * 9, 4), mux ? attributes : Bytes(4, 0));
        EXPECT_EQ(vram(SPRITE_ATTRIBUTES + 4 * S_INDEX, 4), mux ? Bytes(4, 0) : attributes);
        EXPECT_EQ(peek(header.sprite_table + 4 * S_INDEX, 4), mux ? attributes : Bytes(4, 0))
            << "the program's sprite table keeps the sprite for WR_SPR_NM_TBL";
    }
}

// ---- Semi-mobile and complex objects -------------------------------------------------------

constexpr uint16_t SM_GRAPHICS = 0x8300, SM_GENERATORS = 0x8310, SM_FRAME0 = 0x8340,
                   SM_FRAME1 = 0x8350;
constexpr uint8_t SM_FIRST = 0x41;

// A semi-mobile object at `object` with its status at `status`: 3 generators from SM_FIRST;
// frame 0 is 3 wide and 2 high, frame 1 a single name.
void semi_mobile_records(uint16_t object, uint16_t status) {
    poke(SM_GENERATORS,
         Bytes{1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,   12,   13,  14,
               15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 0x1F, 0x2F, 0x3F}); // 3 patterns, 3 colours
    poke(SM_FRAME0, {3, 2, 0x41, 0x42, 0x43, 0x43, 0x42, 0x41});
    poke(SM_FRAME1, {1, 1, 0x42});
    poke(SM_GRAPHICS, {0, SM_FIRST, 3, lo(SM_GENERATORS), hi(SM_GENERATORS), lo(SM_FRAME0),
                       hi(SM_FRAME0), lo(SM_FRAME1), hi(SM_FRAME1)});
    poke(object, {lo(SM_GRAPHICS), hi(SM_GRAPHICS), lo(status), hi(status)});
}

TEST(RomObjects, ActivateMovesASemiMobilesPatternsAndColours) {
    graphics_one();
    semi_mobile_records(0x7040, 0x7050);
    activate(0x7040, true);
    EXPECT_EQ(vram(PATTERNS + SM_FIRST * 8, 24), peek(SM_GENERATORS, 24));
    EXPECT_EQ(vram(PATTERNS + SM_FIRST * 8 + 24, 1), Bytes{0});
    // Names 0x41-0x43 share colour group 8; the last generator's colour stays.
    EXPECT_EQ(vram(COLOURS + 7, 3), (Bytes{0, 0x3F, 0}));
}

struct SemiThirdsCase {
    const char *name;
    uint8_t type;
    std::vector<int> thirds; // loaded
};

void PrintTo(const SemiThirdsCase &c, std::ostream *os) { *os << c.name; }

class SemiMobileThirds : public testing::TestWithParam<SemiThirdsCase> {};

TEST_P(SemiMobileThirds, InGraphicsTwoActivateLoadsTheThirdsItsTypeNames) {
    const SemiThirdsCase &c = GetParam();
    graphics_one();
    call(0x1FD9, {.bc = 0x0002}); // WRITE_REGISTER: R0 = 2, graphics II
    // 2 generators at 0x50, then their colours: 1 byte each (type 0x10) or 8 each.
    constexpr uint16_t graphics = 0x8300, generators = 0x8310;
    Bytes list;
    for (int i = 0; i < 16; i++)
        list.push_back(lo(0x11 * i + 3));
    const bool one_colour = c.type & 0x10;
    for (int i = 0; i < (one_colour ? 2 : 16); i++)
        list.push_back(lo(0xA0 + i));
    poke(generators, list);
    poke(graphics, {c.type, 0x50, 2, lo(generators), hi(generators)});
    poke(0x7040, {lo(graphics), hi(graphics), 0x50, 0x70});
    activate(0x7040, true);
    Bytes colours;
    for (int i = 0; i < 16; i++)
        colours.push_back(lo(0xA0 + (one_colour ? i / 8 : i)));
    for (int third = 0; third < 3; third++) {
        SCOPED_TRACE("third " + std::to_string(third));
        bool loaded = std::find(c.thirds.begin(), c.thirds.end(), third) != c.thirds.end();
        EXPECT_EQ(vram(PATTERNS + 0x800 * third + 0x50 * 8, 16),
                  loaded ? Bytes(list.begin(), list.begin() + 16) : Bytes(16, 0));
        EXPECT_EQ(vram(COLOURS + 0x800 * third + 0x50 * 8, 16), loaded ? colours : Bytes(16, 0));
    }
}

INSTANTIATE_TEST_SUITE_P(Rom, SemiMobileThirds,
                         testing::Values(SemiThirdsCase{"all_thirds", 0x00, {0, 1, 2}},
                                         SemiThirdsCase{"middle_one_colour", 0x50, {1}},
                                         SemiThirdsCase{"top_and_bottom", 0xA0, {0, 2}}),
                         [](const testing::TestParamInfo<SemiThirdsCase> &info) {
                             return std::string(info.param.name);
                         });

struct SemiCase {
    const char *name;
    uint8_t frame;
    int x, y;
    std::vector<std::pair<int, int>> cells; // (row, column) of each frame name, row by row
};

void PrintTo(const SemiCase &c, std::ostream *os) { *os << c.name; }

class SemiMobileObjects : public testing::TestWithParam<SemiCase> {};

TEST_P(SemiMobileObjects, TheFramesNamesLandAtItsPatternPosition) {
    const SemiCase &c = GetParam();
    graphics_one();
    set_vram(NAMES, Bytes(768, 0x20));
    semi_mobile_records(0x7040, 0x7050);
    place(0x7050, c.frame, c.x, c.y);
    putobj(0x7040);
    Bytes expected(768, 0x20);
    const Bytes names = c.frame == 0 ? Bytes{0x41, 0x42, 0x43, 0x43, 0x42, 0x41} : Bytes{0x42};
    for (size_t i = 0; i < c.cells.size(); i++) {
        auto [r, col] = c.cells[i];
        if (r >= 0 && r < 24 && col >= 0 && col < 32) expected[r * 32 + col] = names[i];
    }
    EXPECT_EQ(vram(NAMES, 768), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rom, SemiMobileObjects,
    testing::Values(
        SemiCase{"inside", 0, 16, 24, {{3, 2}, {3, 3}, {3, 4}, {4, 2}, {4, 3}, {4, 4}}},
        SemiCase{"rounded_down", 0, 23, 31, {{3, 2}, {3, 3}, {3, 4}, {4, 2}, {4, 3}, {4, 4}}},
        SemiCase{"clipped_right_bottom",
                 0,
                 240,
                 184,
                 {{23, 30}, {23, 31}, {23, 32}, {24, 30}, {24, 31}, {24, 32}}},
        SemiCase{
            "clipped_left_top", 0, -8, -8, {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 0}, {0, 1}}},
        SemiCase{"far_away", 0, 4000, 8, {}}, SemiCase{"second_frame", 1, 80, 80, {{10, 10}}}),
    [](const testing::TestParamInfo<SemiCase> &info) { return std::string(info.param.name); });

TEST(RomObjects, AComplexObjectDrawsEachComponentAtItsOffset) {
    sprite_fixture(); // sprite component at S_OBJECT, status S_STATUS
    semi_mobile_records(0x7060, 0x7070);
    set_vram(NAMES, Bytes(768, 0x20));
    // Complex: 2 components; per frame a component frame and an offset (X, Y).
    constexpr uint16_t graphics = 0x8400, frames_a = 0x8420, offsets_a = 0x8430, frames_b = 0x8440,
                       offsets_b = 0x8450, object = 0x7080, status = 0x7090;
    poke(frames_a, {0, 1});
    poke(offsets_a, {lo(8), hi(8), lo(-4), hi(-4), lo(-16), hi(-16), lo(3), hi(3)});
    poke(frames_b, {1, 0});
    poke(offsets_b, {lo(16), hi(16), lo(24), hi(24), lo(0), hi(0), lo(0), hi(0)});
    poke(graphics, {0x24, lo(frames_a), hi(frames_a), lo(offsets_a), hi(offsets_a), lo(frames_b),
                    hi(frames_b), lo(offsets_b), hi(offsets_b)});
    poke(object, {lo(graphics), hi(graphics), lo(status), hi(status), lo(S_OBJECT), hi(S_OBJECT),
                  0x60, 0x70});
    activate(object, true);
    EXPECT_EQ(vram(SPRITE_GENERATORS + S_FIRST * 8, 16), peek(S_GENERATORS, 16))
        << "activating the complex object activates its components";
    place(status, 1, 100, 50);
    putobj(object);
    EXPECT_EQ(vram(SPRITE_ATTRIBUTES + 4 * S_INDEX, 4), (Bytes{52, 84, S_FIRST + 1, 0x0A}));
    EXPECT_EQ(peek(S_STATUS, 5), (Bytes{1, lo(84), hi(84), lo(53), hi(53)}));
    Bytes expected(768, 0x20);
    expected[6 * 32 + 12] = 0x41; // frame 0 of the semi-mobile at (100, 50): row 6, column 12
    expected[6 * 32 + 13] = 0x42;
    expected[6 * 32 + 14] = 0x43;
    expected[7 * 32 + 12] = 0x43;
    expected[7 * 32 + 13] = 0x42;
    expected[7 * 32 + 14] = 0x41;
    EXPECT_EQ(vram(NAMES, 768), expected);
}

// The stub cartridge's NMI counts into NMI_COUNT; the frame interrupt is enabled through
// WRITE_REGISTER (so in VDP_MODE_WORD too).
constexpr uint16_t NMI_COUNT = 0x7030;
void counting_nmi() {
    poke(0x8021, {0xC3, 0x00, 0x8F}); // JP 0x8F00
    poke(0x8F00, {0xF5, 0x3A, 0x30, 0x70, 0x3C, 0x32, 0x30, 0x70, 0xF1, 0xED, 0x45});
    call(0x1FD9, {.bc = 0x01E0}); // WRITE_REGISTER: R1 = 0xE0, display and frame interrupt on
    poke(NMI_COUNT, {0});
}

TEST(RomObjects, PutobjHoldsTheFrameInterruptOffAndLeavesTheStatusFlags) {
    // In the main program (no frame flag): nothing is taken, R1 is given back whole, and the
    // collision and fifth-sprite flags stay for the program's frame interrupt.
    sprite_fixture();
    counting_nmi();
    place(S_STATUS, 0, 10, 10);
    vdp_status |= 0x60;
    putobj(S_OBJECT);
    EXPECT_EQ(peek(NMI_COUNT), 0) << "no frame passed";
    EXPECT_EQ(vdp_registers[1], 0xE0) << "R1 given back";
    EXPECT_EQ(vdp_status & 0x60, 0x60) << "the status is not read";
    // A frame that ends while the interrupt is held: its NMI comes as R1 is given back, once.
    vdp_status = 0x80;
    putobj(S_OBJECT);
    EXPECT_EQ(peek(NMI_COUNT), 1);
    EXPECT_EQ(vdp_registers[1], 0xE0);
}

// A program of our own around PUTOBJ, run frame by frame: its main loop draws the sprite
// object over and over (or waits), and its frame interrupt (optionally drawing the object
// itself before anything else) reads the status, counts itself and counts the frames whose
// status shows the collision of the object's sprite with another one placed on it.
constexpr uint16_t MAIN_LOOP = 0x8E00, HANDLER = 0x8F00, COLLISIONS = 0x7032;

void putobj_program(bool main_draws, bool nmi_draws) {
    sprite_fixture();
    activate(S_OBJECT, true);
    place(S_STATUS, 0, 100, 50);
    Bytes attributes;
    for (int slot = 0; slot < 32; slot++)
        attributes.insert(attributes.end(), {0xC0, 0, 0, 0}); // below the screen
    attributes[0] = 49;                                        // slot 0 on the object's place
    attributes[1] = 100;
    attributes[2] = S_FIRST;
    attributes[3] = 0x0F;
    for (int i = 0; i < 4; i++) // the object's own slot as its first draw leaves it
        attributes[4 * S_INDEX + i] = Bytes{49, 100, S_FIRST, 0x06}[i];
    set_vram(SPRITE_ATTRIBUTES, attributes);
    const Bytes draw = {0xDD, 0x21, lo(S_OBJECT), hi(S_OBJECT), 0x06, 0x00, 0xCD, 0xFA, 0x1F};
    Bytes main = draw;
    main.insert(main.end(), {0x18, static_cast<uint8_t>(-static_cast<int>(main.size()) - 2)});
    poke(MAIN_LOOP, main_draws ? main : Bytes{0x18, 0xFE});
    Bytes handler = {0xF5, 0xC5, 0xD5, 0xE5, 0xDD, 0xE5, 0xFD, 0xE5}; // push af .. iy
    if (nmi_draws) handler.insert(handler.end(), draw.begin(), draw.end());
    handler.insert(handler.end(), {
                                      0xDB, 0xBF,             // in a, (0xBF)
                                      0xE6, 0x20,             // and 0x20
                                      0x28, 0x04,             // jr z, +4
                                      0x21, lo(COLLISIONS), hi(COLLISIONS), 0x34, // inc (COLLISIONS)
                                      0x21, lo(NMI_COUNT), hi(NMI_COUNT), 0x34,   // inc (NMI_COUNT)
                                      0xFD, 0xE1, 0xDD, 0xE1, 0xE1, 0xD1, 0xC1, 0xF1, // pop iy .. af
                                      0xED, 0x45,             // retn
                                  });
    poke(HANDLER, handler);
    poke(0x8021, {0xC3, lo(HANDLER), hi(HANDLER)});
    call(0x1FD9, {.bc = 0x01E0}); // WRITE_REGISTER: R1 = 0xE0, display and frame interrupt on
    poke(NMI_COUNT, {0, 0, 0});
    z80_context.sp.w.l = 0x73B0;
    z80_context.pc.w.l = MAIN_LOOP;
}

struct ProgramCase {
    const char *name;
    bool main_draws, nmi_draws;
    int fewest, most; // frame interrupts per frame
};

void PrintTo(const ProgramCase &c, std::ostream *os) { *os << c.name; }

class PutobjPrograms : public testing::TestWithParam<ProgramCase> {};

// The collision flag reaches the frame interrupt every frame. Drawn from the main loop, each
// frame gets one interrupt. A handler that draws first, before it reads the status, runs once
// more as PUTOBJ gives the interrupt back (the frame flag is still set and PUTOBJ cannot see
// it without reading the status); within that run PUTOBJ holds nothing, so it goes no deeper.
TEST_P(PutobjPrograms, TheFrameInterruptSeesEveryCollisionAndNeverNestsDeeper) {
    const ProgramCase &c = GetParam();
    putobj_program(c.main_draws, c.nmi_draws);
    constexpr int frames = 30;
    std::vector<Pixel555> picture(256 * 192); // drawn lines are where sprites collide
    for (int f = 0; f < frames; f++) tesquin_run_frame(picture.data());
    EXPECT_GE(peek(NMI_COUNT), c.fewest * frames);
    EXPECT_LE(peek(NMI_COUNT), c.most * frames);
    EXPECT_EQ(peek(COLLISIONS), frames) << "the collision flag reaches the frame interrupt";
    EXPECT_EQ(vram(SPRITE_ATTRIBUTES + 4 * S_INDEX, 4), (Bytes{49, 100, S_FIRST, 0x06}));
    EXPECT_GE(z80_context.sp.w.l, 0x73A0) << "the stack did not run away";
}

INSTANTIATE_TEST_SUITE_P(
    Rom, PutobjPrograms,
    testing::Values(ProgramCase{"DrawingInTheMainLoop", true, false, 1, 1},
                    ProgramCase{"DrawingFirstInTheFrameInterrupt", false, true, 2, 2},
                    ProgramCase{"DrawingInBoth", true, true, 1, 2}),
    [](const testing::TestParamInfo<ProgramCase> &info) { return std::string(info.param.name); });

// ---- Deferred writes ---------------------------------------------------------------------

constexpr uint16_t QUEUE = 0x7100;

void init_writer(uint8_t size, uint16_t queue) { call(INIT_WRITER, with_a(size, {.hl = queue})); }

// Semi-mobile objects 0..n-1 at 0x7040 + 16k (status + 8) drawing frame 1 (one name) at
// column 2k of row `row`.
uint16_t semi_object(int k) { return static_cast<uint16_t>(0x7040 + 16 * k); }
void semi_objects(int n, int row) {
    for (int k = 0; k < n; k++) {
        semi_mobile_records(semi_object(k), semi_object(k) + 8);
        place(semi_object(k) + 8, 1, 16 * k, row * 8);
    }
}

TEST(RomObjects, DeferredWritesReachVramOnlyInWriterAndInTheirOrder) {
    sprite_fixture();
    activate(S_OBJECT, true);
    place(S_STATUS, 0, 30, 40);
    // Two semi-mobile objects drawing on the same cell: the later one must win.
    poke(0x8500, {1, 1, 0x61});
    poke(0x8508, {0, 0x41, 0, 0, 0, 0x00, 0x85, 0x00, 0x85}); // both frames: name 0x61
    semi_mobile_records(0x7060, 0x7070);
    poke(0x7078, {0x08, 0x85, 0x70, 0x70}); // the second semi-mobile shares the status
    place(0x7070, 1, 80, 80);
    poke(DEFER_WRITES, {1});
    init_writer(4, QUEUE);
    Bytes before = vram(0, 0x4000);
    putobj(0x7060);
    putobj(S_OBJECT, 7);
    putobj(0x7078);
    EXPECT_EQ(vram(0, 0x4000), before) << "nothing reaches VRAM before WRITER";
    EXPECT_EQ(peek(QUEUE, 9), (Bytes{0x60, 0x70, 0, lo(S_OBJECT), hi(S_OBJECT), 7, 0x78, 0x70, 0}));
    call(WRITER);
    EXPECT_EQ(vram(NAMES + 10 * 32 + 10, 1), Bytes{0x61}) << "the later write wins";
    EXPECT_EQ(vram(SPRITE_ATTRIBUTES + 4 * S_INDEX, 4), (Bytes{39, 30, S_FIRST, 0x06}));
    EXPECT_EQ(peek(QUEUE_HEAD), peek(QUEUE_TAIL)) << "the queue is empty";
    Bytes after = vram(0, 0x4000);
    call(WRITER);
    EXPECT_EQ(vram(0, 0x4000), after) << "an empty queue writes nothing";
}

TEST(RomObjects, InitWriterEmptiesTheQueue) {
    graphics_one();
    set_vram(NAMES, Bytes(768, 0x20));
    semi_objects(2, 5);
    poke(DEFER_WRITES, {1});
    init_writer(6, QUEUE);
    putobj(semi_object(0));
    putobj(semi_object(1));
    init_writer(5, QUEUE + 3);
    EXPECT_EQ(peek(QUEUE_SIZE), 5);
    EXPECT_EQ(peek(QUEUE_HEAD), 0);
    EXPECT_EQ(peek(QUEUE_TAIL), 0);
    EXPECT_EQ(peek_word(HEAD_ADDRESS), QUEUE + 3);
    EXPECT_EQ(peek_word(TAIL_ADDRESS), QUEUE + 3);
    EXPECT_EQ(peek_word(BUFFER), QUEUE + 3);
    call(WRITER);
    EXPECT_EQ(vram(NAMES, 768), Bytes(768, 0x20));
}

TEST(RomObjects, AFullQueueDropsEntriesAndStaysInsideItsBuffer) {
    graphics_one();
    set_vram(NAMES, Bytes(768, 0x20));
    constexpr int size = 3;
    semi_objects(5, 5);
    const Bytes guard(4, 0xA5);
    poke(QUEUE - 4, guard);
    poke(QUEUE + 3 * size, guard);
    poke(DEFER_WRITES, {1});
    init_writer(size, QUEUE);
    auto drawn = [](int k) { return vram(NAMES + 5 * 32 + 2 * k, 1)[0] == 0x42; };
    for (int k = 0; k < 5; k++)
        putobj(semi_object(k));
    call(WRITER);
    for (int k = 0; k < 5; k++)
        EXPECT_EQ(drawn(k), k < size) << "object " << k;
    // Around the ring: 2 entries, then 3 that wrap past the buffer's end.
    set_vram(NAMES, Bytes(768, 0x20));
    putobj(semi_object(0));
    putobj(semi_object(1));
    call(WRITER);
    for (int k = 2; k < 5; k++)
        putobj(semi_object(k));
    putobj(semi_object(0)); // full again: dropped
    EXPECT_EQ(peek(QUEUE, 9), (Bytes{0x70, 0x70, 0, 0x80, 0x70, 0, 0x60, 0x70, 0}))
        << "objects 3 and 4 wrapped to the buffer's start after object 2";
    call(WRITER);
    for (int k = 0; k < 5; k++)
        EXPECT_TRUE(drawn(k)) << "object " << k;
    EXPECT_EQ(peek(QUEUE - 4, 4), guard);
    EXPECT_EQ(peek(QUEUE + 3 * size, 4), guard);
}

TEST(RomObjects, WithoutAQueueDeferredObjectsAreDrawnAtOnce) {
    graphics_one();
    set_vram(NAMES, Bytes(768, 0x20));
    semi_objects(1, 5);
    poke(DEFER_WRITES, {1});
    putobj(semi_object(0));
    EXPECT_EQ(vram(NAMES + 5 * 32, 1), Bytes{0x42});
}

} // namespace
