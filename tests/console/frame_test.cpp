// The frame's vertical blank on whole programs: screen updates made by the frame interrupt's
// handler land before the first line is drawn, so rows are never shown half old, half new.
#include "console_fixture.h"
#include "test_cartridge.h"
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

// A timed loop of 31 cycles (INC HL; LD A,(nn); JR back) counts in HL with the frame
// interrupt on; its handler stores the count and the interrupted address, and reads the
// status. From the count and the address of the next instruction, the CPU time is known to
// the instruction at every frame's end and at every interrupt. Over 1,000 frames the CPU gets
// exactly 59,736 cycles a frame (short by at most the carry of one instruction at any moment),
// and the interrupt comes at the same cycle of every frame within one instruction.
TEST_F(FrameTest, CpuKeepsTheFramesTimeAndTheInterruptItsCycle) {
    constexpr uint16_t LOOP = 0x8040;
    std::vector<uint8_t> cart(0x100, 0x00);
    cart[0] = 0x55, cart[1] = 0xAA;
    cart[0x0A] = 0x30, cart[0x0B] = 0x80; // start 0x8030
    const uint8_t handler[] = {
        0x22, 0x00, 0x70, // 8021: LD (0x7000),HL   the count
        0xE3,             //       EX (SP),HL
        0x22, 0x02, 0x70, //       LD (0x7002),HL   the interrupted address
        0xE3,             //       EX (SP),HL
        0xDB, 0xBF,       //       IN A,(0xBF)      the next frame interrupts again
        0xED, 0x45,       //       RETN
    };
    const uint8_t start[] = {
        0x21, 0x00, 0x00, // 8030: LD HL,0
        0x3E, 0xE0,       //       LD A,0xE0        display and frame interrupt on
        0xD3, 0xBF,       //       OUT (0xBF),A
        0x3E, 0x81,       //       LD A,0x81
        0xD3, 0xBF,       //       OUT (0xBF),A
    };
    const uint8_t loop[] = {
        0x23,             // 8040: INC HL
        0x3A, 0x10, 0x70, //       LD A,(0x7010)
        0x18, 0xFA,       //       JR 0x8040
    };
    std::copy(std::begin(handler), std::end(handler), cart.begin() + 0x21);
    std::copy(std::begin(start), std::end(start), cart.begin() + 0x30);
    cart[0x3B] = 0xC3, cart[0x3C] = LOOP & 0xFF, cart[0x3D] = LOOP >> 8; // JP LOOP
    std::copy(std::begin(loop), std::end(loop), cart.begin() + (LOOP - 0x8000));

    const uint8_t *main = z80_cycle_tables[Z80_CYCLES_MAIN];
    const int inc = main[0x23], load = main[0x3A], iteration = inc + load + main[0x18];
    ASSERT_EQ(iteration, 31);
    // The response (11), the start-up ROM's JP to the cartridge's vector, and the handler.
    const int handler_cycles = 11 + main[0xC3] + 2 * main[0x22] + 2 * main[0xE3] + main[0xDB] +
                               z80_cycle_tables[Z80_CYCLES_ED][0x45];

    // CPU time since the loop began, at the instruction boundary before address pc, with HL
    // counting the iterations begun and `handlers` interrupts served.
    auto cpu_time = [&](int64_t count, unsigned pc, int64_t handlers) -> int64_t {
        int64_t into = 0; // cycles of the count-th iteration not yet run at pc
        if (pc == LOOP + 1)
            into = load + main[0x18];
        else if (pc == LOOP + 4)
            into = main[0x18];
        else
            EXPECT_EQ(pc, LOOP) << "the CPU is in the loop";
        return count * iteration - into + handlers * handler_cycles;
    };

    ASSERT_EQ(start_test_cartridge(cart), 0);
    tesquin_run_frame(nullptr); // the loop starts; the first interrupt
    tesquin_run_frame(nullptr);
    int64_t count = z80_read_register(Z80_REG_HL); // unwrapped across HL's overflows
    int64_t nmi_count = count - 1'000'000;
    int64_t handlers = 0;
    int64_t first_end = 0, first_nmi = 0;
    int64_t end_low = INT64_MAX, end_high = INT64_MIN, nmi_low = INT64_MAX, nmi_high = INT64_MIN;
    for (int f = 0; f <= 1000; f++) {
        const uint32_t pulses = tesquin_nmi_count;
        tesquin_run_frame(nullptr);
        ASSERT_EQ(tesquin_nmi_count - pulses, 1u) << "frame " << f;
        handlers++;
        count += uint16_t(z80_read_register(Z80_REG_HL) - uint16_t(count));
        const uint16_t at_nmi =
            uint16_t(tesquin_memory_read(0x7000) | tesquin_memory_read(0x7001) << 8);
        const unsigned nmi_pc = tesquin_memory_read(0x7002) | tesquin_memory_read(0x7003) << 8;
        // The interrupt came in this frame, less than a frame's iterations before its end.
        const int64_t nmi_at = count - uint16_t(uint16_t(count) - at_nmi);
        ASSERT_GT(nmi_at, nmi_count) << "frame " << f;
        nmi_count = nmi_at;
        // The CPU time at this frame's end and at its interrupt (the handlers before it).
        const int64_t end = cpu_time(count, z80_read_register(Z80_REG_PC), handlers);
        const int64_t nmi = cpu_time(nmi_at, nmi_pc, handlers - 1);
        if (f == 0) first_end = end, first_nmi = nmi;
        // Their distance from where a frame of exactly 59,736 cycles puts them.
        const int64_t end_off = end - first_end - int64_t(f) * TESQUIN_CYCLES_PER_FRAME;
        const int64_t nmi_off = nmi - first_nmi - int64_t(f) * TESQUIN_CYCLES_PER_FRAME;
        end_low = std::min(end_low, end_off), end_high = std::max(end_high, end_off);
        nmi_low = std::min(nmi_low, nmi_off), nmi_high = std::max(nmi_high, nmi_off);
    }
    // Every boundary lies within one instruction (13 cycles at most here) of its place.
    EXPECT_LT(end_high - end_low, 13) << "frame ends drift: " << end_low << " to " << end_high;
    EXPECT_LT(nmi_high - nmi_low, 13) << "interrupts drift: " << nmi_low << " to " << nmi_high;
}

} // namespace
