// Block instructions: one step per pass of the run loop, their counters and directions, the
// repeat and stop rules, and their flags.
#include "tests/cpu/cpu_test_support.h"

#include <initializer_list>
#include <vector>

namespace {

// Each test and each case resets through SetUp, so PC starts at 0x8000, where program() puts the
// instruction, and SP starts at 0xF000.
class Z80Block : public ::testing::Test {
  protected:
    void SetUp() override {
        cpu_fresh();
        z80_write_register(Z80_REG_PC, 0x8000);
        z80_write_register(Z80_REG_SP, 0xF000);
    }
    static void program(std::initializer_list<uint8_t> bytes) { fake_bus_load(0x8000, bytes); }
};

// One z80_run(0) performs exactly one LDIR step. With BC 3, the first two steps cost 21 each and
// leave PC on the ED byte so the instruction repeats; the third costs 16 and moves PC past the
// instruction.
TEST_F(Z80Block, LdirCopiesOneByteAndReturnsToTheRunLoopPerStep) {
    program({0xED, 0xB0});
    fake_bus_load(0x9000, {0x11, 0x22, 0x33});
    // The arguments are AF, BC, DE and HL, so this copies 3 bytes from 0x9000 to 0xA000.
    cpu_set_main(0, 3, 0xA000, 0x9000);
    const struct {
        int cycles;
        unsigned pc, bc;
        uint8_t last_copied;
    } steps[] = {{21, 0x8000, 2, 0x11}, {21, 0x8000, 1, 0x22}, {16, 0x8002, 0, 0x33}};
    for (int i = 0; i < 3; ++i) {
        // Every step, repeating or final, advances R by 2; masking to 7 bits keeps the difference
        // right when R wraps.
        unsigned r = cpu_r();
        EXPECT_EQ(z80_run(0), steps[i].cycles) << i;
        EXPECT_EQ(z80_read_register(Z80_REG_PC), steps[i].pc) << i;
        EXPECT_EQ(z80_read_register(Z80_REG_PREV_PC), 0x8000u) << i;
        EXPECT_EQ(z80_read_register(Z80_REG_BC), steps[i].bc) << i;
        EXPECT_EQ((cpu_r() - r) & 0x7F, 2u) << i;
        EXPECT_EQ(fake_bus.memory[0xA000 + i], steps[i].last_copied) << i;
        // The next destination byte must still be zero, so a step never copies ahead of the
        // counter.
        EXPECT_EQ(fake_bus.memory[0xA000 + i + 1], 0) << "copied ahead at step " << i;
    }
    EXPECT_EQ(z80_read_register(Z80_REG_HL), 0x9003u);
    EXPECT_EQ(z80_read_register(Z80_REG_DE), 0xA003u);
}

// A budget keeps stepping while the total is below it. After two steps the total is 42, still
// under 50, so a third step runs and the call returns 63 with the repeat still pending.
TEST_F(Z80Block, ABudgetStopsARepeatBetweenSteps) {
    program({0xED, 0xB8}); // LDDR
    fake_bus_load(0x9000, {1, 2, 3, 4, 5, 6, 7, 8});
    cpu_set_main(0, 8, 0xA007, 0x9007);
    EXPECT_EQ(z80_run(50), 63); // three steps of 21
    // By now bytes 8, 7 and 6 have reached 0xA007 down to 0xA005, and BC has fallen from 8 to 5.
    EXPECT_EQ(z80_read_register(Z80_REG_BC), 5u);
    EXPECT_EQ(z80_read_register(Z80_REG_PC), 0x8000u);
    EXPECT_EQ(fake_bus.memory[0xA005], 6);
    EXPECT_EQ(fake_bus.memory[0xA004], 0);
    // The five remaining steps cost 4 * 21 + 16 = 100, well inside this budget, so the copy ends
    // at 0xA000 with HL one below the source block.
    z80_run(1000);
    EXPECT_EQ(fake_bus.memory[0xA000], 1);
    EXPECT_EQ(z80_read_register(Z80_REG_HL), 0x8FFFu);
}

// The first step takes BC from 0 to 0xFFFF, so 65536 copies run: 65535 repeating steps of 21
// cycles and a final step of 16.
TEST_F(Z80Block, LdirWithBcZeroCopiesTheWholeAddressSpace) {
    program({0xED, 0xB0});
    // HL equals DE, so each write stores the byte just read, and the program at 0x8000 survives
    // being copied over itself.
    cpu_set_main(0, 0, 0x0000, 0x0000);
    // After 65535 steps the total is 16 below the budget, so the final step runs and the charge
    // equals the budget exactly.
    EXPECT_EQ(z80_run(65535 * 21 + 16), 65535 * 21 + 16);
    EXPECT_EQ(z80_read_register(Z80_REG_BC), 0u);
    EXPECT_EQ(z80_read_register(Z80_REG_PC), 0x8002u);
    EXPECT_EQ(z80_read_register(Z80_REG_HL), 0u);
    EXPECT_EQ(fake_bus.memory_writes, 65536u);
}

TEST_F(Z80Block, CpirStopsAtTheFirstMatchOrWhenBcRunsOut) {
    const struct {
        const char *name;
        unsigned bc;
        int cycles;
        unsigned hl, bc_after;
        bool zero, parity;
    } cases[] = {
        {"match with BC left", 10, 21 + 21 + 16, 0x9003, 7, true, true},
        {"match on the last byte", 3, 21 + 21 + 16, 0x9003, 0, true, false},
        {"no match", 2, 21 + 16, 0x9002, 0, false, false},
    };
    for (const auto &c : cases) {
        SetUp();
        program({0xED, 0xB1});
        fake_bus_load(0x9000, {0x01, 0x02, 0x42, 0x42});
        // Here A = 0x42 and F = 0x01. The first 0x42 sits at 0x9002, so a match costs 21 + 21 + 16
        // and leaves HL at 0x9003. In these cases P/V stays set only where BC is still nonzero
        // after the search.
        cpu_set_main(0x4201, c.bc, 0, 0x9000); // carry set: CPIR keeps it
        int cycles = 0;
        // Steps until PC leaves the instruction; the limit of ten guards against a repeat that
        // never ends.
        for (int i = 0; i < 10 && z80_read_register(Z80_REG_PC) == 0x8000; ++i)
            cycles += z80_run(0);
        EXPECT_EQ(cycles, c.cycles) << c.name;
        EXPECT_EQ(z80_read_register(Z80_REG_HL), c.hl) << c.name;
        EXPECT_EQ(z80_read_register(Z80_REG_BC), c.bc_after) << c.name;
        unsigned f = z80_read_register(Z80_REG_AF) & 0xFF;
        EXPECT_EQ((f & 0x40) != 0, c.zero) << c.name;
        EXPECT_EQ((f & 0x04) != 0, c.parity) << c.name;
        EXPECT_EQ(f & 0x03, 0x03u) << c.name; // N set, C kept
    }
}

TEST_F(Z80Block, InirAndOtirMoveOneBytePerStep) {
    // INIR with B = 0 transfers 256 bytes; each step reads port BC before B drops.
    program({0xED, 0xB2});
    // B is 0 and C is 0x42. The port's high byte runs 0, 0xFF, ..., 1, and HL advances by 256 to
    // 0x9100.
    cpu_set_main(0, 0x0042, 0, 0x9000);
    int steps = 0;
    do {
        z80_run(0);
        ++steps;
    } while (z80_read_register(Z80_REG_PC) == 0x8000 && steps < 300);
    EXPECT_EQ(steps, 256);
    ASSERT_EQ(fake_bus.ports.size(), 256u);
    EXPECT_EQ(fake_bus.ports[0].port, 0x0042);
    EXPECT_EQ(fake_bus.ports[1].port, 0xFF42);
    EXPECT_EQ(fake_bus.ports[255].port, 0x0142);
    EXPECT_EQ(z80_read_register(Z80_REG_HL), 0x9100u);

    // OTIR writes the bytes in order, each with the already decremented B on the port.
    SetUp();
    program({0xED, 0xB3});
    fake_bus_load(0x9000, {0xA1, 0xB2, 0xC3});
    // B is 3 and C is 0xBF; B reaching 0 makes the third step the 16-cycle last one.
    cpu_set_main(0, 0x03BF, 0, 0x9000);
    EXPECT_EQ(z80_run(0) + z80_run(0) + z80_run(0), 21 + 21 + 16);
    ASSERT_EQ(fake_bus.ports.size(), 3u);
    const FakePortAccess expect[] = {
        {0x02BF, 0xA1, true}, {0x01BF, 0xB2, true}, {0x00BF, 0xC3, true}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(fake_bus.ports[i].port, expect[i].port) << i;
        EXPECT_EQ(fake_bus.ports[i].value, expect[i].value) << i;
        EXPECT_TRUE(fake_bus.ports[i].write) << i;
    }
    EXPECT_EQ(z80_read_register(Z80_REG_PC), 0x8002u);
}

// Holds one step's starting AF, BC and HL, the byte at 0x9000, the byte read from the port, and
// the expected F and BC afterwards.
struct BlockFlagCase {
    const char *name;
    std::initializer_list<uint8_t> bytes;
    unsigned af, bc, hl;
    uint8_t memory_byte, port_byte;
    unsigned f, bc_after;
};

// In the first LDI case A is 0 and the copied byte is 0x0A. That byte gives 0x08 from bit 3 and
// 0x20 from bit 1, and P/V adds 0x04 because BC becomes 1, for 0x2C. In the second case F starts
// at 0xFF and BC reaches 0: S, Z and C (0xC1) stay, the byte adds 0x28 again, and H, N and P/V
// clear, giving 0xE9.
TEST_F(Z80Block, FlagsOfSingleSteps) {
    const BlockFlagCase cases[] = {
        {"LDI, BC 2", {0xED, 0xA0}, 0x0000, 2, 0x9000, 0x0A, 0, 0x2C, 1},
        {"LDI, BC 1, F FF", {0xED, 0xA0}, 0x00FF, 1, 0x9000, 0x0A, 0, 0xE9, 0},
        {"CPI, no match", {0xED, 0xA1}, 0x1001, 2, 0x9000, 0x01, 0, 0x3F, 1},
        {"CPI, match", {0xED, 0xA1}, 0x1000, 2, 0x9000, 0x10, 0, 0x46, 1},
        {"INI to B 0", {0xED, 0xA2}, 0x0000, 0x0110, 0x9000, 0, 0xF0, 0x53, 0x0010},
        {"IND to B 0", {0xED, 0xAA}, 0x0000, 0x0110, 0x9000, 0, 0xF0, 0x42, 0x0010},
        {"INI with C FF", {0xED, 0xA2}, 0x0000, 0x06FF, 0x9000, 0, 0x01, 0x04, 0x05FF},
    };
    for (const BlockFlagCase &c : cases) {
        SetUp();
        program(c.bytes);
        fake_bus.memory[0x9000] = c.memory_byte;
        fake_bus.port_input = c.port_byte;
        cpu_set_main(c.af, c.bc, 0xA000, c.hl);
        z80_run(0);
        EXPECT_EQ(z80_read_register(Z80_REG_AF) & 0xFF, c.f) << c.name;
        EXPECT_EQ(z80_read_register(Z80_REG_BC), c.bc_after) << c.name;
    }
}

TEST_F(Z80Block, ARepeatingStepFlagsAsTheSingleStep) {
    // LDIR, CPIR, INIR, OTIR and their decrementing twins set exactly the flags of LDI, CPI,
    // INI, OUTI (and LDD, CPD, IND, OUTD) on the same state, whether or not they repeat.
    uint32_t seed = 99;
    // A fixed-seed linear congruential generator, so every run replays the same states; next()
    // yields the state's upper 16 bits, cut down to each target's width.
    auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (uint8_t single : {0xA0, 0xA1, 0xA2, 0xA3, 0xA8, 0xA9, 0xAA, 0xAB})
        for (int i = 0; i < 200; ++i) {
            unsigned af = next() & 0xFFFF, bc = next() & 0xFFFF, hl = next() & 0xFFFF;
            uint8_t byte = next(), port = next();
            // Forcing B to 1 or 2 makes sure both the stopping path and the repeating path get
            // compared.
            if (i < 4) bc = (bc & 0xFF) | (i < 2 ? 0x0100 : 0x0200); // last and next-to-last
            unsigned f[2];
            for (int repeat = 0; repeat < 2; ++repeat) {
                SetUp();
                // Setting bit 4 turns each single opcode into its repeating twin, for example ED
                // A0 into ED B0.
                program({0xED, static_cast<uint8_t>(single | (repeat ? 0x10 : 0))});
                fake_bus.memory[hl] = byte;
                fake_bus.port_input = port;
                cpu_set_main(af, bc, 0x4000, hl);
                z80_run(0);
                f[repeat] = z80_read_register(Z80_REG_AF) & 0xFF;
            }
            ASSERT_EQ(f[1], f[0]) << "ED " << std::hex << int(single | 0x10) << " AF=" << af
                                  << " BC=" << bc << " HL=" << hl;
        }
}

TEST_F(Z80Block, InputStepFlagsFollowTheParityTables) {
    // The P/V rule of the block input and output steps: the B table, the table of C and the
    // byte's low bits, and bit 2 of the byte and of C, all XORed.
    static const uint8_t by_c_inc[16] = {0, 0, 1, 0, 0, 1, 0, 1, 1, 0, 1, 1, 0, 1, 1, 0};
    static const uint8_t by_c_dec[16] = {0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 1};
    static const char *const by_b[16] = {
        "0011010011001011", "0100101100110100", "1100101100110100", "1011010011001011",
        "0100101100110100", "1011010011001011", "0011010011001011", "0100101100110100",
        "1100101100110100", "1011010011001011", "0011010011001011", "0100101100110100",
        "1011010011001011", "0100101100110100", "1100101100110100", "1011010011001011"};
    // C steps by three, which still reaches all four values of its low two bits.
    for (int dec = 0; dec < 2; ++dec)
        for (unsigned b = 0; b < 256; ++b)
            for (unsigned c = 0; c < 256; c += 3)
                for (unsigned v : {0x00u, 0x01u, 0x02u, 0x03u, 0x04u, 0x07u, 0x80u, 0xFEu}) {
                    program({0xED, static_cast<uint8_t>(dec ? 0xAA : 0xA2)});
                    fake_bus.port_input = v;
                    // F starts at 0xFF, so any flag bit the step fails to write shows up as a
                    // mismatch.
                    cpu_set_main(0x00FF, b << 8 | c, 0, 0x9000);
                    z80_write_register(Z80_REG_PC, 0x8000);
                    z80_run(0);
                    unsigned nb = (b - 1) & 0xFF;
                    // For INI with C 0xFE and v 0x02, k = 0xFF + 2 = 0x101, which sets H and C
                    // (0x11).
                    unsigned k = ((dec ? c - 1 : c + 1) & 0xFF) + v;
                    unsigned parity = (by_b[nb >> 4][nb & 15] - '0') ^
                                      (dec ? by_c_dec : by_c_inc)[(c & 3) * 4 + (v & 3)] ^
                                      ((v ^ c) >> 2 & 1);
                    // S, bit 5 and bit 3 come from the new B, Z is set when B reaches 0, and N
                    // comes from bit 7 of the byte.
                    unsigned f = (nb & 0xA8) | (nb == 0 ? 0x40 : 0) | (v & 0x80 ? 0x02 : 0) |
                                 (k > 0xFF ? 0x11 : 0) | (parity ? 0x04 : 0);
                    ASSERT_EQ(z80_read_register(Z80_REG_AF) & 0xFF, f)
                        << (dec ? "IND" : "INI") << " B=" << b << " C=" << c << " v=" << v;
                }
}

// L varies to show that the low address byte has no effect on the output step's flags.
TEST_F(Z80Block, OutputStepsFlagAsTheInputStepsWhateverLHolds) {
    // OUTI and OUTD give the flags INI and IND give for the same byte, B and C.
    for (int dec = 0; dec < 2; ++dec)
        for (unsigned b : {0x01u, 0x02u, 0x80u, 0x11u})
            for (unsigned c : {0x00u, 0x7Fu, 0xFEu, 0xFFu})
                for (unsigned v : {0x00u, 0x01u, 0x7Fu, 0x80u, 0xF3u})
                    for (unsigned l : {0x00u, 0x55u, 0xFFu}) {
                        SetUp();
                        program({0xED, static_cast<uint8_t>(dec ? 0xAA : 0xA2)});
                        fake_bus.port_input = v;
                        cpu_set_main(0, b << 8 | c, 0, 0x9000 | l);
                        z80_run(0);
                        unsigned in_f = z80_read_register(Z80_REG_AF) & 0xFF;
                        SetUp();
                        program({0xED, static_cast<uint8_t>(dec ? 0xAB : 0xA3)});
                        fake_bus.memory[0x9000 | l] = v;
                        cpu_set_main(0, b << 8 | c, 0, 0x9000 | l);
                        z80_run(0);
                        ASSERT_EQ(z80_read_register(Z80_REG_AF) & 0xFF, in_f)
                            << (dec ? "OUTD" : "OUTI") << " B=" << b << " C=" << c << " v=" << v
                            << " L=" << l;
                        // The output step's port holds the decremented B in the high byte above C.
                        ASSERT_EQ(fake_bus.ports.back().port, ((b - 1) & 0xFF) << 8 | c);
                    }
}

} // namespace
