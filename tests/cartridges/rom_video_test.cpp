// The start-up ROM's VRAM tables, pattern transforms and name rectangles, each routine called
// directly on the machine (see rom_call.h).
#include <gtest/gtest.h>

#include <vector>

#include "cpu/z80.h"
#include "tests/cartridges/rom_call.h"

namespace {

using namespace romcall;

// Entry addresses in the start-up ROM that call() runs. The table routines take the table code in
// A and their other arguments in register pairs; PUT_FRAME, GET_BKGRND and CALC_OFFSET take only
// pairs.
constexpr uint16_t GET_VRAM = 0x1FBB;
constexpr uint16_t PUT_VRAM = 0x1FBE;
constexpr uint16_t INIT_SPR_ORDER = 0x1FC1;
constexpr uint16_t WR_SPR_NM_TBL = 0x1FC4;
constexpr uint16_t REFLECT_VERTICAL = 0x1F6A;
constexpr uint16_t REFLECT_HORIZONTAL = 0x1F6D;
constexpr uint16_t ROTATE_90 = 0x1F70;
constexpr uint16_t ENLARGE = 0x1F73;
constexpr uint16_t PUT_FRAME = 0x080B;
constexpr uint16_t GET_BKGRND = 0x0898;
constexpr uint16_t CALC_OFFSET = 0x08C0;

// RAM the ROM routines read or leave results in. Tests write the R0 copy, the mux flag and the
// address table before a call, and read the saved count after it.
constexpr uint16_t VDP_R0_COPY = 0x73C3;
constexpr uint16_t MUX_SPRITES = 0x73C7;
// Five words, one per table code at VRAM_ADDR_TABLE + 2 * code, so the name table's base (code 2)
// is the word at +4 that later tests overwrite.
constexpr uint16_t VRAM_ADDR_TABLE = 0x73F2;
constexpr uint16_t SAVED_COUNT = 0x73FE;

// Table bases of the standard graphics I layout, by table code.
constexpr uint16_t BASES[5] = {0x1B00, 0x3800, 0x1800, 0x0000, 0x2000};

// Powers on with the five table bases set and graphics I or II in the R0 copy.
void tables(bool graphics2, const Header &header = {}) {
    // The header is passed on so that a test's own sprite_order and sprite_table places are in
    // effect for the routines.
    power_on(header);
    for (int code = 0; code < 5; code++)
        poke_word(VRAM_ADDR_TABLE + 2 * code, BASES[code]);
    // 0x02 in the R0 copy selects graphics II. The colour table then takes 8-byte entries, and
    // pattern indices above 255 are used (the 0x101 case reaches 0x0808 = 0x101 * 8).
    poke(VDP_R0_COPY, {static_cast<uint8_t>(graphics2 ? 0x02 : 0x00)});
}

// Returns first, first + 7, first + 14, … modulo 256. For example, counting(3, 0x11) gives 0x11,
// 0x18, 0x1F. A step of 7 keeps any 256 neighbours distinct, so a shifted or swapped copy fails
// the comparison.
Bytes counting(size_t n, uint8_t first) {
    Bytes out(n);
    for (size_t i = 0; i < n; i++)
        out[i] = static_cast<uint8_t>(first + i * 7);
    return out;
}

// Concatenation: the left operand is taken by value, appended to and returned, so neither argument
// changes.
Bytes operator+(Bytes a, const Bytes &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct TableCase {
    const char *what;
    uint8_t code;
    bool graphics2;
    uint16_t first, count;
    size_t entry_size;
    // Each reached value is base + first * entry_size. For example, 0x1B00 + 3 * 4 = 0x1B0C,
    // 0x1800 + 37 = 0x1825 and 0x2000 + 5 * 8 = 0x2028.
    uint16_t reached; // VRAM address of the first entry
};

// The names row moves 300 one-byte entries, a count that does not fit in one byte.
const TableCase table_cases[] = {
    {"sprite attributes", 0, false, 3, 2, 4, 0x1B0C},
    {"sprite generators", 1, false, 2, 3, 8, 0x3810},
    {"names, more than 255", 2, false, 37, 300, 1, 0x1825},
    {"pattern generators", 3, false, 0x41, 2, 8, 0x0208},
    {"colours, graphics I", 4, false, 5, 3, 1, 0x2005},
    {"colours, graphics II", 4, true, 5, 3, 8, 0x2028},
    {"patterns, graphics II", 3, true, 0x101, 1, 8, 0x0808},
};

TEST(RomVideo, PutVramAndGetVramMoveWholeEntriesOfEachTable) {
    for (const TableCase &c : table_cases) {
        SCOPED_TRACE(c.what);
        tables(c.graphics2);
        const size_t bytes = c.count * c.entry_size;
        const Bytes data = counting(bytes, 0x11);
        poke(0x7000, data);
        // A 0xEE sentinel lies one byte before and one byte after the target range, so writing
        // from the wrong entry or for one entry too many shows.
        set_vram(c.reached - 1, Bytes(bytes + 2, 0xEE));
        // A selects the table, DE the first entry, IY the entry count and HL the RAM buffer.
        call(PUT_VRAM, with_a(c.code, {.de = c.first, .hl = 0x7000, .iy = c.count}));
        EXPECT_EQ(vram(c.reached, bytes), data);
        EXPECT_EQ(vram(c.reached - 1, 1), Bytes{0xEE}) << "nothing before the first entry";
        EXPECT_EQ(vram(c.reached + bytes, 1), Bytes{0xEE}) << "nothing after the last";
        // PUT_VRAM leaves the count in SAVED_COUNT. The word is cleared before GET_VRAM so that a
        // value left from the first call cannot pass the second check.
        EXPECT_EQ(peek_word(SAVED_COUNT), c.count);

        // The buffer is cleared one byte longer than the data, so a byte written past the last
        // entry shows at the check on the next-but-one line.
        poke(0x7000, Bytes(bytes + 1, 0));
        poke_word(SAVED_COUNT, 0);
        call(GET_VRAM, with_a(c.code, {.de = c.first, .hl = 0x7000, .iy = c.count}));
        EXPECT_EQ(peek(0x7000, bytes), data);
        EXPECT_EQ(peek(0x7000 + bytes), 0) << "the buffer holds exactly the entries";
        EXPECT_EQ(peek_word(SAVED_COUNT), c.count);
    }
}

TEST(RomVideo, PutVramIgnoresAnUnknownTableCode) {
    tables(false);
    const Bytes before = vram(0x0000, 0x4000);
    poke(0x7000, Bytes(16, 0x55));
    // Code 5 is one past the five tables. All 16K of VRAM is compared, so a write anywhere fails.
    call(PUT_VRAM, with_a(5, {.de = 0, .hl = 0x7000, .iy = 2}));
    EXPECT_EQ(vram(0x0000, 0x4000), before);
}

// Byte n of the order table is the VRAM slot sprite n goes to.
const Bytes order = {3, 0, 2, 1, 5, 4};

TEST(RomVideo, PutVramWithMuxSpritesWritesThroughTheOrderTable) {
    const Header header;
    tables(false, header);
    // The order table goes to the header's sprite_order place, and the mux flag is set so PUT_VRAM
    // routes sprite attributes through it.
    poke(header.sprite_order, order);
    poke(MUX_SPRITES, {1});
    set_vram(BASES[0], Bytes(32 * 4, 0xEE));
    poke(header.sprite_table, Bytes(32 * 4, 0xEE));
    const Bytes sprites = {10, 11, 12, 13, 20, 21, 22, 23};
    poke(0x7000, sprites);
    // Two sprites from sprite 1: order[1] = 0 and order[2] = 2, so their bytes land in slots 0 and
    // 2.
    call(PUT_VRAM, with_a(0, {.de = 1, .hl = 0x7000, .iy = 2}));
    // Sprite 1 to slot 0, sprite 2 to slot 2; slots 1 and 3 untouched.
    EXPECT_EQ(vram(BASES[0], 16), (Bytes{10, 11, 12, 13, 0xEE, 0xEE, 0xEE, 0xEE, 20, 21, 22, 23,
                                         0xEE, 0xEE, 0xEE, 0xEE}));
    // The program's RAM table receives the entries at sprite number * 4 whatever the order table
    // says.
    EXPECT_EQ(peek(header.sprite_table + 4, 8), sprites) << "the program's table keeps them";
    EXPECT_EQ(peek(header.sprite_table, 4), Bytes(4, 0xEE));
    EXPECT_EQ(peek_word(SAVED_COUNT), 2);

    // Sprite numbers stop at 31: the order table is not read past its 32 bytes.
    poke(header.sprite_order + 31, {7, 6});
    // Sprite 31 reads order byte 31 = 7, so its bytes go to slot 7. Byte 32 (6) would be sprite
    // 32's, so slot 6 must stay 0xEE.
    poke(0x7000, Bytes{1, 2, 3, 4, 5, 6, 7, 8});
    call(PUT_VRAM, with_a(0, {.de = 31, .hl = 0x7000, .iy = 2}));
    EXPECT_EQ(vram(BASES[0] + 7 * 4, 4), (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(vram(BASES[0] + 6 * 4, 4), Bytes(4, 0xEE));
    EXPECT_EQ(peek(header.sprite_order, order.size()), order)
        << "no sprite 32 in the program's table (the order table follows it)";
}

TEST(RomVideo, InitSprOrderPutsEachSpriteInItsOwnSlot) {
    const Header header;
    tables(false, header);
    poke(header.sprite_order, Bytes(8, 0xEE));
    // A is the sprite count: with 5, bytes 0-4 become 0-4 and bytes 5-7 keep 0xEE. The second
    // call, with 0, leaves the table as it was.
    call(INIT_SPR_ORDER, with_a(5));
    EXPECT_EQ(peek(header.sprite_order, 8), (Bytes{0, 1, 2, 3, 4, 0xEE, 0xEE, 0xEE}));
    call(INIT_SPR_ORDER, with_a(0));
    EXPECT_EQ(peek(header.sprite_order, 8), (Bytes{0, 1, 2, 3, 4, 0xEE, 0xEE, 0xEE}));
}

TEST(RomVideo, WrSprNmTblWritesTheSpriteTableInTheOrderOfTheOrderTable) {
    const Header header;
    tables(false, header);
    poke(header.sprite_order, order);
    const Bytes sprites = counting(6 * 4, 0x40);
    poke(header.sprite_table, sprites);
    set_vram(BASES[0], Bytes(8 * 4, 0xEE));
    // With A = 6, sprite n of the RAM table goes to VRAM slot order[n]. Order is a permutation of
    // 0-5, so each of slots 0-5 is written once.
    call(WR_SPR_NM_TBL, with_a(6));
    for (int n = 0; n < 6; n++) {
        const Bytes own(sprites.begin() + 4 * n, sprites.begin() + 4 * n + 4);
        EXPECT_EQ(vram(BASES[0] + 4 * order[n], 4), own) << "sprite " << n;
    }
    EXPECT_EQ(vram(BASES[0] + 6 * 4, 8), Bytes(8, 0xEE)) << "slots 6 and 7 untouched";
}

// WR_SPR_NM_TBL against a plain model (sprite n to slot order[n] & 31, in turn, so a later
// sprite wins a shared slot) for the orders programs use and the ones that break its runs.
struct OrderCase {
    const char *name;
    uint8_t count;
    Bytes order;             // the order table, then whatever follows it in RAM
    uint16_t order_at = 0;   // 0: the header's place
    uint16_t sprites_at = 0; // 0: the header's place
    uint16_t base = 0;       // 0: the standard sprite attribute base
};

// Gives count values from first by step, each masked to 0-31. For example, upto(31, 32, -1) gives
// 31 down to 0, and upto(11, 32) gives 11-31 then 0-10.
Bytes upto(int first, int count, int step = 1) {
    Bytes out;
    for (int i = 0; i < count; i++) out.push_back(static_cast<uint8_t>((first + i * step) & 31));
    return out;
}

// Bytes appended after the first count entries stand for the RAM that follows the order table, and
// are checked unchanged. "More than 32 sprites" moves the order table to 0x7180 so the 160 sprite
// bytes from 0x7000 stay clear of it. 0x70F0 makes the order table cross into the next page, and
// base 0x1BF0 puts slot 4 at 0x1C00.
const OrderCase order_cases[] = {
    {"in order", 32, upto(0, 32) + upto(0, 8)},
    {"rotated", 32, upto(11, 32) + upto(11, 8)},
    {"reversed", 32, upto(31, 32, -1)},
    {"fewer than the table holds", 8, upto(0, 32)},
    {"one", 1, {9, 10, 11}},
    {"last slots then bytes over 31", 8, Bytes{28, 29, 30, 31, 32, 33, 34, 35, 36, 37}},
    {"high bits", 6, Bytes{0, 1, 0x22, 0x43, 4, 0xE5, 6, 7}},
    {"a slot shared", 5, Bytes{5, 5, 6, 7, 5, 6, 7, 8}},
    {"more than 32 sprites", 40, upto(0, 32) + upto(3, 8) + upto(11, 4), 0x7180, 0x7000},
    {"order table across a page", 32, upto(0, 32) + upto(0, 4), 0x70F0, 0x7180},
    {"runs that stop at the count", 12, upto(20, 12) + upto(0, 20)},
    {"singles, then a run", 32, upto(0, 16, 7) + upto(16, 16) + upto(0, 8)},
    {"a base whose slots carry into its high byte", 32, upto(31, 32, -1), 0, 0, 0x1BF0},
};

TEST(RomVideo, WrSprNmTblWritesEachSpriteToItsSlotWhateverTheOrder) {
    for (const OrderCase &c : order_cases) {
        SCOPED_TRACE(c.name);
        Header header;
        if (c.order_at) header.sprite_order = c.order_at;
        if (c.sprites_at) header.sprite_table = c.sprites_at;
        tables(false, header);
        const uint16_t base = c.base ? c.base : BASES[0];
        // Overwrites the sprite attribute base (code 0) so the routine must read it from the
        // table.
        poke_word(VRAM_ADDR_TABLE, base);
        const Bytes sprites = counting(c.count * 4, 0x21);
        poke(header.sprite_table, sprites);
        poke(header.sprite_order, c.order);
        // The sentinel spans base - 4 to base + 131: four bytes before, the 128-byte table, and
        // four bytes after.
        set_vram(base - 4, Bytes(32 * 4 + 8, 0xEE));
        Bytes expected(32 * 4, 0xEE);
        for (int n = 0; n < c.count; n++)
            for (int i = 0; i < 4; i++) expected[4 * (c.order[n] & 31) + i] = sprites[4 * n + i];
        // The alternate pairs get marker values before the call and are compared after it, so a
        // call that leaves them changed fails.
        z80_context.bc_alt.w.l = 0x1357, z80_context.de_alt.w.l = 0x2468;
        z80_context.hl_alt.w.l = 0x9ABC;
        call(WR_SPR_NM_TBL, with_a(c.count));
        EXPECT_EQ(z80_context.bc_alt.w.l, 0x1357) << "the alternate registers are kept";
        EXPECT_EQ(z80_context.de_alt.w.l, 0x2468);
        EXPECT_EQ(z80_context.hl_alt.w.l, 0x9ABC);
        EXPECT_EQ(vram(base, 32 * 4), expected);
        EXPECT_EQ(vram(base - 4, 4), Bytes(4, 0xEE)) << "nothing before the table";
        EXPECT_EQ(vram(base + 128, 4), Bytes(4, 0xEE)) << "nothing after it";
        EXPECT_EQ(peek(header.sprite_order, c.order.size()), c.order) << "the order is kept";
    }
}

// An asymmetric 8x8 picture (an F with a dot in the corner) and a second one (a G).
const Bytes F = {0xF8, 0x80, 0x80, 0xF0, 0x80, 0x80, 0x80, 0x03};
const Bytes G = {0x00, 0x3C, 0x42, 0x40, 0x4E, 0x42, 0x3C, 0x01};
// Each row of F with its bits reversed: 0xF8 becomes 0x1F and 0x03 becomes 0xC0.
const Bytes F_MIRRORED = {0x1F, 0x01, 0x01, 0x0F, 0x01, 0x01, 0x01, 0xC0};
const Bytes G_MIRRORED = {0x00, 0x3C, 0x42, 0x02, 0x72, 0x42, 0x3C, 0x80};
// F's rows in reverse order.
const Bytes F_FLIPPED = {0x03, 0x80, 0x80, 0x80, 0xF0, 0x80, 0x80, 0xF8};
// A quarter turn clockwise. Row 0 is F's left column read from bottom to top, 0,1,1,1,1,1,1,1 =
// 0x7F; row 7 is its right column, where only the bottom row is set, giving 0x80.
const Bytes F_ROTATED = {0x7F, 0x09, 0x09, 0x09, 0x01, 0x00, 0x80, 0x80};
const Bytes G_ROTATED = {0x00, 0x3C, 0x42, 0x42, 0x52, 0x52, 0x34, 0x80};
// ENLARGE's four results: top-left, bottom-left, top-right, bottom-right.
const Bytes F_ENLARGED = {
    0xFF, 0xFF, 0xC0, 0xC0, 0xC0, 0xC0, 0xFF, 0xFF, // top-left
    0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0x00, 0x00, // bottom-left
    0xC0, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // top-right
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0F, 0x0F, // bottom-right
};
// Each pixel becomes 2x2. The left nibbles of source rows 0-3 fill the top-left quarter, so F's
// 0xF8 gives 0xFF, 0xFF and its 0x80 gives 0xC0, 0xC0.
const Bytes G_ENLARGED = {
    0x00, 0x00, 0x0F, 0x0F, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x0F, 0x0F, 0x00, 0x00,
    0x00, 0x00, 0xF0, 0xF0, 0x0C, 0x0C, 0x00, 0x00, 0xFC, 0xFC, 0x0C, 0x0C, 0xF0, 0xF0, 0x03, 0x03,
};
// A graphics II pattern's 8 row colours, and the same doubled into ENLARGE's four results.
const Bytes ROWS = {0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87};
// A flip reverses the order of the rows, and each graphics II colour byte belongs to its row.
const Bytes ROWS_REVERSED = {0x87, 0x76, 0x65, 0x54, 0x43, 0x32, 0x21, 0x10};
// Each row colour appears twice in a column of results. The left and right halves are the same 16
// bytes because a colour byte covers the whole row.
const Bytes ROWS_ENLARGED = {
    0x10, 0x10, 0x21, 0x21, 0x32, 0x32, 0x43, 0x43, 0x54, 0x54, 0x65, 0x65, 0x76, 0x76, 0x87, 0x87,
    0x10, 0x10, 0x21, 0x21, 0x32, 0x32, 0x43, 0x43, 0x54, 0x54, 0x65, 0x65, 0x76, 0x76, 0x87, 0x87,
};

// One sprite's attribute bytes.
const Bytes SPRITE = {9, 8, 7, 6};

// Source and destination are entry numbers within the table, not addresses. Count is the number of
// entries, passed in BC; DE holds the source and HL the destination.
struct TransformCase {
    const char *what;
    uint16_t entry;
    uint8_t code;
    bool graphics2;
    uint16_t source, destination, count;
    Bytes input;    // at the source entry
    Bytes expected; // at the destination entry
};

const TransformCase transform_cases[] = {
    {"mirror a sprite generator in place", REFLECT_VERTICAL, 1, false, 0, 0, 1, F, F_MIRRORED},
    {"mirror two patterns elsewhere", REFLECT_VERTICAL, 3, false, 4, 9, 2, F + G,
     F_MIRRORED + G_MIRRORED},
    {"flip a pattern", REFLECT_HORIZONTAL, 3, false, 0, 2, 1, F, F_FLIPPED},
    {"flip twice is the same", REFLECT_HORIZONTAL, 1, false, 2, 2, 1, F_FLIPPED, F},
    {"rotate two generators in place", ROTATE_90, 1, false, 6, 6, 2, F + G, F_ROTATED + G_ROTATED},
    {"enlarge a sprite generator", ENLARGE, 1, false, 0, 4, 1, F, F_ENLARGED},
    {"enlarge two patterns in place", ENLARGE, 3, false, 0, 0, 2, F + G, F_ENLARGED + G_ENLARGED},
    {"graphics II colours follow a flip", REFLECT_HORIZONTAL, 4, true, 1, 3, 1, ROWS,
     ROWS_REVERSED},
    {"graphics II colours kept by a mirror", REFLECT_VERTICAL, 4, true, 1, 1, 1, ROWS, ROWS},
    {"graphics II colours kept by a rotation", ROTATE_90, 4, true, 3, 0, 1, ROWS, ROWS},
    {"graphics II colours doubled by enlarging", ENLARGE, 4, true, 0, 0, 1, ROWS, ROWS_ENLARGED},
    {"graphics II patterns are pictures too", ROTATE_90, 3, true, 0x100, 0x102, 1, F, F_ROTATED},
    {"names are copied", ROTATE_90, 2, false, 5, 40, 3, {1, 2, 3}, {1, 2, 3}},
    {"sprite attributes are copied", REFLECT_HORIZONTAL, 0, false, 1, 3, 1, SPRITE, SPRITE},
    {"graphics I colours are copied", ENLARGE, 4, false, 2, 6, 2, {0x1F, 0x2E}, {0x1F, 0x2E}},
};

// Bytes per entry by table code, with colours taking 8 bytes only in graphics II. Code must be 0-4
// or the array is read out of range.
size_t entry_size(uint8_t code, bool graphics2) {
    static const size_t sizes[5] = {4, 8, 1, 8, 1};
    return code == 4 && graphics2 ? 8 : sizes[code];
}

TEST(RomVideo, TransformsWorkOnEveryTable) {
    for (const TransformCase &c : transform_cases) {
        SCOPED_TRACE(c.what);
        tables(c.graphics2);
        const size_t size = entry_size(c.code, c.graphics2);
        const uint16_t source = BASES[c.code] + c.source * size;
        const uint16_t destination = BASES[c.code] + c.destination * size;
        set_vram(destination - 1, Bytes(c.expected.size() + 2, 0xEE));
        set_vram(source, c.input);
        // The source is read back from VRAM, so the comparison uses exactly what the routine found
        // there.
        const Bytes source_after = vram(source, c.input.size());
        call(c.entry, with_a(c.code, {.bc = c.count, .de = c.source, .hl = c.destination}));
        EXPECT_EQ(vram(destination, c.expected.size()), c.expected);
        // When the result goes elsewhere, the source must survive and nothing may be written just
        // before the destination.
        if (source != destination) {
            EXPECT_EQ(vram(source, c.input.size()), source_after) << "the source is kept";
            EXPECT_EQ(vram(destination - 1, 1), Bytes{0xEE});
        }
        EXPECT_EQ(vram(destination + c.expected.size(), 1), Bytes{0xEE}) << "no more is written";
    }
}

TEST(RomVideo, MirroringInPlaceTwiceRestoresThePicture) {
    tables(false);
    set_vram(BASES[1], F + G);
    // Mirroring is its own inverse, so a second in-place call on the same two generators must
    // restore F and G.
    call(REFLECT_VERTICAL, with_a(1, {.bc = 2, .de = 0, .hl = 0}));
    EXPECT_EQ(vram(BASES[1], 16), F_MIRRORED + G_MIRRORED);
    call(REFLECT_VERTICAL, with_a(1, {.bc = 2, .de = 0, .hl = 0}));
    EXPECT_EQ(vram(BASES[1], 16), F + G);
}

// Row and column are bytes read as signed (0xFF is -1, 0xFD is -3). Height and width are counts,
// and cells run row by row, width per row.
struct FrameCase {
    const char *what;
    uint8_t row, column, height, width;
    // Screen cells (row, column) the rectangle reaches, in buffer order; -1 = off the screen.
    std::vector<int> cells;
    // A nonzero buffer is used for both PUT_FRAME and GET_BKGRND.
    uint16_t buffer = 0; // 0: names from 0x7000, read back into 0x7100
};

// A cell is row * 32 + column and shows only for rows 0-23 and columns 0-31. For example, "from
// column -1" at row 5 gives an off-screen cell, then (5,0) = 160 and (5,1) = 161.
const FrameCase frame_cases[] = {
    {"top-left corner", 0, 0, 2, 3, {0, 1, 2, 32, 33, 34}},
    {"bottom-right corner", 22, 29, 2, 3, {733, 734, 735, 765, 766, 767}},
    {"over the right and bottom edges", 23, 30, 2, 3, {766, 767, -1, -1, -1, -1}},
    {"right of the screen", 4, 32, 1, 2, {-1, -1}},
    {"from row -1", 0xFF, 3, 3, 2, {-1, -1, 3, 4, 35, 36}},
    {"from column -1", 5, 0xFF, 2, 3, {-1, 160, 161, -1, 192, 193}},
    {"from row -1, column -1", 0xFF, 0xFF, 2, 2, {-1, -1, -1, 0}},
    {"left of the screen", 2, 0xFD, 1, 3, {-1, -1, -1}},
    {"above the screen", 0xFB, 0, 3, 1, {-1, -1, -1}},
    {"wider than the screen on both sides", 0, 0xFE, 1, 36, [] {
         // Thirty-six cells: the two left of column 0 are off, the 32 columns of row 0 show, and
         // the last two are off.
         std::vector<int> cells = {-1, -1};
         for (int c = 0; c < 32; c++) cells.push_back(c);
         cells.insert(cells.end(), {-1, -1});
         return cells;
     }()},
    {"taller than the screen at its last column", 0xFF, 31, 26, 2, [] {
         // Twenty-six rows of two cells. Rows -1 and 24 are wholly off; in between, column 31
         // shows at r * 32 + 31 and column 32 is off.
         std::vector<int> cells = {-1, -1};
         for (int r = 0; r < 24; r++) cells.insert(cells.end(), {r * 32 + 31, -1});
         cells.insert(cells.end(), {-1, -1});
         return cells;
     }()},
    {"far left, far up", 0x80, 0x80, 2, 2, {-1, -1, -1, -1}},
    // Row 1 starts at 0x70FD and runs into the next page; row 2 lies wholly in it.
    {"a buffer across a page", 3, 4, 3, 5,
     {100, 101, 102, 103, 104, 132, 133, 134, 135, 136, 164, 165, 166, 167, 168}, 0x70F8},
    // The first name that shows, past the three left of the screen, is the next page's first.
    {"from column -3, a buffer across a page", 6, 0xFD, 2, 5,
     {-1, -1, -1, 192, 193, -1, -1, -1, 224, 225}, 0x70FE},
};

TEST(RomVideo, PutFrameAndGetBkgrndMoveARectangleOfNames) {
    for (const FrameCase &c : frame_cases) {
        SCOPED_TRACE(c.what);
        tables(false);
        // The name table moves to 0x3C00 while 0x1800 is zeroed, so a routine that uses a fixed
        // base fails one check or the other.
        poke_word(VRAM_ADDR_TABLE + 4, 0x3C00); // a moved name table
        // The sentinel covers 0x3B00-0x3FFF, 0x100 bytes on each side of the 0x300-byte table.
        set_vram(0x3C00 - 0x100, Bytes(0x500, 0xEE));
        set_vram(0x1800, Bytes(0x300, 0));
        const uint16_t put_at = c.buffer ? c.buffer : 0x7000;
        const uint16_t get_at = c.buffer ? c.buffer : 0x7100;
        const Bytes names = counting(c.cells.size(), 0x30);
        poke(put_at, names);
        Bytes screen(0x300, 0xEE);
        for (size_t i = 0; i < c.cells.size(); i++)
            if (c.cells[i] >= 0) screen[c.cells[i]] = names[i];
        // B is the height, C the width, D the row and E the column; HL is the buffer.
        call(PUT_FRAME, {.bc = static_cast<uint16_t>(c.height << 8 | c.width),
                         .de = static_cast<uint16_t>(c.row << 8 | c.column),
                         .hl = put_at});
        EXPECT_EQ(vram(0x3C00, 0x300), screen);
        EXPECT_EQ(vram(0x3F00, 0x100), Bytes(0x100, 0xEE)) << "nothing past the name table";
        EXPECT_EQ(vram(0x1800, 0x300), Bytes(0x300, 0)) << "the old table is not used";

        // The buffer is one byte longer than the cells and filled with 0xDD. Off-screen cells and
        // the extra byte must keep 0xDD, and a shared buffer is overwritten here first.
        Bytes back(c.cells.size() + 1, 0xDD);
        poke(get_at, back);
        for (size_t i = 0; i < c.cells.size(); i++)
            if (c.cells[i] >= 0) back[i] = names[i];
        call(GET_BKGRND, {.bc = static_cast<uint16_t>(c.height << 8 | c.width),
                          .de = static_cast<uint16_t>(c.row << 8 | c.column),
                          .hl = get_at});
        EXPECT_EQ(peek(get_at, back.size()), back);
    }
}

TEST(RomVideo, CalcOffsetGivesTheOffsetInTheNameTableAndKeepsBcAndHl) {
    struct Case {
        uint8_t row, column;
        uint16_t offset;
    };
    // DE returns row * 32 + column: row 10, column 10 gives 330 = 0x14A, and row 23, column 31
    // gives 767 = 0x2FF.
    const Case cases[] = {{0, 0, 0x000}, {23, 31, 0x2FF}, {10, 10, 0x14A}, {8, 0, 0x100}};
    // The same offsets are expected for both bases, so the result is an offset into the table and
    // not a VRAM address.
    for (uint16_t base : {0x1800, 0x3C00}) {
        tables(false);
        poke_word(VRAM_ADDR_TABLE + 4, base);
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << "row " << int(c.row) << " column " << int(c.column)
                                            << " base " << base);
            Registers out = call(
                CALC_OFFSET,
                {.bc = 0x1234, .de = static_cast<uint16_t>(c.row << 8 | c.column), .hl = 0x5678});
            EXPECT_EQ(out.de, c.offset);
            EXPECT_EQ(out.bc, 0x1234);
            EXPECT_EQ(out.hl, 0x5678);
        }
    }
}

} // namespace
