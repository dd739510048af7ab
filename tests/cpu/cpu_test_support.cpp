// tests/cpu/cpu_test_support.cpp: the shared helpers of the Z80 unit tests.
#include "tests/cpu/cpu_test_support.h"

#include <cstdio>

// Puts all six standard cycle tables back with z80_replace_cycle_table, undoing any table a test
// replaced so its timings cannot carry into the next test.
void cpu_restore_cycle_tables() {
    z80_replace_cycle_table(Z80_CYCLES_MAIN, z80_cycles_main);
    z80_replace_cycle_table(Z80_CYCLES_CB, z80_cycles_cb);
    z80_replace_cycle_table(Z80_CYCLES_ED, z80_cycles_ed);
    z80_replace_cycle_table(Z80_CYCLES_INDEX, z80_cycles_index);
    z80_replace_cycle_table(Z80_CYCLES_INDEX_CB, z80_cycles_index_cb);
    z80_replace_cycle_table(Z80_CYCLES_EXTRA, z80_cycles_extra);
}

// Rebuilds the flag tables and restores the cycle tables before zeroing the bus and resetting the
// context, so every test starts from the same processor and memory whatever the previous test left
// behind.
void cpu_fresh() {
    z80_build_flag_tables();
    cpu_restore_cycle_tables();
    fake_bus_reset();
    z80_reset_context(nullptr);
}

// The do-while runs at least one instruction even when `budget` is zero or negative, and the last
// instruction may overshoot: a budget of 10 with three 4-cycle instructions returns 12.
int run_stepped(int budget) {
    int spent = 0;
    do
        spent += z80_run(0);
    while (budget - spent > 0);
    return spent;
}

CpuSnapshot cpu_snapshot(long long cycles) {
    CpuSnapshot s;
    for (int n = 1; n <= 18; ++n)
        s.registers[n] = z80_read_register(n);
    // Slot 0 has no register behind it and is zeroed so that comparing two snapshots never reads
    // an uninitialised value.
    s.registers[0] = 0;
    // The raw r and r_bit7 fields are kept as stored in the context, beside the combined R read as
    // register 13.
    s.r = z80_context.r;
    s.r_bit7 = z80_context.r_bit7;
    s.memory.assign(fake_bus.memory, fake_bus.memory + 65536);
    s.cycles = cycles;
    return s;
}

::testing::AssertionResult same_state(const CpuSnapshot &fast, const CpuSnapshot &stepped) {
    // Indexed by register number, with an empty name at 0 to match the unused slot.
    static const char *const names[19] = {"",   "PC", "SP",   "AF",   "BC",  "DE",  "HL",
                                          "IX", "IY", "AF'",  "BC'",  "DE'", "HL'", "R",
                                          "I",  "IM", "IFF1", "IFF2", "HALT"};
    std::string diffs;
    char item[96];
    for (int n = 1; n <= 18; ++n)
        if (fast.registers[n] != stepped.registers[n]) {
            std::snprintf(item, sizeof item, " %s 0x%X (stepped 0x%X)", names[n], fast.registers[n],
                          stepped.registers[n]);
            diffs += item;
        }
    if (fast.r != stepped.r || fast.r_bit7 != stepped.r_bit7) {
        std::snprintf(item, sizeof item, " r/r_bit7 0x%X/0x%X (stepped 0x%X/0x%X)", fast.r,
                      fast.r_bit7, stepped.r, stepped.r_bit7);
        diffs += item;
    }
    if (fast.cycles != stepped.cycles) {
        std::snprintf(item, sizeof item, " cycles %lld (stepped %lld)", fast.cycles,
                      stepped.cycles);
        diffs += item;
    }
    // Reports only the lowest differing address to keep the message short; both snapshots come
    // from cpu_snapshot, so both hold 65536 bytes.
    for (size_t a = 0; a < fast.memory.size(); ++a)
        if (fast.memory[a] != stepped.memory[a]) {
            std::snprintf(item, sizeof item, " memory[0x%04zX] 0x%02X (stepped 0x%02X)", a,
                          fast.memory[a], stepped.memory[a]);
            diffs += item;
            break;
        }
    // Returning an AssertionResult lets EXPECT_TRUE(same_state(...)) print every differing item in
    // a single failure.
    if (diffs.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "differs from the stepped run:" << diffs;
}

void cpu_set_main(unsigned af, unsigned bc, unsigned de, unsigned hl) {
    z80_write_register(Z80_REG_AF, af);
    z80_write_register(Z80_REG_BC, bc);
    z80_write_register(Z80_REG_DE, de);
    z80_write_register(Z80_REG_HL, hl);
}
