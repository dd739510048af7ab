// The two built-in images as bytes: sizes, vectors, fixed data, the jump table and the font.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "console/roms/roms.h"
#include "tests/cartridges/machine_runner.h"

namespace {

// Checks the built-in start-up and holiday images as plain bytes, with no machine running. Both
// images must equal the assembled files. The start-up image must hold its fixed vector bytes and a
// jump table that fills its last bytes with one distinct routine per entry. Its font is found
// through the two pointers at 0x006A and 0x006C. The holiday image's start and NMI addresses must
// fall inside its own span in cartridge space.
const uint8_t *rom = tesquin_bios;

// Little-endian: the low byte is at address and the high byte at address + 1, so bytes 0x34, 0x12
// give 0x1234; address + 1 must stay below the 8192-byte image.
uint16_t word_at(unsigned address) {
    return static_cast<uint16_t>(rom[address] | rom[address + 1] << 8);
}

constexpr unsigned TABLE_FIRST = 0x1F61;
// Entries are three bytes, so the table holds (0x1FFD - 0x1F61) / 3 + 1 = 53 entries, and the last
// one ends at 0x1FFF.
constexpr unsigned TABLE_LAST = 0x1FFD;
constexpr unsigned FONT_FIRST = 0x1D;
// Codes 0x1D to 0x7F give 99 glyphs of 8 bytes, 792 bytes in all.
constexpr unsigned FONT_GLYPHS = 0x80 - FONT_FIRST;

TEST(StartupImage, AssembledFilesAreTheEmbeddedImages) {
    runner::Bytes bios = runner::read_file(OMBREL_STARTUP_BIN);
    runner::Bytes holiday = runner::read_file(OMBREL_HOLIDAY_BIN);
    ASSERT_EQ(bios.size(), 8192u);
    ASSERT_EQ(holiday.size(), 16896u);
    EXPECT_TRUE(std::equal(bios.begin(), bios.end(), tesquin_bios));
    EXPECT_TRUE(std::equal(holiday.begin(), holiday.end(), tesquin_holiday_image));
}

TEST(StartupImage, ResetVectorsAndFixedBytes) {
    struct Case {
        unsigned address;
        std::vector<uint8_t> bytes;
        const char *what;
    } cases[] = {
        {0x0000, {0xF3, 0x31, 0xB9, 0x73}, "DI; LD SP,0x73B9"},
        {0x0008, {0xC3, 0x0C, 0x80}, "RST 08h"},
        {0x0010, {0xC3, 0x0F, 0x80}, "RST 10h"},
        {0x0018, {0xC3, 0x12, 0x80}, "RST 18h"},
        {0x0020, {0xC3, 0x15, 0x80}, "RST 20h"},
        {0x0028, {0xC3, 0x18, 0x80}, "RST 28h"},
        {0x0030, {0xC3, 0x1B, 0x80}, "RST 30h"},
        {0x0066, {0xC3, 0x21, 0x80}, "NMI"},
        {0x0069, {60}, "frames per second"},
        {0x1D43, {0xBF}, "control port"},
        {0x1D47, {0xBE}, "data port"},
    };
    for (const Case &c : cases)
        for (size_t i = 0; i < c.bytes.size(); i++)
            EXPECT_EQ(rom[c.address + i], c.bytes[i])
                << c.what << " at " << std::hex << c.address + i;
    // RST 38h leads into the ROM (a guard for the empty slot, whose bytes are RST 38h too).
    EXPECT_EQ(rom[0x0038], 0xC3);
    // The target must lie below 0x2000, the end of the 8192-byte image.
    EXPECT_LT(word_at(0x0039), 0x2000);
}

TEST(StartupImage, JumpTableIsAllJumpsIntoTheRom) {
    for (unsigned entry = TABLE_FIRST; entry <= TABLE_LAST; entry += 3) {
        SCOPED_TRACE(testing::Message() << std::hex << entry);
        ASSERT_EQ(rom[entry], 0xC3);
        uint16_t target = word_at(entry + 1);
        // Targets must lie below the table and at or above 0x006E, the first byte after the
        // frame-rate byte at 0x0069 and the two font pointers at 0x006A and 0x006C.
        ASSERT_LT(target, TABLE_FIRST);
        ASSERT_GE(target, 0x006E);
    }
    EXPECT_EQ(TABLE_LAST + 3, 0x2000u);
}

// Every service is a routine of its own, and so is every helper that programs call at a
// fixed address: no entry leads to a plain RET or into padding.
TEST(StartupImage, EveryServiceAndFixedHelperIsARoutine) {
    std::set<uint16_t> targets;
    for (unsigned entry = TABLE_FIRST; entry <= TABLE_LAST; entry += 3) {
        const uint16_t target = word_at(entry + 1);
        EXPECT_NE(rom[target], 0xC9) << "entry " << std::hex << entry << " is a plain RET";
        EXPECT_NE(rom[target], 0xFF) << "entry " << std::hex << entry << " leads into padding";
        targets.insert(target);
    }
    // 53 distinct targets for 53 entries means no two entries share a routine.
    EXPECT_EQ(targets.size(), (TABLE_LAST - TABLE_FIRST) / 3 + 1) << "one routine per entry";
    for (unsigned helper : {0x0190u, 0x019Bu, 0x01A6u, 0x01B1u, 0x0295u, 0x080Bu, 0x0898u, 0x08C0u,
                            0x1105u}) {
        EXPECT_NE(rom[helper], 0xC9) << std::hex << helper;
        EXPECT_NE(rom[helper], 0xFF) << std::hex << helper;
    }
}

TEST(StartupImage, FontPointersFramesAOneContiguousOwnCharacterSet) {
    const unsigned glyph_a = word_at(0x006A);
    const unsigned glyph_0 = word_at(0x006C);
    EXPECT_EQ(glyph_a - glyph_0, ('A' - '0') * 8u);
    // 'A' is 0x41, which is 36 glyphs after 0x1D, so the font starts 36 * 8 = 288 bytes before
    // glyph A.
    const unsigned font = glyph_a - 36 * 8;
    EXPECT_EQ(font, glyph_0 - 128 - 3 * 8); // 96 glyphs from (0x006C) - 128 start at 0x20
    const unsigned end = font + FONT_GLYPHS * 8;
    ASSERT_GE(font, 0x006Eu);
    ASSERT_LE(end, 0x1D43u);

    auto glyph = [&](unsigned code) {
        // Glyph offsets count from code 0x1D, so the space (0x20) starts 3 * 8 = 24 bytes into the
        // font.
        const uint8_t *at = rom + font + (code - FONT_FIRST) * 8;
        return std::vector<uint8_t>(at, at + 8);
    };
    EXPECT_EQ(glyph(' '), std::vector<uint8_t>(8, 0));
    std::set<std::vector<uint8_t>> seen;
    for (unsigned code = FONT_FIRST; code < 0x80; code++) {
        if (code == ' ') continue;
        std::vector<uint8_t> g = glyph(code);
        EXPECT_NE(g, std::vector<uint8_t>(8, 0)) << "glyph " << std::hex << code << " is empty";
        EXPECT_TRUE(seen.insert(g).second) << "glyph " << std::hex << code << " repeats another";
        for (uint8_t row : g)
            EXPECT_EQ(row & 0x03, 0) << "glyph " << std::hex << code << " too wide for text mode";
    }
}

TEST(HolidayImage, HeaderStartsAtOnceInsideTheImage) {
    const uint8_t *image = tesquin_holiday_image;
    EXPECT_EQ(image[0], 0x55);
    EXPECT_EQ(image[1], 0xAA);
    // The start address is little-endian. It must be at least 0x8024, past the header's NMI jump
    // at 0x21 to 0x23, and below 0x8000 + 16896 = 0xC200, where the image ends.
    const unsigned start = image[0x0A] | image[0x0B] << 8;
    EXPECT_GE(start, 0x8024u);
    EXPECT_LT(start, 0x8000u + 16896u);
    EXPECT_EQ(image[0x21], 0xC3) << "NMI vector";
    const unsigned nmi = image[0x22] | image[0x23] << 8;
    EXPECT_GE(nmi, 0x8024u);
    EXPECT_LT(nmi, 0x8000u + 16896u);
}

} // namespace
