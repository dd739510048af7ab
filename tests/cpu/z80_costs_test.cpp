// Cycle costs and R steps per instruction group, and the cycle tables' access and replacement.
#include "tests/cpu/cpu_test_support.h"

#include <cstring>
#include <initializer_list>

namespace {

// AF and BC supply the flags and the B value that decide conditional forms; r_steps is R's
// expected advance.
struct CostCase {
    const char *name;
    std::initializer_list<uint8_t> bytes; // at 0x8000
    unsigned af, bc;                      // flags decide the conditional forms
    int cycles;
    int r_steps;
};

class Z80Costs : public ::testing::Test {
  protected:
    void SetUp() override { cpu_fresh(); }
};

TEST_F(Z80Costs, OneInstructionCostsAndRSteps) {
    // A DD before an opcode it does not change costs 4 in total: DD NOP and DD LD BC,nn are both 4
    // with R 2. DD CALL NZ taken is 4 plus the 7 that taking CALL NZ adds (17 - 10). DD DD LD
    // IX,nn costs 4 more than LD IX,nn (18 against 14) with one more R step. A single call runs EI
    // EI EI NOP whole, for 16 cycles and 4 R steps.
    const CostCase cases[] = {
        {"NOP", {0x00}, 0, 0, 4, 1},
        {"DD NOP", {0xDD, 0x00}, 0, 0, 4, 2},
        {"FD NOP", {0xFD, 0x00}, 0, 0, 4, 2},
        {"DD LD BC,nn", {0xDD, 0x01, 0x34, 0x12}, 0, 0, 4, 2},
        {"LD IX,nn", {0xDD, 0x21, 0x34, 0x12}, 0, 0, 14, 3},
        {"LD (IX+5),7", {0xDD, 0x36, 0x05, 0x07}, 0, 0, 19, 3},
        {"INC (IX+5)", {0xDD, 0x34, 0x05}, 0, 0, 23, 3},
        {"LD IXh,5", {0xDD, 0x26, 0x05}, 0, 0, 9, 3},
        {"FD LD IYl,IYl", {0xFD, 0x6D}, 0, 0, 9, 3},
        {"DD DD LD IX,nn", {0xDD, 0xDD, 0x21, 0x34, 0x12}, 0, 0, 18, 4},
        {"DD FD LD IY,nn", {0xDD, 0xFD, 0x21, 0x34, 0x12}, 0, 0, 18, 4},
        {"BIT 0,(IX+1)", {0xDD, 0xCB, 0x01, 0x46}, 0, 0, 20, 3},
        {"SET 0,(IX+1)", {0xDD, 0xCB, 0x01, 0xC6}, 0, 0, 23, 3},
        {"FD CB RLC (IY+1),B", {0xFD, 0xCB, 0x01, 0x00}, 0, 0, 23, 3},
        {"CB RLC B", {0xCB, 0x00}, 0, 0, 8, 2},
        {"BIT 0,(HL)", {0xCB, 0x46}, 0, 0, 12, 2},
        {"SET 0,(HL)", {0xCB, 0xC6}, 0, 0, 15, 2},
        {"RLC (HL)", {0xCB, 0x06}, 0, 0, 15, 2},
        {"RETN", {0xED, 0x45}, 0, 0, 8, 2},
        {"RETI", {0xED, 0x4D}, 0, 0, 8, 2},
        {"undefined ED 00", {0xED, 0x00}, 0, 0, 8, 2},
        {"undefined ED FF", {0xED, 0xFF}, 0, 0, 8, 2},
        {"LD (nn),HL via ED 63", {0xED, 0x63, 0x00, 0x90}, 0, 0, 20, 2},
        {"DJNZ, B becomes 0", {0x10, 0xFE}, 0, 0x0100, 8, 1},
        {"DJNZ taken", {0x10, 0x02}, 0, 0x0200, 13, 1},
        {"JR NZ not taken", {0x20, 0x02}, 0x0040, 0, 7, 1},
        {"JR NZ taken", {0x20, 0x02}, 0x0000, 0, 12, 1},
        {"RET NZ not taken", {0xC0}, 0x0040, 0, 5, 1},
        {"RET NZ taken", {0xC0}, 0x0000, 0, 11, 1},
        {"CALL NZ not taken", {0xC4, 0x00, 0x90}, 0x0040, 0, 10, 1},
        {"CALL NZ taken", {0xC4, 0x00, 0x90}, 0x0000, 0, 17, 1},
        {"JP NZ not taken", {0xC2, 0x00, 0x90}, 0x0040, 0, 10, 1},
        {"JP NZ taken", {0xC2, 0x00, 0x90}, 0x0000, 0, 10, 1},
        {"DD CALL NZ taken", {0xDD, 0xC4, 0x00, 0x90}, 0x0000, 0, 11, 2},
        {"DD CALL NZ not taken", {0xDD, 0xC4, 0x00, 0x90}, 0x0040, 0, 4, 2},
        {"LDIR repeating step", {0xED, 0xB0}, 0, 2, 21, 2},
        {"LDIR last step", {0xED, 0xB0}, 0, 1, 16, 2},
        {"DD LDIR first step", {0xDD, 0xED, 0xB0}, 0, 2, 25, 3},
        {"HALT", {0x76}, 0, 0, 4, 1},
        {"RST 38", {0xFF}, 0, 0, 11, 1},
        {"EI EI EI NOP", {0xFB, 0xFB, 0xFB, 0x00}, 0, 0, 16, 4},
    };
    for (const CostCase &c : cases) {
        // Each case starts from a fresh core, since the previous case may have moved PC, SP or
        // memory.
        cpu_fresh();
        fake_bus_load(0x8000, c.bytes);
        z80_write_register(Z80_REG_PC, 0x8000);
        z80_write_register(Z80_REG_SP, 0xF000);
        z80_write_register(Z80_REG_AF, c.af);
        z80_write_register(Z80_REG_BC, c.bc);
        z80_write_register(Z80_REG_HL, 0x9000);
        // Masking to 7 bits counts R's steps correctly even when R wraps past 0x7F.
        unsigned r = cpu_r();
        EXPECT_EQ(z80_run(0), c.cycles) << c.name;
        EXPECT_EQ((cpu_r() - r) & 0x7F, unsigned(c.r_steps)) << c.name;
    }
}

TEST_F(Z80Costs, EveryUnprefixedOpcodeChargesItsMainEntryWhenNothingIsTaken) {
    // With Z and C set, P/V set and S set, the conditional forms of the cc = NZ, NC, PO, P rows
    // are not taken; only opcodes without side charges are listed by exclusion.
    for (int op = 0; op < 256; ++op) {
        if (op == 0xCB || op == 0xDD || op == 0xED || op == 0xFD || op == 0x76 || op == 0xFB)
            continue;
        // Taken forms also pay their extra. JP cc is not listed; in the other test, taken and
        // untaken JP NZ both cost 10.
        bool conditional_taken = (op == 0x10) ||                         // DJNZ with B = 2 is taken
                                 ((op & 0xC7) == 0xC0 && (op & 0x08)) || // RET Z, C, PE, M
                                 ((op & 0xC7) == 0xC4 && (op & 0x08)) || // CALL Z, C, PE, M
                                 (op == 0x28 || op == 0x38);             // JR Z, JR C
        cpu_fresh();
        // The operand bytes 0x02 0x90 send relative jumps forward 2 and absolute jumps to 0x9002.
        fake_bus_load(0x8000, {static_cast<uint8_t>(op), 0x02, 0x90});
        z80_write_register(Z80_REG_PC, 0x8000);
        z80_write_register(Z80_REG_SP, 0xF000);
        // F = 0xC5 sets S, Z, P/V and C, and B = 2 makes DJNZ take its branch.
        z80_write_register(Z80_REG_AF, 0x00C5);
        z80_write_register(Z80_REG_BC, 0x0200);
        int extra = conditional_taken ? z80_cycles_extra[op] : 0;
        EXPECT_EQ(z80_run(0), z80_cycles_main[op] + extra) << "opcode " << std::hex << op;
    }
}

TEST_F(Z80Costs, PrefixedInstructionsChargeTheIndexEntryAndStepRByForm) {
    // The index forms step R three times, every other second byte twice, and each costs its
    // index-table entry (plus the extra of a taken branch), never the unprefixed cost as well.
    static const uint8_t index_forms[] = {
        0x09, 0x19, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x34,
        0x35, 0x36, 0x39, 0x44, 0x45, 0x46, 0x4C, 0x4D, 0x4E, 0x54, 0x55, 0x56, 0x5C, 0x5D, 0x5E,
        0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E,
        0x6F, 0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x77, 0x7C, 0x7D, 0x7E, 0x84, 0x85, 0x86, 0x8C,
        0x8D, 0x8E, 0x94, 0x95, 0x96, 0x9C, 0x9D, 0x9E, 0xA4, 0xA5, 0xA6, 0xAC, 0xAD, 0xAE, 0xB4,
        0xB5, 0xB6, 0xBC, 0xBD, 0xBE, 0xE1, 0xE3, 0xE5, 0xE9, 0xF9};
    // The count guards the list against an entry being dropped or added by mistake.
    static_assert(sizeof index_forms == 85, "the index forms besides CB");
    for (uint8_t prefix : {0xDD, 0xFD})
        for (int op = 0; op < 256; ++op) {
            // Unlike the unprefixed sweep, HALT is kept in this one.
            if (op == 0xCB || op == 0xDD || op == 0xED || op == 0xFD || op == 0xFB) continue;
            bool index_form = false;
            for (uint8_t f : index_forms)
                index_form |= f == op;
            // Z, C, P/V and S set: the Z, C, PE and M forms are taken, the others not.
            bool taken = op == 0x10 || op == 0x28 || op == 0x38 ||
                         ((op & 0xC7) == 0xC0 && (op & 0x08)) ||
                         ((op & 0xC7) == 0xC4 && (op & 0x08));
            cpu_fresh();
            fake_bus_load(0x8000, {prefix, static_cast<uint8_t>(op), 0x02, 0x90});
            z80_write_register(Z80_REG_PC, 0x8000);
            z80_write_register(Z80_REG_SP, 0xF000);
            z80_write_register(Z80_REG_AF, 0x00C5);
            z80_write_register(Z80_REG_BC, 0x0200);
            unsigned r = cpu_r();
            // The expected cost is only the index entry plus any taken extra; charging the main
            // entry as well would overshoot.
            int expect = z80_cycles_index[op] + (taken ? z80_cycles_extra[op] : 0);
            EXPECT_EQ(z80_run(0), expect) << std::hex << int(prefix) << " " << op;
            EXPECT_EQ((cpu_r() - r) & 0x7F, index_form ? 3u : 2u)
                << std::hex << int(prefix) << " " << op;
            // A non-index opcode costs 4 in the index table, the same 4 that DD NOP costs in the
            // first test.
            if (!index_form) {
                EXPECT_EQ(z80_cycles_index[op], 4) << std::hex << op;
            }
        }
}

TEST_F(Z80Costs, PublishedCountsOfTheTables) {
    // Spot values of the six tables that the rest of the core's behaviour leans on.
    EXPECT_EQ(z80_cycles_main[0x00], 4);
    EXPECT_EQ(z80_cycles_main[0x18], 12);
    EXPECT_EQ(z80_cycles_main[0xC3], 10);
    EXPECT_EQ(z80_cycles_main[0xCD], 17);
    EXPECT_EQ(z80_cycles_main[0x22], 16);
    EXPECT_EQ(z80_cycles_main[0xE3], 19);
    // Prefix bytes cost 0 in the main table and CB costs 0 in the index table, so BIT 0,(IX+1) in
    // the first test costs just its index-CB 20.
    for (int prefix : {0xCB, 0xDD, 0xED, 0xFD})
        EXPECT_EQ(z80_cycles_main[prefix], 0);
    EXPECT_EQ(z80_cycles_index[0xCB], 0);
    for (int op = 0; op < 256; ++op) {
        // Index CB forms cost 20 for BIT (0x40 to 0x7F) and 23 otherwise. Plain CB forms cost 8 on
        // a register; when the low bits are 6, the (HL) form, they cost 12 for BIT and 15
        // otherwise.
        EXPECT_EQ(z80_cycles_index_cb[op], op >= 0x40 && op < 0x80 ? 20 : 23) << op;
        EXPECT_EQ(z80_cycles_cb[op], (op & 7) != 6 ? 8 : (op >= 0x40 && op < 0x80 ? 12 : 15)) << op;
    }
    // Each repeating block opcode costs 16, plus an extra 5 when it repeats, which gives the 21
    // and 16 of LDIR's steps.
    for (int op : {0xB0, 0xB1, 0xB2, 0xB3, 0xB8, 0xB9, 0xBA, 0xBB}) {
        EXPECT_EQ(z80_cycles_ed[op], 16);
        EXPECT_EQ(z80_cycles_extra[op], 5);
    }
}

// Gives which table by index, the opcode whose entry is raised, an instruction that charges it,
// and its cost under the standard tables.
struct Replacement {
    const char *name;
    int index;
    uint8_t opcode;                       // the entry made dearer
    std::initializer_list<uint8_t> bytes; // an instruction that charges it
    int standard;
};

// Runs the instruction on the standard table, swaps in a copy with one entry 30 higher, and runs a
// second copy of the instruction. It then puts the standard table back for later cases and tests.
TEST_F(Z80Costs, AReplacedTableChangesTheVeryNextCharge) {
    const Replacement cases[] = {
        {"main", Z80_CYCLES_MAIN, 0x00, {0x00}, 4},
        {"CB", Z80_CYCLES_CB, 0x00, {0xCB, 0x00}, 8},
        {"ED", Z80_CYCLES_ED, 0x47, {0xED, 0x47}, 9},
        {"index", Z80_CYCLES_INDEX, 0x21, {0xDD, 0x21, 0, 0}, 14},
        {"index CB", Z80_CYCLES_INDEX_CB, 0x46, {0xFD, 0xCB, 0, 0x46}, 20},
        {"extra", Z80_CYCLES_EXTRA, 0x20, {0x20, 0x00}, 12}, // JR NZ taken
        {"extra, block repeat", Z80_CYCLES_EXTRA, 0xB0, {0xED, 0xB0}, 21},
    };
    // The table is static because the core keeps the given pointer, as the last test shows, so the
    // table must outlive its use.
    static uint8_t table[256];
    for (const Replacement &c : cases) {
        cpu_fresh();
        const uint8_t *standard = z80_cycle_tables[c.index];
        std::memcpy(table, standard, sizeof table);
        table[c.opcode] += 30;
        fake_bus_load(0x8000, c.bytes);
        // A second copy sits at 0x8010 because the first run has already moved PC.
        fake_bus_load(0x8010, c.bytes);
        z80_write_register(Z80_REG_PC, 0x8000);
        z80_write_register(Z80_REG_AF, 0);
        // AF 0 makes JR NZ take its branch and BC 2 makes LDIR repeat, so both extra cases charge
        // the extra table.
        z80_write_register(Z80_REG_BC, 2);
        EXPECT_EQ(z80_run(0), c.standard) << c.name;
        z80_replace_cycle_table(c.index, table);
        z80_write_register(Z80_REG_PC, 0x8010);
        z80_write_register(Z80_REG_AF, 0);
        z80_write_register(Z80_REG_BC, 2);
        // The very next instruction already pays the new entry; the block repeat goes from 21 to
        // 51.
        EXPECT_EQ(z80_run(0), c.standard + 30) << c.name;
        z80_replace_cycle_table(c.index, standard);
    }
}

// The accessor serves only indices 0 to 4, so index 5 gets nullptr even though z80_cycle_tables is
// checked at six indices below.
TEST_F(Z80Costs, CycleTableAccessServesZeroToFourOnly) {
    for (int index = 0; index < 5; ++index)
        EXPECT_EQ(z80_cycle_table(index), z80_cycle_tables[index]);
    EXPECT_EQ(z80_cycle_table(0), z80_cycles_main);
    for (int index : {-1, 5, 6, 100})
        EXPECT_EQ(z80_cycle_table(index), nullptr) << index;
    // Out-of-range replacements are ignored.
    static const uint8_t zeros[256] = {};
    z80_replace_cycle_table(-1, zeros);
    z80_replace_cycle_table(6, zeros);
    // Neither rejected replacement may have stored zeros in any of the six slots.
    for (int index = 0; index < 6; ++index)
        EXPECT_NE(z80_cycle_tables[index], zeros);
    // A valid index stores the very pointer it is given, which the static table in the replacement
    // test relies on.
    z80_replace_cycle_table(Z80_CYCLES_EXTRA, zeros);
    EXPECT_EQ(z80_cycle_tables[Z80_CYCLES_EXTRA], zeros);
}

} // namespace
