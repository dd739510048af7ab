// The busy-loop speed-ups (jumps to themselves or over one short instruction, counted DEC
// loops, HALT) checked against an oracle: the same program run one instruction at a time,
// which never collapses a loop. Registers, R, memory and the cycles charged must match; the
// fast run must also really have collapsed the loop (far fewer reads of the loop's bytes), or
// not have touched it where the loop's shape rules a speed-up out. Replaced cycle tables with
// zero costs must neither crash nor change the result.
#include "tests/cpu/cpu_test_support.h"

#include <cstring>
#include <utility>
#include <vector>

namespace {

enum Collapse { COLLAPSES, NOT_COLLAPSED, EITHER };

struct LoopCase {
    const char *name;
    std::vector<uint8_t> program; // at 0x8000; the rest of memory is NOPs
    unsigned bc, de, hl;
    uint8_t iff1;
    std::vector<int> budgets; // successive z80_run calls
    Collapse collapse;
    std::vector<std::pair<int, int>> main_costs = {};  // replaced entries of the main table
    std::vector<std::pair<int, int>> extra_costs = {}; // replaced entries of the extra table
    // For loops that cost nothing per pass and would never end: after `exit_after` fetches
    // at `exit_watch`, the byte at `exit_patch` becomes `exit_value`, which opens the loop.
    int exit_after = 0;
    uint16_t exit_watch = 0, exit_patch = 0;
    uint8_t exit_value = 0;
    uint16_t entry = 0x8000;   // where the run starts
    bool request_held = false; // IM 1 with the maskable line raised before the run
};

uint8_t main_table[256], extra_table[256];
const LoopCase *current;
int watched_fetches;
uint64_t loop_reads; // reads inside the program's bytes

void watch_reads(uint16_t address) {
    if (address >= 0x8000 && address - 0x8000u < current->program.size()) ++loop_reads;
    if (current->exit_after && address == current->exit_watch &&
        ++watched_fetches == current->exit_after)
        fake_bus.memory[current->exit_patch] = current->exit_value;
}

void set_up(const LoopCase &c) {
    cpu_fresh();
    std::memcpy(main_table, z80_cycles_main, 256);
    std::memcpy(extra_table, z80_cycles_extra, 256);
    for (auto [op, cost] : c.main_costs)
        main_table[op] = cost;
    for (auto [op, cost] : c.extra_costs)
        extra_table[op] = cost;
    z80_replace_cycle_table(Z80_CYCLES_MAIN, main_table);
    z80_replace_cycle_table(Z80_CYCLES_EXTRA, extra_table);
    for (size_t i = 0; i < c.program.size(); ++i)
        fake_bus.memory[(0x8000 + i) & 0xFFFF] = c.program[i];
    current = &c;
    watched_fetches = 0;
    loop_reads = 0;
    fake_bus.on_memory_read = watch_reads;
    z80_write_register(Z80_REG_PC, c.entry);
    z80_write_register(Z80_REG_SP, 0xF000);
    z80_write_register(Z80_REG_AF, 0x0000);
    z80_write_register(Z80_REG_BC, c.bc);
    z80_write_register(Z80_REG_DE, c.de);
    z80_write_register(Z80_REG_HL, c.hl);
    z80_write_register(Z80_REG_R, 0x7A);
    z80_write_register(Z80_REG_IFF1, c.iff1);
    z80_write_register(Z80_REG_IFF2, c.iff1);
    if (c.request_held) {
        z80_write_register(Z80_REG_IM, 1);
        z80_set_line(Z80_LINE_IRQ, Z80_LINE_RAISED);
    }
}

void check_against_stepping(const LoopCase &c) {
    set_up(c);
    long long fast = 0;
    for (int budget : c.budgets)
        fast += z80_run(budget);
    CpuSnapshot fast_state = cpu_snapshot(fast);
    uint64_t fast_reads = loop_reads;

    set_up(c);
    long long stepped = 0;
    for (int budget : c.budgets)
        stepped += run_stepped(budget);
    CpuSnapshot stepped_state = cpu_snapshot(stepped);
    uint64_t stepped_reads = loop_reads;

    EXPECT_TRUE(same_state(fast_state, stepped_state)) << c.name;
    if (c.collapse == COLLAPSES) {
        EXPECT_LT(fast_reads * 2, stepped_reads) << c.name << ": the loop was not collapsed";
    } else if (c.collapse == NOT_COLLAPSED) {
        EXPECT_EQ(fast_reads, stepped_reads) << c.name << ": a loop of this shape was collapsed";
    }
    cpu_restore_cycle_tables();
}

// Loops with the standard tables.
const LoopCase standard_loops[] = {
    {"JR $", {0x18, 0xFE}, 0, 0, 0, 0, {1012}, COLLAPSES},
    {"JR $ over scan-line budgets", {0x18, 0xFE}, 0, 0, 0, 0, {298, 298, 298, 2384}, COLLAPSES},
    {"JP $", {0xC3, 0x00, 0x80}, 0, 0, 0, 0, {105}, COLLAPSES},
    {"NOP; JR $-1", {0x00, 0x18, 0xFD}, 0, 0, 0, 0, {1000}, COLLAPSES},
    {"NOP; JP $-1", {0x00, 0xC3, 0x00, 0x80}, 0, 0, 0, 0, {999}, COLLAPSES},
    {"EI; JR $-1 with interrupts on", {0xFB, 0x18, 0xFD}, 0, 0, 0, 1, {1000}, COLLAPSES},
    {"EI; JR $-1 with interrupts off", {0xFB, 0x18, 0xFD}, 0, 0, 0, 0, {1000}, COLLAPSES},
    {"LD SP,nn; JR $-3", {0x31, 0x00, 0xF0, 0x18, 0xFB}, 0, 0, 0, 0, {1000, 333}, COLLAPSES},
    {"DD JR $", {0xDD, 0x18, 0xFE}, 0, 0, 0, 0, {1000}, COLLAPSES},
    {"HALT", {0x76}, 0, 0, 0, 0, {298, 2384, 1}, COLLAPSES},
    {"DD HALT", {0xDD, 0x76}, 0, 0, 0, 0, {298, 2384}, COLLAPSES},
    {"DEC BC loop, BC 0x0010", {0x0B, 0x78, 0xB1, 0x20, 0xFB}, 0x0010, 0, 0, 0, {1006}, COLLAPSES},
    {"DEC BC loop, BC 0x0100", {0x0B, 0x78, 0xB1, 0x20, 0xFB}, 0x0100, 0, 0, 0, {1006}, COLLAPSES},
    {"DEC BC loop over scan lines",
     {0x0B, 0x78, 0xB1, 0x20, 0xFB},
     0x0400,
     0,
     0,
     0,
     {298, 298, 298, 298, 2384, 2384, 2384, 2384, 2384, 2384, 2384},
     COLLAPSES},
    {"DEC BC loop, LD A,C; OR B",
     {0x0B, 0x79, 0xB0, 0x20, 0xFB},
     0x0300,
     0,
     0,
     0,
     {5000},
     COLLAPSES},
    {"DEC DE loop", {0x1B, 0x7A, 0xB3, 0x20, 0xFB}, 0, 0x0300, 0, 0, {5000}, COLLAPSES},
    {"DEC DE loop, LD A,E; OR D",
     {0x1B, 0x7B, 0xB2, 0x20, 0xFB},
     0,
     0x0300,
     0,
     0,
     {5000},
     COLLAPSES},
    {"DEC HL loop", {0x2B, 0x7C, 0xB5, 0x20, 0xFB}, 0, 0, 0x0300, 0, {5000}, COLLAPSES},
    {"DEC HL loop, LD A,L; OR H",
     {0x2B, 0x7D, 0xB4, 0x20, 0xFB},
     0,
     0,
     0x0300,
     0,
     {5000},
     COLLAPSES},
    {"DEC BC loop closed by JP NZ",
     {0x0B, 0x78, 0xB1, 0xC2, 0x00, 0x80},
     0x0300,
     0,
     0,
     0,
     {5000},
     COLLAPSES},
    {"DEC BC loop running out within the budget",
     {0x0B, 0x78, 0xB1, 0x20, 0xFB},
     0x0020,
     0,
     0,
     0,
     {5000},
     COLLAPSES},
    {"DEC BC with BC 2", {0x0B, 0x78, 0xB1, 0x20, 0xFB}, 0x0002, 0, 0, 0, {1000}, NOT_COLLAPSED},
    {"DEC BC loop via JP NZ elsewhere",
     {0x0B, 0x78, 0xB1, 0xC2, 0x10, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xC3, 0x00, 0x80},
     0x0300,
     0,
     0,
     0,
     {3000},
     NOT_COLLAPSED},
};

TEST(Z80SpeedUps, CollapsedLoopsMatchStepping) {
    for (const LoopCase &c : standard_loops)
        check_against_stepping(c);
}

TEST(Z80SpeedUps, TheDecLoopAtTheTopOfMemoryIsNotCollapsed) {
    // DEC BC at 0xFFFB: its LD A,B would be at 0xFFFC.
    LoopCase c = {"DEC BC loop at 0xFFFB", {}, 0x0300, 0, 0, 0, {3000}, NOT_COLLAPSED};
    c.program.assign(0x7FFB, 0x00);
    c.program.insert(c.program.end(), {0x0B, 0x78, 0xB1, 0x20, 0xFB});
    check_against_stepping(c);
}

// Entered at its jump with IFF1 still 0, EI; JR $-1 holds an EI that changes something, so
// the loop must not be collapsed: a held request is taken after the first EI and the jump that
// follows it. The handler samples R and halts; a response taken inside a call is charged to
// the call's result only, so R and the cycle totals after it are not compared with stepping.
TEST(Z80SpeedUps, TheEiLoopEnteredAtItsJumpTakesAHeldRequestWhereSteppingDoes) {
    LoopCase c = {"JR to EI; JR $-1 with a request held",
                  {0xFB, 0x18, 0xFD},
                  0,
                  0,
                  0,
                  0,
                  {1000},
                  NOT_COLLAPSED};
    c.entry = 0x8001;
    c.request_held = true;
    struct Outcome {
        unsigned pc, a, sp, pushed, iff1, iff2, halted;
        uint64_t loop_reads;
    } runs[2];
    for (int stepped = 0; stepped < 2; stepped++) {
        set_up(c);
        fake_bus_load(0x0038, {0xED, 0x5F, 0x76}); // LD A,R; HALT
        for (int budget : c.budgets)
            stepped ? run_stepped(budget) : z80_run(budget);
        const unsigned sp = z80_read_register(Z80_REG_SP);
        runs[stepped] = {z80_read_register(Z80_REG_PC),
                         z80_read_register(Z80_REG_AF) >> 8,
                         sp,
                         fake_bus_word(uint16_t(sp)),
                         z80_read_register(Z80_REG_IFF1),
                         z80_read_register(Z80_REG_IFF2),
                         z80_read_register(Z80_REG_HALT),
                         loop_reads};
        cpu_restore_cycle_tables();
    }
    const Outcome &fast = runs[0], &step = runs[1];
    EXPECT_EQ(step.pc, 0x003Au) << "fixture: the stepped run reaches the handler's HALT";
    EXPECT_EQ(step.pushed, 0x8000u) << "fixture: the request is taken after the first EI";
    EXPECT_EQ(fast.pc, step.pc);
    EXPECT_EQ(fast.a, step.a) << "R sampled by the handler: the response came at another pass";
    EXPECT_EQ(fast.sp, step.sp);
    EXPECT_EQ(fast.pushed, step.pushed);
    EXPECT_EQ(fast.iff1, step.iff1);
    EXPECT_EQ(fast.iff2, step.iff2);
    EXPECT_EQ(fast.halted, step.halted);
    EXPECT_EQ(fast.loop_reads, step.loop_reads) << "a loop of this shape was collapsed";
}

TEST(Z80SpeedUps, DecLoopsChargeWhatThePassesCost) {
    // The pass of a counted loop is DEC, LD, OR and the taken jump; with dearer entries for
    // each of them the collapsed loop must still charge exactly what the passes cost.
    const LoopCase priced[] = {
        {"dearer DEC BC",
         {0x0B, 0x78, 0xB1, 0x20, 0xFB},
         0x0300,
         0,
         0,
         0,
         {5000},
         COLLAPSES,
         {{0x0B, 9}}},
        {"dearer LD A,E and OR D",
         {0x1B, 0x7B, 0xB2, 0x20, 0xFB},
         0,
         0x0300,
         0,
         0,
         {5000},
         COLLAPSES,
         {{0x7B, 5}, {0xB2, 6}}},
        {"dearer taken JR NZ",
         {0x2B, 0x7C, 0xB5, 0x20, 0xFB},
         0,
         0,
         0x0300,
         0,
         {5000},
         COLLAPSES,
         {},
         {{0x20, 9}}},
        {"dearer JP NZ",
         {0x0B, 0x78, 0xB1, 0xC2, 0x00, 0x80},
         0x0300,
         0,
         0,
         0,
         {5000},
         COLLAPSES,
         {{0xC2, 13}}},
    };
    for (const LoopCase &c : priced)
        check_against_stepping(c);
}

TEST(Z80SpeedUps, JumpLoopsChargeWhatThePassesCost) {
    const LoopCase priced[] = {
        {"dearer JR", {0x00, 0x18, 0xFD}, 0, 0, 0, 0, {1000}, COLLAPSES, {{0x18, 13}}},
        {"dearer LD SP,nn",
         {0x31, 0x00, 0xF0, 0x18, 0xFB},
         0,
         0,
         0,
         0,
         {1000},
         COLLAPSES,
         {{0x31, 11}}},
        {"EI dearer than NOP", {0xFB, 0x18, 0xFD}, 0, 0, 0, 1, {1000}, COLLAPSES, {{0xFB, 7}}},
    };
    for (const LoopCase &c : priced)
        check_against_stepping(c);
}

TEST(Z80SpeedUps, ZeroCostTablesNeitherCrashNorChangeTheResult) {
    // Each loop is priced at nothing per pass, so a speed-up that divides by a pass's cost
    // would divide by zero. The jump loops would then never end on their own; the exit patch
    // opens them after a while, identically in both runs.
    const LoopCase free_loops[] = {
        {"free JR $",
         {0x18, 0xFE, 0x76},
         0,
         0,
         0,
         0,
         {400},
         EITHER,
         {{0x18, 0}},
         {},
         50,
         0x8000,
         0x8001,
         0x00},
        {"free JP $",
         {0xC3, 0x00, 0x80, 0x76},
         0,
         0,
         0,
         0,
         {400},
         EITHER,
         {{0xC3, 0}},
         {},
         50,
         0x8000,
         0x8001,
         0x03},
        {"free DD JR $",
         {0xDD, 0x18, 0xFE, 0x76},
         0,
         0,
         0,
         0,
         {400},
         EITHER,
         {{0x18, 0}},
         {},
         50,
         0x8001,
         0x8002,
         0x00},
        {"free NOP; JR $-1",
         {0x00, 0x18, 0xFD, 0x76},
         0,
         0,
         0,
         0,
         {400},
         EITHER,
         {{0x00, 0}, {0x18, 0}},
         {},
         50,
         0x8001,
         0x8002,
         0x00},
        {"free LD SP,nn; JR $-3",
         {0x31, 0x00, 0xF0, 0x18, 0xFB, 0x76},
         0,
         0,
         0,
         0,
         {400},
         EITHER,
         {{0x31, 0}, {0x18, 0}},
         {},
         50,
         0x8003,
         0x8004,
         0x00},
        {"free DEC BC loop",
         {0x0B, 0x78, 0xB1, 0x20, 0xFB},
         0x0300,
         0,
         0,
         0,
         {400},
         EITHER,
         {{0x0B, 0}, {0x78, 0}, {0xB1, 0}, {0x20, 0}},
         {{0x20, 0}}},
        {"free DEC DE loop closed by JP NZ",
         {0x1B, 0x7A, 0xB3, 0xC2, 0x00, 0x80},
         0,
         0x0300,
         0,
         0,
         {400},
         EITHER,
         {{0x1B, 0}, {0x7A, 0}, {0xB3, 0}, {0xC2, 0}}},
        {"free passes but a dear DEC",
         {0x0B, 0x78, 0xB1, 0x20, 0xFB},
         0x0300,
         0,
         0,
         0,
         {4000},
         EITHER,
         {{0x78, 0}, {0xB1, 0}, {0x20, 0}},
         {{0x20, 0}}},
    };
    for (const LoopCase &c : free_loops)
        check_against_stepping(c);
}

} // namespace
