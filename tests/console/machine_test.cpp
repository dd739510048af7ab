// The machine: memory map, ports and controller reads, cartridge loads, the seasonal
// cartridge's dates, the frame's CPU time and the NMI edge.
#include "console_fixture.h"
#include "test_cartridge.h"

#include "console/roms/roms.h"

namespace {

using MachineTest = ConsoleTest;

bool slot_is_blank() {
    for (size_t i = 0; i < TESQUIN_CARTRIDGE_SIZE; i++)
        if (tesquin_cartridge[i] != 0xFF) return false;
    return true;
}

bool slot_holds_holiday_image() {
    return memcmp(tesquin_cartridge, tesquin_holiday_image, TESQUIN_HOLIDAY_SIZE) == 0 &&
           tesquin_cartridge[TESQUIN_HOLIDAY_SIZE] == 0xFF;
}

TEST_F(MachineTest, MemoryMapPortsAndControllers) {
    std::vector<uint8_t> cart(0x8000, 0x00);
    cart[0] = 0x55, cart[1] = 0xAA, cart[0x1000] = 0x3C, cart[0x7FFF] = 0xC9;
    ASSERT_EQ(tesquin_load(cart.data(), cart.size()), 0);
    struct Step {
        const char *name;
        char op; // 'w' memory write, 'r' memory read, 'o' port out, 'i' port in
        uint16_t where;
        uint8_t value;        // byte written or read
        uint32_t controllers; // controller word for a port read
    } steps[] = {
        {"RAM write", 'w', 0x6000, 0x5A, 0},
        {"RAM mirrored every 1 KB", 'r', 0x6400, 0x5A, 0},
        {"RAM mirrored at 0x7C00", 'r', 0x7C00, 0x5A, 0},
        {"last RAM byte", 'w', 0x7FFF, 0xA7, 0},
        {"last RAM byte through 0x63FF", 'r', 0x63FF, 0xA7, 0},
        {"ROM ignores writes", 'w', 0x0000, uint8_t(~tesquin_bios[0]), 0},
        {"ROM reads the image", 'r', 0x0000, tesquin_bios[0], 0},
        {"ROM last byte", 'r', 0x1FFF, tesquin_bios[0x1FFF], 0},
        {"gap ignores writes", 'w', 0x3000, 0x00, 0},
        {"gap reads 0xFF", 'r', 0x3000, 0xFF, 0},
        {"gap start", 'r', 0x2000, 0xFF, 0},
        {"gap 0x4000", 'r', 0x4000, 0xFF, 0},
        {"gap 0x4000 ignores writes", 'w', 0x4000, 0x11, 0},
        {"gap 0x5FFF ignores writes", 'w', 0x5FFF, 0x22, 0},
        {"RAM untouched by a write at 0x4000", 'r', 0x6000, 0x5A, 0},
        {"RAM untouched by a write at 0x5FFF", 'r', 0x63FF, 0xA7, 0},
        {"cartridge ignores writes", 'w', 0x9000, 0x77, 0},
        {"cartridge reads the image", 'r', 0x9000, 0x3C, 0},
        {"cartridge last byte", 'r', 0xFFFF, 0xC9, 0},
        {"joystick side", 'o', 0xC0, 0x00, 0},
        {"nothing pressed", 'i', 0xFC, 0x7F, 0},
        {"P1 up", 'i', 0xFC, 0x7E, uint32_t(TESQUIN_JOY_UP) << 8},
        {"P1 up and fire 1", 'i', 0xFC, 0x3E, uint32_t(TESQUIN_JOY_UP | TESQUIN_JOY_FIRE) << 8},
        {"P2 untouched by P1", 'i', 0xFE, 0x7F, uint32_t(TESQUIN_JOY_UP) << 8},
        {"P2 left", 'i', 0xFF, 0x77, uint32_t(TESQUIN_JOY_LEFT) << 24},
        {"bit 7 always reads 0", 'i', 0xFC, 0x00, 0xFFFFFFFFu},
        {"keypad side", 'o', 0x80, 0xFF, 0},
        {"P1 key 7 and fire 2", 'i', 0xFC, 0x35, 0x4A},
        {"P2 fire 2 on its keypad byte", 'i', 0xFE, 0x3F, uint32_t(TESQUIN_KEYPAD_FIRE) << 16},
        {"P2 joystick hidden on the keypad side", 'i', 0xFE, 0x7F, 0xFF000000u},
        {"16-bit port number", 'i', 0x12FC, 0x7B, 0x04},
        {"mode ports read 0xFF", 'i', 0x80, 0xFF, 0},
        {"joystick mode port reads 0xFF", 'i', 0xC0, 0xFF, 0},
        {"unmapped port", 'i', 0x00, 0xFF, 0},
        {"unmapped OUT ignored", 'o', 0x40, 0x12, 0},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        tesquin_controller_word = s.controllers;
        switch (s.op) {
        case 'w': tesquin_memory_write(s.where, s.value); break;
        case 'r': EXPECT_EQ(tesquin_memory_read(s.where), s.value); break;
        case 'o': tesquin_port_write(s.where, s.value); break;
        case 'i': EXPECT_EQ(tesquin_port_read(s.where), s.value); break;
        }
    }
    EXPECT_EQ(tesquin_ram[0x3FF], 0xA7);
    // An unmapped read leaves the video chip's first control byte held.
    tesquin_port_write(0xBF, 0x34);
    tesquin_port_read(0x00);
    tesquin_port_write(0xBF, 0x40);
    EXPECT_EQ(vdp_address, 0x0034);
}

TEST_F(MachineTest, CartridgeLoads) {
    std::vector<uint8_t> big(40000);
    for (size_t i = 0; i < big.size(); i++)
        big[i] = uint8_t(i * 7);
    big[0] = 0x55, big[1] = 0xAA;
    const std::vector<uint8_t> good = {0xAA, 0x55, 0x01, 0x02};
    const std::vector<uint8_t> one_byte = {0xAA};
    const std::vector<uint8_t> bad = {0xAA, 0xAA, 0x01};

    EXPECT_EQ(tesquin_load(big.data(), big.size()), 0);
    EXPECT_EQ(memcmp(tesquin_cartridge, big.data(), TESQUIN_CARTRIDGE_SIZE), 0);

    EXPECT_EQ(tesquin_load(good.data(), good.size()), 0);
    EXPECT_EQ(tesquin_cartridge[3], 0x02);
    EXPECT_EQ(tesquin_cartridge[4], 0xFF) << "a short image leaves 0xFF behind it";

    EXPECT_EQ(tesquin_load(one_byte.data(), one_byte.size()), -1)
        << "second header byte reads 0xFF";
    EXPECT_TRUE(slot_is_blank());

    ASSERT_EQ(tesquin_load(good.data(), good.size()), 0);
    EXPECT_EQ(tesquin_load(bad.data(), bad.size()), -1);
    EXPECT_TRUE(slot_is_blank()) << "a refused image empties the slot";

    EXPECT_EQ(tesquin_load(nullptr, 0), -1);
    EXPECT_TRUE(slot_is_blank());

    // An accepted load resets the machine.
    ASSERT_EQ(tesquin_load(good.data(), good.size()), 0);
    tesquin_ram[5] = 9;
    ASSERT_EQ(tesquin_load(good.data(), good.size()), 0);
    EXPECT_EQ(tesquin_ram[5], 0);
    EXPECT_EQ(z80_read_register(Z80_REG_PC), 0u);
}

TesquinDate test_date;
TesquinDate chosen_date() { return test_date; }

TEST_F(MachineTest, SeasonalCartridgeDates) {
    struct Case {
        int month, day;
        bool in_season;
    } cases[] = {{12, 20, false}, {12, 21, true},  {12, 24, true}, {12, 28, true},
                 {12, 29, false}, {11, 24, false}, {1, 21, false}};
    const std::vector<uint8_t> good = {0x55, 0xAA, 0x00};
    const std::vector<uint8_t> bad = {0x12, 0x34};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.day << "/" << c.month);
        test_date = {c.month, c.day};
        tesquin_date_source = chosen_date;
        tesquin_eject(); // power-on and Close
        EXPECT_EQ(slot_holds_holiday_image(), c.in_season);
        EXPECT_EQ(slot_is_blank(), !c.in_season);
        // A loaded cartridge is never replaced; a refused one leaves an empty slot.
        ASSERT_EQ(tesquin_load(good.data(), good.size()), 0);
        EXPECT_EQ(tesquin_cartridge[2], 0x00);
        EXPECT_EQ(tesquin_load(bad.data(), bad.size()), -1);
        EXPECT_EQ(slot_holds_holiday_image(), c.in_season);
    }
    EXPECT_EQ(tesquin_holiday_image[0], 0x55);
    EXPECT_EQ(tesquin_holiday_image[1], 0xAA);
}

