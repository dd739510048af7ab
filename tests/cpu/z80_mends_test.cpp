// Behaviour made sound where a literal reading would fail: an interrupt raised from a bus
// function during a repeating block step, a maskable interrupt accepted with no acknowledge
// callback, and flags built from an IFF2 holding a restored value other than 0 or 1. (Zero
// costs in replaced cycle tables and the exact charges of the collapsed loops are checked
// against stepping in z80_speedups_test.cpp.)
#include "tests/cpu/cpu_test_support.h"

#include <initializer_list>
#include <vector>

namespace {

int port_writes, nmi_on_write;

// The video chip raises its interrupt output from a port write; the console pulses the NMI.
void pulse_nmi_on_chosen_write(uint16_t, uint8_t) {
    if (++port_writes == nmi_on_write) {
        z80_set_line(Z80_LINE_NMI, Z80_LINE_RAISED);
        z80_set_line(Z80_LINE_NMI, Z80_LINE_CLEAR);
    }
}

class Z80Mends : public ::testing::Test {
  protected:
    void SetUp() override {
        cpu_fresh();
        port_writes = 0;
        nmi_on_write = 0;
        fake_bus.on_port_write = pulse_nmi_on_chosen_write;
        fake_bus_load(0x0066, {0xED, 0x45}); // the NMI handler: RETN
        z80_write_register(Z80_REG_PC, 0x8000);
        z80_write_register(Z80_REG_SP, 0xF000);
    }
    static unsigned pushed() { return fake_bus_word(z80_read_register(Z80_REG_SP)); }
};

struct BlockNmiCase {
    const char *name;
    uint8_t opcode; // after ED: OTIR or OTDR
    int nmi_on;     // which of the three port writes raises the NMI
    unsigned pushed;
};

TEST_F(Z80Mends, AnNmiRaisedDuringARepeatingOutputStepLandsBetweenSteps) {
    const BlockNmiCase cases[] = {
        {"OTIR, first of three", 0xB3, 1, 0x8000},
        {"OTIR, second of three", 0xB3, 2, 0x8000},
        {"OTIR, last step (no repeat)", 0xB3, 3, 0x8002},
        {"OTDR, first of three", 0xBB, 1, 0x8000},
        {"OTDR, last step (no repeat)", 0xBB, 3, 0x8002},
    };
    for (const BlockNmiCase &c : cases) {
        SetUp();
        fake_bus_load(0x8000, {0xED, c.opcode});
        fake_bus_load(0x8FFF, {0x10, 0x11, 0x22, 0x33});
        cpu_set_main(0, 0x03BF, 0, 0x9000);
        z80_write_register(Z80_REG_IFF1, 1);
        z80_write_register(Z80_REG_IFF2, 1);
        nmi_on_write = c.nmi_on;
        while (port_writes < c.nmi_on)
            z80_run(0);
        // The step that raised the NMI has finished; the response stands between steps.
        EXPECT_EQ(z80_read_register(Z80_REG_PC), 0x0066u) << c.name;
        EXPECT_EQ(z80_read_register(Z80_REG_SP), 0xEFFEu) << c.name;
        EXPECT_EQ(pushed(), c.pushed) << c.name;
        EXPECT_EQ(z80_read_register(Z80_REG_IFF1), 0u) << c.name;
        // RETN, then the transfer goes on to its end.
        for (int i = 0; i < 10 && z80_read_register(Z80_REG_PC) != 0x8002; ++i)
            z80_run(0);
        EXPECT_EQ(z80_read_register(Z80_REG_PC), 0x8002u) << c.name;
        EXPECT_EQ(z80_read_register(Z80_REG_SP), 0xF000u) << c.name;
        EXPECT_EQ(z80_read_register(Z80_REG_IFF1), 1u) << c.name;
        EXPECT_EQ(z80_read_register(Z80_REG_BC), 0x00BFu) << c.name;
        std::vector<unsigned> written;
        for (const FakePortAccess &a : fake_bus.ports)
            written.push_back(a.port << 8 | a.value);
        std::vector<unsigned> expected = c.opcode == 0xB3
                                             ? std::vector<unsigned>{0x02BF11, 0x01BF22, 0x00BF33}
                                             : std::vector<unsigned>{0x02BF11, 0x01BF10, 0x00BF00};
        EXPECT_EQ(written, expected) << c.name;
    }
}

struct OtherNmiCase {
    const char *name;
    std::initializer_list<uint8_t> bytes;
    unsigned pushed;  // the PC the instruction had reached: the address after it
    unsigned b_after; // B starts at 1
    int cycles;       // the instruction's own cost; the response adds 11
};

TEST_F(Z80Mends, AnNmiRaisedByOtherInstructionsPushesTheAddressAfterThem) {
    const OtherNmiCase cases[] = {
        {"OUT (n),A", {0xD3, 0xBF}, 0x8002, 1, 11},
        {"OUT (C),A", {0xED, 0x79}, 0x8002, 1, 12},
        {"OUTI", {0xED, 0xA3}, 0x8002, 0, 16},
        {"OUTD", {0xED, 0xAB}, 0x8002, 0, 16},
        {"DD OUT (n),A", {0xDD, 0xD3, 0xBF}, 0x8003, 1, 4},
        {"OTIR with B 1 (no repeat)", {0xED, 0xB3}, 0x8002, 0, 16},
    };
    for (const OtherNmiCase &c : cases) {
        SetUp();
        fake_bus_load(0x8000, c.bytes);
        cpu_set_main(0, 0x01BF, 0, 0x9000);
        nmi_on_write = 1;
        EXPECT_EQ(z80_run(0), c.cycles + 11) << c.name;
        EXPECT_EQ(z80_read_register(Z80_REG_PC), 0x0066u) << c.name;
        EXPECT_EQ(pushed(), c.pushed) << c.name;
        EXPECT_EQ(z80_read_register(Z80_REG_BC) >> 8, c.b_after) << c.name;
    }
}

int interrupts_without_callback(int mode, unsigned &pc, unsigned &sp) {
    cpu_fresh(); // the reset leaves no acknowledge callback
    fake_bus_load(0x12FF, {0x34, 0x56});
    z80_write_register(Z80_REG_PC, 0x8000);
    z80_write_register(Z80_REG_SP, 0xF000);
    z80_write_register(Z80_REG_I, 0x12);
    z80_write_register(Z80_REG_IM, mode);
    z80_write_register(Z80_REG_IFF1, 1);
    z80_write_register(Z80_REG_IFF2, 1);
    z80_write_register(Z80_REG_IRQ, 1); // as a restored game state does
    pc = z80_read_register(Z80_REG_PC);
    sp = z80_read_register(Z80_REG_SP);
    return z80_context.extra_cycles;
}

TEST_F(Z80Mends, AcceptingWithoutAnAcknowledgeCallbackUsesTheIdleBusVector) {
    const struct {
        int mode;
        unsigned pc;
        int owed;
    } cases[] = {{0, 0x0038, 13}, {1, 0x0038, 13}, {2, 0x5634, 17}};
    for (const auto &c : cases) {
        unsigned pc, sp;
        int owed = interrupts_without_callback(c.mode, pc, sp);
        EXPECT_EQ(pc, c.pc) << "mode " << c.mode;
        EXPECT_EQ(sp, 0xEFFEu) << "mode " << c.mode;
        EXPECT_EQ(fake_bus_word(0xEFFE), 0x8000u) << "mode " << c.mode;
        EXPECT_EQ(owed, c.owed) << "mode " << c.mode;
    }
}

TEST_F(Z80Mends, LdAIAndLdARSetParityForAnyNonZeroIff2) {
    const struct {
        uint8_t opcode;
        unsigned iff2, i, f_before;
    } cases[] = {{0x57, 2, 0x00, 0x01},    {0x57, 3, 0x80, 0x00}, {0x57, 0xFF, 0x28, 0xFE},
                 {0x57, 0x80, 0x01, 0x00}, {0x57, 0, 0x00, 0x01}, {0x5F, 2, 0, 0x00},
                 {0x5F, 0xFE, 0, 0x01}};
    for (const auto &c : cases) {
        SetUp();
        fake_bus_load(0x8000, {0xED, c.opcode});
        z80_write_register(Z80_REG_IFF2, c.iff2);
        z80_write_register(Z80_REG_I, c.i);
        z80_write_register(Z80_REG_AF, c.f_before);
        z80_run(0);
        unsigned af = z80_read_register(Z80_REG_AF), a = af >> 8;
        unsigned expect =
            (c.f_before & 0x01) | (a & 0xA8) | (a == 0 ? 0x40 : 0) | (c.iff2 ? 0x04 : 0);
        EXPECT_EQ(af & 0xFF, expect) << "ED " << std::hex << int(c.opcode) << " IFF2 " << c.iff2;
        if (c.opcode == 0x57) {
            EXPECT_EQ(a, c.i);
        }
    }
}

} // namespace
