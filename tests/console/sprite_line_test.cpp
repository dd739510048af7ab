// Sprites drawn line by line with the background, on a whole program: our cartridge moves a
// sprite while the screen is drawn and reads the status in the middle of the frame.
#include "console_fixture.h"
#include "tests/cartridges/test_cartridges.h"

namespace {

using SpriteLineTest = ConsoleTest;

constexpr Pixel555 WHITE = 0x739C;

// The leftmost white column of a line, or -1.
int white_from(const std::vector<Pixel555> &video, int line) {
    for (int x = 0; x < VDP_SCREEN_WIDTH; x++)
        if (video[size_t(line) * VDP_SCREEN_WIDTH + size_t(x)] == WHITE) return x;
    return -1;
}

// The cartridge moves sprite 0 (lines 85-116) between X 40 and 120 in line 100, and reads
// the status in lines 120 and 180 (see spritemove.asm).
TEST_F(SpriteLineTest, MovedInLineHundredAndStatusSeenMidFrame) {
    const std::vector<uint8_t> rom = read_file(OMBREL_CART_SPRITEMOVE);
    ASSERT_EQ(tesquin_load(rom.data(), rom.size()), 0);
    std::vector<Pixel555> video(VDP_SCREEN_WIDTH * VDP_SCREEN_HEIGHT);
    for (int f = 0; f < 120 && tesquin_memory_read(0x7000) != 0xA5; f++)
        tesquin_run_frame(video.data());
    ASSERT_EQ(tesquin_memory_read(0x7000), 0xA5) << "the cartridge set itself up";
    for (int f = 0; f < 3; f++)
        tesquin_run_frame(video.data());

    int shown_below = -1;
    for (int f = 0; f < 20; f++) {
        SCOPED_TRACE(testing::Message() << "frame " << f);
        const uint8_t frames = tesquin_memory_read(0x7010);
        tesquin_run_frame(video.data());
        ASSERT_EQ(uint8_t(tesquin_memory_read(0x7010) - frames), 1) << "one pass a frame";
        const int above = white_from(video, 85), below = white_from(video, 116);
        EXPECT_TRUE((above == 40 && below == 120) || (above == 120 && below == 40))
            << "old place " << above << ", new place " << below;
        EXPECT_EQ(below, tesquin_memory_read(0x7013)) << "the X the program wrote";
        if (shown_below >= 0) {
            EXPECT_EQ(above, shown_below) << "the top shows where the last frame left it";
        }
        shown_below = below;
        for (int line = 85; line <= 116; line++)
            EXPECT_EQ(white_from(video, line), line < 100 ? above : below) << "line " << line;
        EXPECT_EQ(white_from(video, 84), -1);
        EXPECT_EQ(white_from(video, 117), -1);
        // Line 120: the fifth sprite of lines 10-41; line 180: the collision of lines 140-171
        // since that read, and no fifth sprite.
        EXPECT_EQ(tesquin_memory_read(0x7011), VDP_STATUS_FIFTH_SPRITE | 7);
        EXPECT_EQ(tesquin_memory_read(0x7012), VDP_STATUS_COLLISION | 8);
    }
}

} // namespace
