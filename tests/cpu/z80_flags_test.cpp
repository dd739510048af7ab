// Flags of the arithmetic, logic, rotate, BIT and decimal-adjust instructions, checked
// exhaustively against references computed bit by bit from the Z80's documented behaviour,
// plus the worked examples of the core's flag rules.
#include "tests/cpu/cpu_test_support.h"

#include <initializer_list>

namespace {

// Masks for the bits of F; F5 and F3 are bits 5 and 3, which the core copies from a result, an
// operand or an address depending on the instruction.
constexpr uint8_t S = 0x80, Z = 0x40, F5 = 0x20, H = 0x10, F3 = 0x08, PV = 0x04, N = 0x02, C = 0x01;

// Counts the set bits among the low eight only and returns PV when the count is even. For example,
// 0x03 gives PV and 0x01 gives 0.
uint8_t parity(unsigned v) {
    unsigned bits = 0;
    for (int i = 0; i < 8; ++i)
        bits += v >> i & 1;
    return bits % 2 == 0 ? PV : 0;
}
// Copies S, F5 and F3 straight from the value and adds Z when it is zero, so 0xA8 gives 0xA8 and
// 0x00 gives 0x40.
uint8_t sz53(uint8_t v) { return (v & (S | F5 | F3)) | (v == 0 ? Z : 0); }

// Runs one instruction at address 0 with the given AF (and BC, DE, HL); returns AF after.
unsigned exec(std::initializer_list<uint8_t> bytes, unsigned af, unsigned bc = 0, unsigned de = 0,
              unsigned hl = 0x4000) {
    fake_bus_load(0, bytes);
    // HL defaults to 0x4000, so the (HL) forms of the tests and the RRD and RLD examples all
    // address that byte.
    cpu_set_main(af, bc, de, hl);
    z80_write_register(Z80_REG_PC, 0);
    z80_run(0);
    return z80_read_register(Z80_REG_AF);
}

class Z80Flags : public ::testing::Test {
  protected:
    // Every test starts from a freshly reset core, so registers, memory and tables left by an
    // earlier test never leak in.
    void SetUp() override { cpu_fresh(); }
};

// ---- 8-bit arithmetic and logic, every accumulator, operand and carry ----

struct AluReference {
    // The A expected after the instruction; for CP this is the unchanged accumulator.
    uint8_t result;
    // The F expected after the instruction, all eight bits.
    uint8_t flags;
};

// op indexes the opcode table of the test in order: ADD, ADC, SUB, SBC, AND, XOR, OR, CP.
AluReference ref_alu(int op, uint8_t a, uint8_t s, int carry) {
    int c = (op == 1 || op == 3) ? carry : 0; // ADC, SBC use the carry
    // SUB, SBC and CP subtract; CP is computed as a subtraction and only the result it returns
    // differs.
    bool sub = op == 2 || op == 3 || op == 7;
    // The result is worked in int so a borrow shows as a negative value and a carry as one above
    // 0xFF. For example, 0x10 - 0x28 gives -0x18.
    int full = sub ? a - s - c : a + s + c;
    uint8_t r = full & 0xFF;
    // The three logic operations return here with only S, Z, F5, F3, parity and (for AND) H, so N
    // and C end clear.
    switch (op) {
    case 4: r = a & s; return {r, static_cast<uint8_t>(sz53(r) | parity(r) | H)};
    case 5: r = a ^ s; return {r, static_cast<uint8_t>(sz53(r) | parity(r))};
    case 6: r = a | s; return {r, static_cast<uint8_t>(sz53(r) | parity(r))};
    }
    // Nibble arithmetic: a value below 0 is a borrow out of bit 3 and one above 0xF is a carry.
    // For example, 0x0F + 0x01 gives 0x10, so H is set.
    int half = sub ? (a & 0xF) - (s & 0xF) - c : (a & 0xF) + (s & 0xF) + c;
    // Addition overflows when both operands share a sign the result lacks; subtraction overflows
    // when the operands differ in sign and the result differs from a. For example, 0x7F + 0x01:
    // ~(0x7E) & 0xFF & 0x80 is nonzero.
    bool overflow = sub ? ((a ^ s) & (a ^ r) & 0x80) : (~(a ^ s) & (a ^ r) & 0x80);
    uint8_t f = (r & S) | (r == 0 ? Z : 0) | (half < 0 || half > 0xF ? H : 0) |
                (overflow ? PV : 0) | (sub ? N : 0) | (full < 0 || full > 0xFF ? C : 0);
    // Traced for CP 0x28 on A=0x10: full is -0x18 and r is 0xE8, giving S, H, N and C (0x93). 0x28
    // then adds F5 and F3, for 0xBB with A kept at 0x10.
    if (op == 7) return {a, static_cast<uint8_t>(f | (s & (F5 | F3)))}; // CP: 5, 3 of s
    return {r, static_cast<uint8_t>(f | (r & (F5 | F3)))};
}

// This test makes 8 × 2 × 256 × 256 executions, one for each operation, carry in, accumulator and
// operand.
TEST_F(Z80Flags, EightBitArithmeticAndLogicMatchTheReferenceForEveryOperand) {
    // ADD, ADC, SUB, SBC, AND, XOR, OR, CP with an immediate operand; the register form of each
    // family is spot-checked on B below, since it reaches the same rule.
    static const uint8_t opcodes[8] = {0xC6, 0xCE, 0xD6, 0xDE, 0xE6, 0xEE, 0xF6, 0xFE};
    // Every mismatch is counted, but only the first eight are reported, so a broken rule does not
    // flood the output.
    int failures = 0;
    for (int op = 0; op < 8; ++op)
        for (int carry = 0; carry < 2; ++carry)
            for (int a = 0; a < 256; ++a)
                for (int s = 0; s < 256; ++s) {
                    // Every flag bit but C starts set, so a rule that keeps an old bit shows.
                    unsigned af =
                        exec({opcodes[op], static_cast<uint8_t>(s)}, a << 8 | 0xFE | carry);
                    // The incoming F is 0xFE with C equal to carry, so ADD and SUB must ignore C
                    // while ADC and SBC use it.
                    AluReference ref = ref_alu(op, a, s, carry);
                    if (af != (unsigned(ref.result) << 8 | ref.flags) && failures++ < 8)
                        ADD_FAILURE() << "opcode " << std::hex << int(opcodes[op]) << " A=" << a
                                      << " s=" << s << " carry=" << carry << ": AF=" << af
                                      << " expected " << (ref.result << 8 | ref.flags);
                }
    EXPECT_EQ(failures, 0);
    // The register forms: ADD A,B ... CP B.
    for (int op = 0; op < 8; ++op) {
        // For example, ADD gives 0x7F + 0x81 = 0x100. That yields A = 0 with Z, H and C (0x51);
        // ADD ignores the carry that comes in with F = 0x01.
        AluReference ref = ref_alu(op, 0x7F, 0x81, 1);
        EXPECT_EQ(exec({static_cast<uint8_t>(0x80 + op * 8)}, 0x7F01, 0x8100),
                  unsigned(ref.result) << 8 | ref.flags)
            << "register form of family " << op;
    }
}

TEST_F(Z80Flags, NegMatchesSubtractionFromZero) {
    for (int a = 0; a < 256; ++a) {
        // NEG is checked as 0 - a with no carry in, and F starts at 0xFF. For example, A=0x80
        // gives 0x80 with S, PV, N and C.
        AluReference ref = ref_alu(2, 0, a, 0);
        ASSERT_EQ(exec({0xED, 0x44}, a << 8 | 0xFF), unsigned(ref.result) << 8 | ref.flags)
            << "A=" << a;
    }
}

TEST_F(Z80Flags, IncAndDecKeepCarryAndFlagHalfCarryAndOverflow) {
    for (int v = 0; v < 256; ++v)
        for (int carry = 0; carry < 2; ++carry) {
            uint8_t up = v + 1, down = v - 1;
            // INC sets PV only when 0x7F becomes 0x80 and sets H only when the low digit wraps
            // from 0xF; C passes through untouched.
            uint8_t inc = sz53(up) | (v == 0x7F ? PV : 0) | ((v & 0xF) == 0xF ? H : 0) | carry;
            // DEC sets PV only when 0x80 becomes 0x7F and sets H when the low digit was 0 and
            // borrows; it always sets N and keeps C.
            uint8_t dec = sz53(down) | (v == 0x80 ? PV : 0) | ((v & 0xF) == 0 ? H : 0) | N | carry;
            ASSERT_EQ(exec({0x3C}, v << 8 | carry), unsigned(up) << 8 | inc) << "INC A " << v;
            // DEC starts with S, Z, H, PV and N also set (0xD6), so a rule that fails to clear one
            // of them shows.
            ASSERT_EQ(exec({0x3D}, v << 8 | carry | 0xD6), unsigned(down) << 8 | dec)
                << "DEC A " << v;
            // INC (HL) reaches the same rule through memory.
            fake_bus.memory[0x4000] = v;
            // A is 0 here, so only F is compared; the byte at 0x4000 must be incremented in place.
            ASSERT_EQ(exec({0x34}, 0x0000 | carry) & 0xFF, unsigned(inc)) << "INC (HL) " << v;
            ASSERT_EQ(fake_bus.memory[0x4000], up);
        }
}

// ---- Rotates and shifts ----

TEST_F(Z80Flags, CbRotatesAndShiftsMatchTheReference) {
    // y is the CB group in opcode order (RLC, RRC, RL, RR, SLA, SRA, SLL, SRL); r is the result
    // and out is the bit that becomes C.
    for (int y = 0; y < 8; ++y)
        for (int v = 0; v < 256; ++v)
            for (int carry = 0; carry < 2; ++carry) {
                unsigned r = 0, out = 0;
                switch (y) {
                case 0: r = v << 1 | v >> 7, out = v >> 7; break;
                case 1: r = v >> 1 | v << 7, out = v & 1; break;
                case 2: r = v << 1 | carry, out = v >> 7; break;
                case 3: r = v >> 1 | carry << 7, out = v & 1; break;
                case 4: r = v << 1, out = v >> 7; break;
                // SRA keeps bit 7, so 0x81 becomes 0xC0.
                case 5: r = v >> 1 | (v & 0x80), out = v & 1; break;
                // SLL shifts a 1 into bit 0, so 0x80 on B becomes 0x01 with C set.
                case 6: r = v << 1 | 1, out = v >> 7; break;
                case 7: r = v >> 1, out = v & 1; break;
                }
                // Left shifts in unsigned overflow past eight bits; masking keeps the byte the
                // core stores.
                r &= 0xFF;
                // All the CB rotates rebuild F completely: H and N end clear and C is the bit
                // shifted out.
                unsigned f = sz53(r) | parity(r) | out;
                // On A (z = 7) with H and N set beforehand: both must end clear.
                ASSERT_EQ(exec({0xCB, static_cast<uint8_t>(y * 8 + 7)}, v << 8 | 0x12 | carry),
                          r << 8 | f)
                    << "CB " << y * 8 + 7 << " on " << v << " carry " << carry;
            }
}

TEST_F(Z80Flags, AccumulatorRotatesKeepSignZeroAndParity) {
    for (int v = 0; v < 256; ++v)
        for (int f = 0; f < 256; f += 0x11) {
            int carry = f & 1;
            unsigned rlca = (v << 1 | v >> 7) & 0xFF, rrca = (v >> 1 | v << 7) & 0xFF;
            unsigned rla = (v << 1 | carry) & 0xFF, rra = (v >> 1 | carry << 7) & 0xFF;
            auto expect = [&](unsigned r, unsigned out) {
                // The four accumulator rotates keep S, Z and PV from the old F. They take F5 and
                // F3 from the new A, clear H and N, and put the bit shifted out in C.
                return r << 8 | (f & (S | Z | PV)) | (r & (F5 | F3)) | out;
            };
            ASSERT_EQ(exec({0x07}, v << 8 | f), expect(rlca, v >> 7)) << v << " " << f;
            ASSERT_EQ(exec({0x0F}, v << 8 | f), expect(rrca, v & 1)) << v << " " << f;
            ASSERT_EQ(exec({0x17}, v << 8 | f), expect(rla, v >> 7)) << v << " " << f;
            ASSERT_EQ(exec({0x1F}, v << 8 | f), expect(rra, v & 1)) << v << " " << f;
        }
}

// ---- DAA ----

// Decimal adjust as the Z80 documents it: a low-digit correction of 6 when H is set or the low
// digit exceeds 9; a high correction of 0x60 (and carry out) when C is set or A exceeds 0x99;
// subtract the correction after a subtraction, add it otherwise.
unsigned ref_daa(uint8_t a, uint8_t f) {
    bool n = f & N, h = f & H, c = f & C;
    uint8_t correction = 0;
    // The carry starts as the incoming C and can only be set, never cleared.
    bool carry = c;
    if (h || (a & 0x0F) > 9) correction |= 0x06;
    // Traced for A=0x9A with F=0: the low digit 0xA gives 0x06 and A > 0x99 gives 0x60 with carry.
    // r is 0x9A + 0x66 = 0x00 (wrapping), so F is Z, PV, H and C, that is 0x55.
    if (c || a > 0x99) correction |= 0x60, carry = true;
    uint8_t r = n ? a - correction : a + correction;
    // After a subtraction, H survives only if it was set and the low digit is below 6. After an
    // addition, H is set when the low digit exceeded 9.
    bool half = n ? (h && (a & 0x0F) < 6) : ((a & 0x0F) > 9);
    return unsigned(r) << 8 | sz53(r) | parity(r) | (half ? H : 0) | (n ? N : 0) | (carry ? C : 0);
}

TEST_F(Z80Flags, DaaMatchesTheDecimalAdjustReferenceForEveryInput) {
    for (int a = 0; a < 256; ++a)
        for (int nhc = 0; nhc < 8; ++nhc) {
            // The three bits of nhc choose N, H and C, so every combination is tried for each of
            // the 256 accumulators.
            uint8_t f = (nhc & 4 ? N : 0) | (nhc & 2 ? H : 0) | (nhc & 1 ? C : 0);
            // The other bits of F set too: DAA must rebuild all of them.
            ASSERT_EQ(exec({0x27}, a << 8 | f | S | Z | F5 | F3 | PV), ref_daa(a, f))
                << "A=" << a << " N,H,C=" << nhc;
        }
}

TEST_F(Z80Flags, DaaAfterAdditionAndSubtractionGivesDecimalResults) {
    // Adding and subtracting every pair of two-digit decimal numbers, then DAA, gives the
    // decimal sum or difference with the decimal carry or borrow.
    for (int x = 0; x < 100; ++x)
        for (int y = 0; y < 100; y += 7) {
            // Packs each two-digit number into BCD, so 47 becomes 0x47.
            uint8_t bx = (x / 10) << 4 | x % 10, by = (y / 10) << 4 | y % 10;
            // The program is ADD A,by then DAA at 0 to 2, followed by SUB by then DAA at 3 to 5.
            fake_bus_load(0, {0xC6, by, 0x27, 0xD6, by, 0x27});
            cpu_set_main(bx << 8, 0, 0, 0);
            z80_write_register(Z80_REG_PC, 0);
            // Each z80_run(0) executes one instruction: the ADD, then the DAA.
            z80_run(0);
            z80_run(0);
            unsigned af = z80_read_register(Z80_REG_AF);
            int sum = (x + y) % 100;
            ASSERT_EQ(af >> 8, unsigned((sum / 10) << 4 | sum % 10)) << x << "+" << y;
            ASSERT_EQ(af & C, unsigned(x + y >= 100)) << x << "+" << y;
            // PC is left at 3 by the two instructions just run, so resetting A (and clearing F)
            // here lets the next two runs execute the SUB and its DAA.
            cpu_set_main(bx << 8, 0, 0, 0);
            z80_run(0);
            z80_run(0);
            af = z80_read_register(Z80_REG_AF);
            int diff = (x - y + 100) % 100;
            ASSERT_EQ(af >> 8, unsigned((diff / 10) << 4 | diff % 10)) << x << "-" << y;
            ASSERT_EQ(af & C, unsigned(x < y)) << x << "-" << y;
        }
}

// ---- BIT ----

TEST_F(Z80Flags, BitTakesBitsFiveAndThreeFromTheMaskedValueOrTheIndexedAddress) {
    for (int n = 0; n < 8; ++n)
        for (int v = 0; v < 256; ++v)
            for (int carry = 0; carry < 2; ++carry) {
                // Only bit n of v survives, so masked is either 0 or 1 << n.
                unsigned masked = v & (1 << n);
                // A set bit yields S only for bit 7 and F5 or F3 only for bits 5 or 3. A clear bit
                // yields Z and PV. H is always set, C is kept and N ends clear.
                unsigned core = (masked ? (masked & (S | F5 | F3)) : Z | PV) | H | carry;
                // BIT n,B: everything from the masked byte.
                ASSERT_EQ(
                    exec({0xCB, static_cast<uint8_t>(0x40 + n * 8)}, 0xFF00 | carry | N, v << 8) &
                        0xFF,
                    core)
                    << "BIT " << n << ",B on " << v;
                // BIT n,(IX+d): bits 5 and 3 from the high byte of the address instead.
                for (unsigned ix : {0x0000u, 0x2800u, 0xD700u, 0xFFE0u}) {
                    // IX is set before exec, and it survives exec's register setup, so the
                    // displacement 0x10 is added to it.
                    z80_write_register(Z80_REG_IX, ix);
                    // The sum wraps in 16 bits, so IX=0xFFE0 gives 0xFFF0.
                    uint16_t address = ix + 0x10;
                    fake_bus.memory[address] = v;
                    unsigned f = exec({0xDD, 0xCB, 0x10, static_cast<uint8_t>(0x46 + n * 8)},
                                      0x0000 | carry) &
                                 0xFF;
                    // For IX=0x2800 the address is 0x2810, whose high byte 0x28 sets both F5 and
                    // F3. For IX=0xD700 the high byte 0xD7 sets neither.
                    ASSERT_EQ(f, (core & ~unsigned(F5 | F3)) | (address >> 8 & (F5 | F3)))
                        << "BIT " << n << ",(IX+0x10) with IX=" << ix << " on " << v;
                    // The byte is cleared afterwards, so the value written for one IX does not
                    // stay behind for later cases.
                    fake_bus.memory[address] = 0;
                }
            }
}

// ---- 16-bit arithmetic ----

TEST_F(Z80Flags, SixteenBitAdditionAndSubtractionMatchTheReference) {
    uint32_t seed = 12345;
    // A linear congruential generator with a fixed seed, so the 40000 cases repeat exactly on
    // every run; bits 8 to 23 of the state are used.
    auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 8 & 0xFFFF; };
    for (int i = 0; i < 40000; ++i) {
        unsigned hl = next(), de = next(), f = next() & 0xFF;
        // The first eight cases make DE equal HL, so SBC with no carry gives zero. The next eight
        // make DE the two's complement of HL, so ADD wraps to zero.
        if (i < 16) de = i < 8 ? hl : (0x10000 - hl) & 0xFFFF; // zero results and equal halves
        int carry = f & 1;
        // ADD HL,DE: S, Z, P/V kept; H from bit 11; C from bit 15; 5 and 3 from the high byte.
        unsigned sum = hl + de;
        // sum >> 16 is the carry out of bit 15 (0 or 1). For example, 0x0FFF + 0x0001 with F=0xC4
        // gives H from bit 11 and high byte 0x10, so F is 0xD4.
        unsigned add_f = (f & (S | Z | PV)) | (sum >> 16) | (sum >> 8 & (F5 | F3)) |
                         (((hl & 0xFFF) + (de & 0xFFF)) > 0xFFF ? H : 0);
        fake_bus_load(0, {0x19});
        cpu_set_main(f, 0, de, hl);
        z80_write_register(Z80_REG_PC, 0);
        z80_run(0);
        ASSERT_EQ(z80_read_register(Z80_REG_HL), sum & 0xFFFF);
        ASSERT_EQ(z80_read_register(Z80_REG_AF) & 0xFF, add_f) << hl << "+" << de;

        // sub 0 runs ADC HL,DE (ED 5A) and sub 1 runs SBC HL,DE (ED 52). Unlike ADD HL,DE, both
        // rebuild every flag.
        for (int sub = 0; sub < 2; ++sub) {
            int full = sub ? int(hl) - int(de) - carry : int(hl + de + carry);
            unsigned r = full & 0xFFFF;
            int half = sub ? int(hl & 0xFFF) - int(de & 0xFFF) - carry
                           : int((hl & 0xFFF) + (de & 0xFFF) + carry);
            bool overflow =
                sub ? ((hl ^ de) & (hl ^ r) & 0x8000) : (~(hl ^ de) & (hl ^ r) & 0x8000);
            // S, F5 and F3 come from the high byte of the 16-bit result, and Z from the whole
            // result.
            unsigned expect = (r >> 8 & (S | F5 | F3)) | (r == 0 ? Z : 0) |
                              (half < 0 || half > 0xFFF ? H : 0) | (overflow ? PV : 0) |
                              (sub ? N : 0) | (full < 0 || full > 0xFFFF ? C : 0);
            fake_bus_load(0, {0xED, static_cast<uint8_t>(sub ? 0x52 : 0x5A)});
            cpu_set_main(f, 0, de, hl);
            z80_write_register(Z80_REG_PC, 0);
            z80_run(0);
            ASSERT_EQ(z80_read_register(Z80_REG_HL), r);
            ASSERT_EQ(z80_read_register(Z80_REG_AF) & 0xFF, expect)
                << (sub ? "SBC" : "ADC") << " HL=" << hl << " DE=" << de << " carry=" << carry;
        }
    }
}

