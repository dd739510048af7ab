// bench/z80_bench.cpp: emulated clock rate of the Z80 core, in MHz of Z80 clock cycles run per
// second of host time, over a flat 64 KB memory.
//
// Mixed: the documented-flags exerciser from the outside test material, run in slices of one
// video frame (59,600 cycles) from its start, so the first groups' mix of ALU, load, 16-bit,
// block and prefixed instructions is measured. Tight loop: a short counting loop that no
// busy-loop speed-up collapses. Busy wait: JR $, which the speed-up collapses. The /paged
// forms hand the memory to the core as pages, as the console does, instead of reaching it
// through the bus functions.
#include "cpu/z80.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

uint8_t memory[65536];

constexpr int FRAME_CYCLES = 59600;

bool load_exerciser() {
    std::memset(memory, 0, sizeof memory);
    std::string path = std::string(OMBREL_TESTDATA_DIR) + "/z80/zex/zexdoc.com";
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    size_t size = std::fread(memory + 0x100, 1, sizeof memory - 0x100, file);
    std::fclose(file);
    if (size == 0) return false;
    // CP/M: the system call at 0x0005 returns at once (no text is printed); the top of memory
    // at 0x0006 sets the program's stack; a warm start at 0x0000 starts the program again.
    memory[0x0000] = 0xC3;
    memory[0x0001] = 0x00;
    memory[0x0002] = 0x01;
    memory[0x0005] = 0xC9;
    memory[0x0006] = 0x00;
    memory[0x0007] = 0xF0;
    return true;
}

void start_at(uint16_t pc, bool paged) {
    for (int page = 0; page < Z80_PAGE_COUNT; ++page) {
        z80_read_pages[page] = paged ? memory + page * Z80_PAGE_SIZE : nullptr;
        z80_write_pages[page] = paged ? memory + page * Z80_PAGE_SIZE : nullptr;
    }
    z80_build_flag_tables();
    z80_reset_context(nullptr);
    z80_write_register(Z80_REG_PC, pc);
    z80_write_register(Z80_REG_SP, 0xF000);
}

// Runs one frame's budget per iteration and reports the emulated clock in MHz.
void run_frames(benchmark::State &state) {
    int64_t cycles = 0;
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        cycles += z80_run(FRAME_CYCLES);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["MHz"] = seconds > 0 ? double(cycles) / seconds / 1e6 : 0.0;
}

void BM_MixedExerciser(benchmark::State &state) {
    if (!load_exerciser()) {
        state.SkipWithError("zexdoc.com not found under OMBREL_TESTDATA_DIR");
        return;
    }
    start_at(0x0100, state.range(0) != 0);
    run_frames(state);
}

void BM_TightLoop(benchmark::State &state) {
    // loop: ADD A,C / INC L / LD (HL),A / DEC E / JR NZ,loop / DJNZ loop / JP loop
    static const uint8_t program[] = {0x81, 0x2C, 0x77, 0x1D, 0x20, 0xFA,
                                      0x10, 0xF8, 0xC3, 0x00, 0x80};
    std::memset(memory, 0, sizeof memory);
    std::memcpy(memory + 0x8000, program, sizeof program);
    start_at(0x8000, state.range(0) != 0);
    z80_write_register(Z80_REG_HL, 0x4000);
    run_frames(state);
}

void BM_BusyWait(benchmark::State &state) {
    std::memset(memory, 0, sizeof memory);
    memory[0x8000] = 0x18; // JR $
    memory[0x8001] = 0xFE;
    start_at(0x8000, state.range(0) != 0);
    run_frames(state);
}

} // namespace

uint8_t tesquin_memory_read(uint16_t address) { return memory[address]; }
void tesquin_memory_write(uint16_t address, uint8_t value) { memory[address] = value; }
uint8_t tesquin_port_read(uint16_t) { return 0xFF; }
void tesquin_port_write(uint16_t, uint8_t) {}

BENCHMARK(BM_MixedExerciser)->ArgName("paged")->Arg(0)->Arg(1);
BENCHMARK(BM_TightLoop)->ArgName("paged")->Arg(0)->Arg(1);
BENCHMARK(BM_BusyWait)->ArgName("paged")->Arg(0)->Arg(1);

BENCHMARK_MAIN();
