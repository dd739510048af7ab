// The frame's vertical blank on whole programs: screen updates made by the frame interrupt's
// handler land before the first line is drawn, so rows are never shown half old, half new.
#include "console_fixture.h"
#include "tests/cartridges/test_cartridges.h"

namespace {

using FrameTest = ConsoleTest;

constexpr Pixel555 WHITE = 0x739C, DARK_BLUE = 0x109C;

// Our cartridge's handler rewrites row 0 with the other of a solid and an empty name, one
// name every 306 cycles (about 10,000 cycles for the row). Every frame then shows row 0 whole,
// and the next frame the other name.
TEST_F(FrameTest, RowRewrittenByTheInterruptHandlerIsWhole) {
    const std::vector<uint8_t> rom = read_file(OMBREL_CART_ROWWRITE);
    ASSERT_EQ(tesquin_load(rom.data(), rom.size()), 0);
    std::vector<Pixel555> video(VDP_SCREEN_WIDTH * VDP_SCREEN_HEIGHT);
    for (int f = 0; f < 120 && tesquin_memory_read(0x7000) != 0xA5; f++)
        tesquin_run_frame(video.data());
    ASSERT_EQ(tesquin_memory_read(0x7000), 0xA5) << "the cartridge set itself up";
    tesquin_run_frame(video.data());

    Pixel555 previous = 0;
    for (int f = 0; f < 30; f++) {
        SCOPED_TRACE(testing::Message() << "frame " << f);
        const uint8_t interrupts = tesquin_memory_read(0x7010);
        tesquin_run_frame(video.data());
        EXPECT_EQ(uint8_t(tesquin_memory_read(0x7010) - interrupts), 1);
        const Pixel555 row = video[0];
        EXPECT_TRUE(row == WHITE || row == DARK_BLUE);
        int torn = 0;
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < VDP_SCREEN_WIDTH; x++)
                torn += video[size_t(y) * VDP_SCREEN_WIDTH + size_t(x)] != row;
        EXPECT_EQ(torn, 0) << "pixels of row 0 from the other name";
        EXPECT_EQ(video[8 * VDP_SCREEN_WIDTH], DARK_BLUE) << "row 1 is never written";
        if (f > 0) {
            EXPECT_NE(row, previous) << "the handler's new row shows in the next frame";
        }
        previous = row;
    }
}

// The lines the machine drew, compared with the same lines drawn afresh from the video
// state a moment before the frame began: equal when nothing changed them while they were
// being drawn.
std::vector<Pixel555> redraw_lines(const std::vector<uint8_t> &vram, int lines) {
    std::vector<uint8_t> now(vdp_vram, vdp_vram + VDP_VRAM_SIZE);
    std::copy(vram.begin(), vram.end(), vdp_vram);
    std::vector<Pixel555> frame(VDP_SCREEN_WIDTH * VDP_SCREEN_HEIGHT);
    for (int line = 0; line < lines; line++)
        vdp_render(frame.data(), line);
    std::copy(now.begin(), now.end(), vdp_vram);
    return frame;
}

// The 240p test suite's lag test (Video tests, third item) counts hours, minutes, seconds and
// frames in large digits across the top five tile rows, updated by its frame interrupt. Each
// frame's digits are the ones the tables held when the frame began, and they advance every
// frame.
TEST_F(FrameTest, SuiteTimerShowsWholeDigits) {
    const std::vector<uint8_t> rom = read_file(testdata_path("cartridges/240p/suitecv.rom"));
    ASSERT_FALSE(rom.empty()) << "missing test material";
    ASSERT_EQ(tesquin_load(rom.data(), rom.size()), 0);
    std::vector<Pixel555> video(VDP_SCREEN_WIDTH * VDP_SCREEN_HEIGHT);
    std::vector<int16_t> sound(TESQUIN_SAMPLES_PER_FRAME);
    // Joystick side of controller 1: Down 0x0400, Fire 1 0x4000; each press held, then let go.
    const struct {
        int frames;
        uint32_t word;
    } script[] = {
        {300, 0},             // title and main menu
        {6, 0x0400}, {20, 0}, // Video tests
        {6, 0x4000}, {40, 0}, // into its menu
        {6, 0x0400}, {20, 0}, // second item
        {6, 0x0400}, {20, 0}, // third item: the lag test
        {6, 0x4000}, {60, 0}, // into it
    };
    for (const auto &step : script) {
        tesquin_controller_word = step.word;
        for (int f = 0; f < step.frames; f++)
            tesquin_frame(video.data(), sound.data());
    }
    constexpr int TIMER_LINES = 48; // tile rows 0-5
    std::vector<Pixel555> previous;
    for (int f = 0; f < 60; f++) {
        SCOPED_TRACE(testing::Message() << "frame " << f);
        const std::vector<uint8_t> before(vdp_vram, vdp_vram + VDP_VRAM_SIZE);
        tesquin_frame(video.data(), sound.data());
        const std::vector<Pixel555> expected = redraw_lines(before, TIMER_LINES);
        const std::vector<Pixel555> shown(video.begin(), video.begin() + TIMER_LINES * 256);
        EXPECT_TRUE(std::equal(shown.begin(), shown.end(), expected.begin()))
            << "digits drawn from two different moments";
        if (f > 0) {
            EXPECT_NE(shown, previous) << "the timer advances every frame";
        }
        previous = shown;
    }
}

} // namespace