// ---- CPL, SCF, CCF ----

TEST_F(Z80Flags, CplScfCcfTakeBitsFiveAndThreeFromA) {
    for (int a = 0; a < 256; ++a)
        for (int f = 0; f < 256; ++f) {
            uint8_t na = ~a;
            // CPL keeps S, Z, PV and C, sets H and N, and takes F5 and F3 from the complemented A.
            ASSERT_EQ(exec({0x2F}, a << 8 | f),
                      unsigned(na) << 8 | (f & (S | Z | PV | C)) | (na & (F5 | F3)) | H | N);
            // SCF clears H and N and sets C.
            ASSERT_EQ(exec({0x37}, a << 8 | f),
                      unsigned(a) << 8 | (f & (S | Z | PV)) | (a & (F5 | F3)) | C);
            // CCF moves the old C into H and inverts C.
            ASSERT_EQ(exec({0x3F}, a << 8 | f),
                      unsigned(a) << 8 | (f & (S | Z | PV)) | (a & (F5 | F3)) | (f & C ? H : C));
        }
}

// ---- Worked examples of the rules ----

struct FlagExample {
    const char *name;
    std::initializer_list<uint8_t> bytes;
    // The register pairs loaded before the single instruction runs.
    unsigned af, bc, de, hl;
    // The AF expected afterwards, both A and F.
    unsigned af_after;
};

