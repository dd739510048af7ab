// The machine: memory map, ports and controller reads, cartridge loads, the seasonal
// cartridge's dates, the frame's CPU time and the NMI edge.
#include "console_fixture.h"
#include "test_cartridge.h"

#include "console/roms/roms.h"
#include "cpu/z80_internal.h"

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

// The CPU reads and writes most of the map through the pages the machine hands the core: every
// address, read and written the core's way, must give what the map says.
TEST_F(MachineTest, TheCoreSeesTheMemoryMapAtEveryAddress) {
    std::vector<uint8_t> cart(0x8000);
    for (size_t i = 0; i < cart.size(); i++)
        cart[i] = uint8_t(i * 13 + (i >> 8));
    cart[0] = 0x55, cart[1] = 0xAA;
    ASSERT_EQ(tesquin_load(cart.data(), cart.size()), 0);
    for (size_t i = 0; i < TESQUIN_RAM_SIZE; i++)
        tesquin_ram[i] = uint8_t(i * 7 + 1);
    for (unsigned address = 0; address < 0x10000; address++) {
        SCOPED_TRACE(testing::Message() << "address 0x" << std::hex << address);
        const uint16_t a = uint16_t(address);
        uint8_t expected;
        if (address < 0x2000) expected = tesquin_bios[address];
        else if (address < 0x6000) expected = 0xFF;
        else if (address < 0x8000) expected = tesquin_ram[address & 0x3FF];
        else expected = cart[address - 0x8000];
        ASSERT_EQ(z80_read8(a), expected);
        // A write lands in the RAM byte it mirrors and nowhere else.
        const std::vector<uint8_t> ram_before(tesquin_ram, tesquin_ram + TESQUIN_RAM_SIZE);
        const uint8_t value = uint8_t(~expected);
        z80_write8(a, value);
        std::vector<uint8_t> ram_expected = ram_before;
        if (address >= 0x6000 && address < 0x8000) ram_expected[address & 0x3FF] = value;
        ASSERT_TRUE(std::equal(ram_expected.begin(), ram_expected.end(), tesquin_ram));
        ASSERT_EQ(z80_read8(a), address >= 0x6000 && address < 0x8000 ? value : expected);
    }
    EXPECT_TRUE(std::equal(cart.begin(), cart.end(), tesquin_cartridge));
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

// The frame's sequence, probed with a cartridge of NOPs (4 cycles each, so 57 fill a line of
// 228 cycles exactly) starting at 0x8100, with one probe instruction placed after a chosen
// number of NOPs:
// - 'b': OUT (0xBF),A with A = 0x87 and the first control byte 0x04 already sent sets the
//   backdrop to dark blue; with the display blanked each line is drawn in the backdrop of its
//   moment, so the first dark blue line is the line whose 228 cycles ran the OUT (192: none).
// - 'n': no probe; the frame interrupt is on and its handler stores the interrupted address
//   and the status it reads, then halts: the NOPs before the interrupt give its cycle.
// - 't': no probe, no interrupt: the NOPs of the whole frame, and the cycles its last slice
//   (the vertical blank) ran.
TEST_F(MachineTest, FrameSequence) {
    constexpr uint16_t START = 0x8100;
    struct Case {
        const char *name;
        char probe;
        int nops;     // NOPs before the probe ('b')
        int expected; // 'b': first dark blue line; 'n': NOPs before the interrupt; 't': NOPs
    } cases[] = {
        {"a write in the first 228 cycles shows on line 0", 'b', 0, 0},
        {"line 0 ends after 228 cycles", 'b', 56, 0},
        {"cycle 228 belongs to line 1", 'b', 57, 1},
        {"line 100 runs cycles 22,800 to 23,027", 'b', 57 * 100 + 56, 100},
        {"line 191 is the last drawn", 'b', 57 * 191 + 56, 191},
        {"a write after 192 lines falls in the blank", 'b', 57 * 192, 192},
        {"flag and interrupt after 192 lines: 43,776 cycles", 'n', 0, 192 * 57},
        {"the frame: 262 lines of 228 cycles, 59,736", 't', 0, 262 * 57},
    };
    constexpr Pixel555 DARK_BLUE = 0x109C;
    std::vector<Pixel555> video(VDP_SCREEN_WIDTH * VDP_SCREEN_HEIGHT);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> cart(TESQUIN_CARTRIDGE_SIZE, 0x00);
        cart[0] = 0x55, cart[1] = 0xAA;
        cart[0x0A] = START & 0xFF, cart[0x0B] = START >> 8;
        const uint8_t nmi_vector[] = {0xC3, 0x30, 0x80}; // 8021: JP 0x8030
        const uint8_t handler[] = {
            0xDB, 0xBF,       // 8030: IN A,(0xBF)
            0x32, 0x00, 0x70, //       LD (0x7000),A
            0xE1,             //       POP HL
            0x22, 0x02, 0x70, //       LD (0x7002),HL
            0x76,             //       HALT
        };
        std::copy(std::begin(nmi_vector), std::end(nmi_vector), cart.begin() + 0x21);
        std::copy(std::begin(handler), std::end(handler), cart.begin() + 0x30);
        if (c.probe == 'b') {
            cart[START - 0x8000 + c.nops] = 0xD3; // OUT (0xBF),A
            cart[START - 0x8000 + c.nops + 1] = 0xBF;
        }
        ASSERT_EQ(start_test_cartridge(cart), 0);
        vdp_reg(1, c.probe == 'n' ? 0x20 : 0x00); // display blanked; frame interrupt for 'n'
        z80_write_register(Z80_REG_AF, 0x8700);
        tesquin_port_write(0xBF, 0x04);
        const int last_slice = tesquin_run_frame(video.data());
        switch (c.probe) {
        case 'b': {
            int first = VDP_SCREEN_HEIGHT;
            for (int line = VDP_SCREEN_HEIGHT - 1; line >= 0; line--)
                if (video[size_t(line) * VDP_SCREEN_WIDTH] == DARK_BLUE) first = line;
            EXPECT_EQ(first, c.expected);
            for (int line = first; line < VDP_SCREEN_HEIGHT; line++)
                ASSERT_EQ(video[size_t(line) * VDP_SCREEN_WIDTH + 255], DARK_BLUE) << line;
            EXPECT_EQ(vdp_registers[7], 0x04) << "the write ran within the frame";
            break;
        }
        case 'n':
            EXPECT_EQ(tesquin_memory_read(0x7002) | tesquin_memory_read(0x7003) << 8,
                      START + c.expected);
            EXPECT_EQ(tesquin_memory_read(0x7000) & VDP_STATUS_INTERRUPT, VDP_STATUS_INTERRUPT)
                << "the frame flag is set when the interrupt comes";
            break;
        case 't':
            EXPECT_EQ(z80_read_register(Z80_REG_PC), unsigned(START + c.expected));
            EXPECT_EQ(last_slice, TESQUIN_VBLANK_CYCLES);
            EXPECT_EQ(last_slice, 15960);
            // Without a frame buffer the CPU time is the same.
            tesquin_run_frame(nullptr);
            EXPECT_EQ(z80_read_register(Z80_REG_PC), unsigned(START + 2 * c.expected));
            EXPECT_EQ(vdp_status & VDP_STATUS_INTERRUPT, VDP_STATUS_INTERRUPT);
            break;
        }
    }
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