// A cartridge of NOPs: 75 NOPs (300 cycles) fill each 298-cycle slice, since the overshoot is
// not carried, and 596 fill the 2,384 cycles after the drawn lines: 14,996 per frame.
TEST_F(MachineTest, FrameCpuTime) {
    std::vector<uint8_t> cart(TESQUIN_CARTRIDGE_SIZE, 0x00);
    cart[0] = 0x55, cart[1] = 0xAA;
    ASSERT_EQ(tesquin_load(cart.data(), cart.size()), 0);
    z80_write_register(Z80_REG_PC, 0x8002);
    std::vector<Pixel555> video(VDP_SCREEN_WIDTH * VDP_SCREEN_HEIGHT);
    EXPECT_EQ(tesquin_run_frame(video.data()), 2384);
    EXPECT_EQ(z80_read_register(Z80_REG_PC), 0x8002u + 14996u);
    // Without a frame buffer the CPU time is the same.
    tesquin_run_frame(nullptr);
    EXPECT_EQ(z80_read_register(Z80_REG_PC), 0x8002u + 2 * 14996u);
    EXPECT_EQ(vdp_status & VDP_STATUS_INTERRUPT, VDP_STATUS_INTERRUPT);
}

TEST_F(MachineTest, NmiOncePerFrameWithStatusReads) {
    struct Case {
        const char *name;
        bool read_status;
        bool with_video;
        int nmis; // over 10 frames
    } cases[] = {{"status read in the handler", true, true, 10},
                 {"the same without a frame buffer", true, false, 10},
                 {"no status read: the output stays high", false, true, 1}};
    std::vector<Pixel555> video(VDP_SCREEN_WIDTH * VDP_SCREEN_HEIGHT);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(start_test_cartridge(nmi_counting_cartridge(c.read_status)), 0);
        const uint32_t pulses = tesquin_nmi_count;
        for (int f = 0; f < 10; f++)
            tesquin_run_frame(c.with_video ? video.data() : nullptr);
        EXPECT_EQ(tesquin_nmi_count - pulses, uint32_t(c.nmis));
        EXPECT_EQ(tesquin_memory_read(TEST_NMI_COUNTER), c.nmis) << "handler runs";
    }
}

TEST_F(MachineTest, NmiAtOnceFromAnR1WriteWhileTheFrameFlagIsSet) {
    ASSERT_EQ(start_test_cartridge(nmi_counting_cartridge(true)), 0);
    vdp_status = VDP_STATUS_INTERRUPT;
    const uint32_t pulses = tesquin_nmi_count;
    vdp_reg(1, 0x60);
    EXPECT_EQ(tesquin_nmi_count - pulses, 1u);
    EXPECT_EQ(z80_read_register(Z80_REG_PC), 0x0066u) << "taken during the OUT itself";
    EXPECT_EQ(vdp_interrupt_output, 1);
    vdp_reg(1, 0x60); // still high: no new rise
    EXPECT_EQ(tesquin_nmi_count - pulses, 1u);
    // Disabling and enabling again is a new rise.
    vdp_reg(1, 0x40);
    EXPECT_EQ(vdp_interrupt_output, 0);
    vdp_reg(1, 0x60);
    EXPECT_EQ(tesquin_nmi_count - pulses, 2u);
}

} // namespace
