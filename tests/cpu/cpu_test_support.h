// tests/cpu/cpu_test_support.h: helpers shared by the Z80 unit tests.
//
// A fresh processor on a zeroed fake bus, a way to run a program instruction by instruction
// (the oracle the collapsed loops are checked against) and a snapshot of everything an
// instruction can change, compared with readable messages. Test thread only.
#pragma once

#include "cpu/z80.h"
#include "tests/cpu/fake_bus.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// Flag tables built, standard cycle tables installed, context reset, bus zeroed.
void cpu_fresh();
// The standard cycle tables back in z80_cycle_tables.
void cpu_restore_cycle_tables();

// Runs instructions one z80_run(0) at a time until `budget` cycles have been spent, the way
// the run loop would if it collapsed nothing; returns the cycles spent.
int run_stepped(int budget);

// The registers by number 1 to 18, the raw R fields, memory and a cycle total: what a
// collapsed loop must leave exactly as the passes it stands for would. (prev_pc is not part of
// it: a collapse that ends the budget leaves it on the instruction that collapsed.)
struct CpuSnapshot {
    unsigned registers[19];
    uint8_t r, r_bit7;
    std::vector<uint8_t> memory;
    long long cycles;
};
CpuSnapshot cpu_snapshot(long long cycles);
::testing::AssertionResult same_state(const CpuSnapshot &fast, const CpuSnapshot &stepped);

// The visible R register.
inline unsigned cpu_r() { return z80_read_register(Z80_REG_R); }
// Sets AF, BC, DE and HL in one call.
void cpu_set_main(unsigned af, unsigned bc, unsigned de, unsigned hl);