TEST_F(Z80Flags, WorkedExamples) {
    const FlagExample examples[] = {
        {"ADD A,1 on 7F", {0xC6, 0x01}, 0x7F00, 0, 0, 0, 0x8094},
        {"SUB 1 on 80", {0xD6, 0x01}, 0x8000, 0, 0, 0, 0x7F3E},
        {"CP 28 on 10", {0xFE, 0x28}, 0x1000, 0, 0, 0, 0x10BB},
        {"ADC A,FF on FF, carry", {0xCE, 0xFF}, 0xFF01, 0, 0, 0, 0xFFB9},
        {"SBC A,FF on 00, carry", {0xDE, 0xFF}, 0x0001, 0, 0, 0, 0x0053},
        {"INC B on 7F keeps C", {0x04}, 0x0001, 0x7F00, 0, 0, 0x0095},
        {"DEC B on 80 keeps C", {0x05}, 0x0001, 0x8000, 0, 0, 0x003F},
        {"NEG of 01", {0xED, 0x44}, 0x0100, 0, 0, 0, 0xFFBB},
        {"NEG of 80", {0xED, 0x44}, 0x8000, 0, 0, 0, 0x8087},
        {"NEG of 00", {0xED, 0x44}, 0x0000, 0, 0, 0, 0x0042},
        {"DAA on 3C", {0x27}, 0x3C00, 0, 0, 0, 0x4214},
        {"DAA on 9A", {0x27}, 0x9A00, 0, 0, 0, 0x0055},
        {"AND 0", {0xE6, 0x00}, 0xFF00, 0, 0, 0, 0x0054},
        {"XOR A", {0xAF}, 0x5A00, 0, 0, 0, 0x0044},
        {"SCF with A=28", {0x37}, 0x2800, 0, 0, 0, 0x2829},
        {"CCF with C set", {0x3F}, 0x0001, 0, 0, 0, 0x0010},
        {"ADD HL,DE 0FFF+1", {0x19}, 0x00C4, 0, 0x0001, 0x0FFF, 0x00D4},
        {"SBC HL,DE equal", {0xED, 0x52}, 0x0000, 0, 0x1234, 0x1234, 0x0042},
        {"SBC HL,HL carry", {0xED, 0x62}, 0x0001, 0, 0, 0x5555, 0x00BB},
        {"BIT 7,A on 80", {0xCB, 0x7F}, 0x8000, 0, 0, 0, 0x8090},
        {"BIT 0,A on 80", {0xCB, 0x47}, 0x8000, 0, 0, 0, 0x8054},
        {"SLL B on 80", {0xCB, 0x30}, 0x0000, 0x8000, 0, 0, 0x0001},
        {"RLC A on 81", {0xCB, 0x07}, 0x8100, 0, 0, 0, 0x0305},
        {"SRA A on 81", {0xCB, 0x2F}, 0x8100, 0, 0, 0, 0xC085},
        {"SRL A on 01", {0xCB, 0x3F}, 0x0100, 0, 0, 0, 0x0045},
        {"BIT 7,H on 80, carry", {0xCB, 0x7C}, 0x0001, 0, 0, 0x8000, 0x0091},
        {"BIT 5,A on FF", {0xCB, 0x6F}, 0xFF00, 0, 0, 0, 0xFF30},
        {"BIT 0,B on 28", {0xCB, 0x40}, 0x0001, 0x2800, 0, 0, 0x0055},
        {"IN A,(C) of 00", {0xED, 0x78}, 0xAA01, 0x12FE, 0, 0, 0x0045},
        {"RRD", {0xED, 0x67}, 0x1201, 0, 0, 0x4000, 0x1405},
        {"RLD", {0xED, 0x6F}, 0x1200, 0, 0, 0x4000, 0x1300},
    };
    for (const FlagExample &e : examples) {
        // The fixture resets only once per test, so each example resets again to start from the
        // same state.
        cpu_fresh();
        // The byte that RRD and RLD work on, with HL at 0x4000. For example, RRD with A=0x12 gives
        // A=0x14, which has even parity, so F is PV plus the kept C (0x05).
        fake_bus.memory[0x4000] = 0x34;
        // IN A,(C) reads this byte, so A becomes 0 with Z and PV.
        fake_bus.port_input = 0x00;
        EXPECT_EQ(exec(e.bytes, e.af, e.bc, e.de, e.hl), e.af_after) << e.name;
    }
}

TEST_F(Z80Flags, BuildingTheTablesTwiceKeepsTheLargeTables) {
    uint8_t *add = z80_flags_add, *sub = z80_flags_sub;
    // A second build while the tables exist leaves both pointers unchanged.
    z80_build_flag_tables();
    EXPECT_EQ(z80_flags_add, add);
    EXPECT_EQ(z80_flags_sub, sub);
    // Freeing resets the pointer to null.
    z80_free_flag_tables();
    EXPECT_EQ(z80_flags_add, nullptr);
    z80_build_flag_tables();
    ASSERT_NE(z80_flags_add, nullptr);
    // After rebuilding, ADD A,1 on 0x7F again gives 0x80 with S, H and PV (0x94).
    EXPECT_EQ(exec({0xC6, 0x01}, 0x7F00), 0x8094u);
}

} // namespace
