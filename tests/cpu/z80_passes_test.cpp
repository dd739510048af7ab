// The loop speed-up of repeating passes, on programs whose memory is handed over as pages:
// each run must end exactly where running every instruction ends (the whole context, memory
// and cycles), over runs that continue one another and runs that do not. Loops that poll
// memory, call through a vector, reuse a stack slot or read a quiet port are skipped; loops
// that change memory or the interrupt state, store through a bus function, read other ports,
// leave the quiet state changed or count in a register never are.
#include "tests/cpu/cpu_test_support.h"

#include <cstring>
#include <utility>
#include <vector>

namespace {

struct PassCase {
    const char *name;
    std::vector<uint8_t> program;              // at 0x8000; the rest of memory is 0 (NOP)
    std::vector<std::pair<uint16_t, uint8_t>> data; // bytes set before the run
    std::vector<int> budgets;                  // successive runs
    bool skips;                                // passes are skipped in the paged run
    uint8_t iff1 = 0;
    int nmi_every = 0; // an NMI before every n-th run after the first (handler: RETN)
    bool quiet = false; // port 10 reads by the side, OUT 20 and OUT 30 choose it; all quiet
    int bus_page = -1;  // a page the paged run leaves to the bus functions, its writes counted
};

// Scan lines, then a vertical blank, as the console asks for them.
const std::vector<int> frame_runs = {228, 228, 228, 228, 228, 228, 228, 228, 15960};

const PassCase cases[] = {
    {"two polled bytes ORed and masked",
     // LD A,(7000) / LD H,A / LD A,(7002) / OR H / AND F0 / JR Z,loop
     {0x3A, 0x00, 0x70, 0x67, 0x3A, 0x02, 0x70, 0xB4, 0xE6, 0xF0, 0x28, 0xF4},
     {{0x7000, 0x01}, {0x7002, 0x02}},
     frame_runs,
     true},
    {"BIT of a byte through HL",
     // LD HL,7000 / BIT 0,(HL) / JR Z,loop
     {0x21, 0x00, 0x70, 0xCB, 0x46, 0x28, 0xF9},
     {},
     frame_runs,
     true},
    {"a call through a backward vector, the stack rewritten with the same bytes",
     // 8000: LD A,(7000) / CALL 8020 / OR A / JR Z,8000
     // 8010: LD C,A / XOR A / RET      8020: JP 8010
     {0x3A, 0x00, 0x70, 0xCD, 0x20, 0x80, 0xB7, 0x28, 0xF7, 0, 0, 0, 0, 0, 0, 0,
      0x4F, 0xAF, 0xC9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      0xC3, 0x10, 0x80},
     {{0x7000, 0x33}},
     frame_runs,
     true},
    {"a stack slot written by PUSH, then by CALL, as each pass found it",
     // 8000: PUSH BC / POP BC / CALL 8010 / JR 8000      8010: RET
     {0xC5, 0xC1, 0xCD, 0x10, 0x80, 0x18, 0xF9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xC9},
     {},
     frame_runs,
     true},
    {"a byte stepped up and back down in each pass",
     // LD HL,7000 / INC (HL) / DEC (HL) / LD A,(HL) / OR A / JR Z,loop
     {0x21, 0x00, 0x70, 0x34, 0x35, 0x7E, 0xB7, 0x28, 0xF7},
     {},
     frame_runs,
     true},
    {"JP Z closes the loop",
     // LD A,(7000) / AND A / JP Z,8000
     {0x3A, 0x00, 0x70, 0xA7, 0xCA, 0x00, 0x80},
     {},
     frame_runs,
     true},
    {"EI in the pass sets IFF1 on the first pass only",
     // EI / LD A,(7000) / OR A / JR Z,loop
     {0xFB, 0x3A, 0x00, 0x70, 0xB7, 0x28, 0xF9},
     {},
     frame_runs,
     true},
    {"DI and EI in turn: the registers repeat, IFF1 and IFF2 do not",
     // 8000: LD A,I / JP PE,800A / EI / NOP / XOR A / JR 8000      800A: DI / XOR A / JR 8000
     {0xED, 0x57, 0xEA, 0x0A, 0x80, 0xFB, 0x00, 0xAF, 0x18, 0xF6, 0xF3, 0xAF, 0x18, 0xF2},
     {},
     frame_runs,
     false},
    {"runs shorter than a pass",
     // the call through a vector (74 cycles a pass) in runs of 50
     {0x3A, 0x00, 0x70, 0xCD, 0x20, 0x80, 0xB7, 0x28, 0xF7, 0, 0, 0, 0, 0, 0, 0,
      0x4F, 0xAF, 0xC9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      0xC3, 0x10, 0x80},
     {},
     std::vector<int>(40, 50),
     false},
    {"an NMI between runs",
     {0x3A, 0x00, 0x70, 0x67, 0x3A, 0x02, 0x70, 0xB4, 0xE6, 0xF0, 0x28, 0xF4},
     {{0x0066, 0xED}, {0x0067, 0x45}},
     frame_runs,
     true,
     0,
     3},
    {"an NMI at the loop's head between runs, its return address stored over itself",
     // LD A,(7000) / OR A / JR Z,loop: 29 cycles; each later run is the NMI's 11, RETN's 8
     // and whole passes, so every NMI finds PC on the loop's head
     {0x3A, 0x00, 0x70, 0xB7, 0x28, 0xFA},
     {{0x0066, 0xED}, {0x0067, 0x45}},
     {580, 599, 599, 599, 599, 599, 599},
     true,
     0,
     1},
    {"a counter in memory: the registers repeat, the memory does not",
     // LD A,(7000) / INC A / LD (7000),A / XOR A / JR Z,loop
     {0x3A, 0x00, 0x70, 0x3C, 0x32, 0x00, 0x70, 0xAF, 0x28, 0xF6},
     {},
     frame_runs,
     false},
    {"the same byte stored on each pass to a page the bus keeps",
     // LD HL,6000 / LD (HL),1 / LD A,(7000) / OR A / JR Z,loop
     {0x21, 0x00, 0x60, 0x36, 0x01, 0x3A, 0x00, 0x70, 0xB7, 0x28, 0xF5},
     {},
     frame_runs,
     false,
     0,
     0,
     false,
     0x6000 >> Z80_PAGE_SHIFT},
    {"a polled port",
     // IN A,(10) / AND 1 / JR Z,loop (the port reads 1 from its 40th read on)
     {0xDB, 0x10, 0xE6, 0x01, 0x28, 0xFA},
     {},
     frame_runs,
     false},
    {"quiet reads on both sides, the side chosen again as it was",
     // OUT (30),A / IN A,(10) / LD B,A / OUT (20),A / IN A,(10) / AND B / JR Z,loop
     {0xD3, 0x30, 0xDB, 0x10, 0x47, 0xD3, 0x20, 0xDB, 0x10, 0xA0, 0x28, 0xF4},
     {},
     frame_runs,
     true,
     0,
     0,
     true},
    {"the side flipped in each pass, the registers alike",
     // 8000: IN A,(10) / DEC A / JR Z,800A / OUT (20),A / XOR A / JR 8000
     // 800A: OUT (30),A / XOR A / JR 8000
     {0xDB, 0x10, 0x3D, 0x28, 0x05, 0xD3, 0x20, 0xAF, 0x18, 0xF6, 0xD3, 0x30, 0xAF, 0x18,
      0xF1},
     {},
     frame_runs,
     false,
     0,
     0,
     true},
    {"a quiet port read beside one that is not",
     // IN A,(10) / IN A,(11) / XOR A / JR Z,loop
     {0xDB, 0x10, 0xDB, 0x11, 0xAF, 0x28, 0xF9},
     {},
     frame_runs,
     false,
     0,
     0,
     true},
    {"a count in a register",
     // INC A / JR NZ,loop
     {0x3C, 0x20, 0xFD},
     {},
     frame_runs,
     false},
    {"a branch on R: the passes end alike but differ in length",
     // LD A,R / AND 40 / JR Z,+1 / NOP / XOR A / JR loop
     {0xED, 0x5F, 0xE6, 0x40, 0x28, 0x01, 0x00, 0xAF, 0x18, 0xF6},
     {},
     frame_runs,
     false},
};

int port_reads;
uint8_t port_after_forty(uint16_t) { return ++port_reads >= 40 ? 1 : 0; }

// The quiet state of the cases that have one: a controller's side.
uint8_t side;
uint8_t port_by_side(uint16_t) { return side ? 0x02 : 0x01; }
void choose_side(uint16_t port, uint8_t) {
    if ((port & 0xFF) == 0x20) side = 0;
    if ((port & 0xFF) == 0x30) side = 1;
}

// Writes through the bus function to the page a case leaves to it.
int bus_page;
long long bus_writes;
void count_bus_write(uint16_t address, uint8_t) {
    if (address >> Z80_PAGE_SHIFT == bus_page) ++bus_writes;
}

void set_up(const PassCase &c, bool paged) {
    cpu_fresh();
    for (size_t i = 0; i < c.program.size(); ++i)
        fake_bus.memory[0x8000 + i] = c.program[i];
    for (auto [address, value] : c.data)
        fake_bus.memory[address] = value;
    port_reads = 0;
    fake_bus.port_reader = c.quiet ? port_by_side : port_after_forty;
    fake_bus.on_port_write = c.quiet ? choose_side : nullptr;
    fake_bus.on_memory_write = c.bus_page >= 0 ? count_bus_write : nullptr;
    bus_page = c.bus_page;
    bus_writes = 0;
    side = 0;
    std::memset(z80_quiet_ports, 0, sizeof z80_quiet_ports);
    z80_quiet_state = nullptr;
    z80_quiet_state_size = 0;
    if (c.quiet) {
        z80_quiet_ports[0x10] = Z80_QUIET_READ;
        z80_quiet_ports[0x20] = z80_quiet_ports[0x30] = Z80_QUIET_WRITE;
        z80_quiet_state = &side;
        z80_quiet_state_size = 1;
    }
    z80_write_register(Z80_REG_PC, 0x8000);
    z80_write_register(Z80_REG_SP, 0xF000);
    z80_write_register(Z80_REG_R, 0x7A);
    z80_write_register(Z80_REG_IFF1, c.iff1);
    z80_write_register(Z80_REG_IFF2, c.iff1);
    for (int page = 0; page < Z80_PAGE_COUNT; ++page) {
        const bool handed = paged && page != c.bus_page;
        z80_read_pages[page] = handed ? fake_bus.memory + page * Z80_PAGE_SIZE : nullptr;
        z80_write_pages[page] = handed ? fake_bus.memory + page * Z80_PAGE_SIZE : nullptr;
    }
}

struct Outcome {
    long long cycles = 0;
    Z80Context context;
    std::vector<uint8_t> memory;
    uint8_t side = 0;
    long long bus_writes = 0;
};

// The paged run, continuing or not; or one instruction per run through the bus functions,
// which never skips a pass.
Outcome run_case(const PassCase &c, bool paged, bool continued) {
    set_up(c, paged);
    Outcome o;
    for (size_t n = 0; n < c.budgets.size(); ++n) {
        if (c.nmi_every && n > 0 && n % c.nmi_every == 0) {
            z80_set_line(Z80_LINE_NMI, Z80_LINE_RAISED);
            z80_set_line(Z80_LINE_NMI, Z80_LINE_CLEAR);
        }
        if (!paged)
            o.cycles += run_stepped(c.budgets[n]);
        else if (continued && n > 0)
            o.cycles += z80_run_on(c.budgets[n]);
        else
            o.cycles += z80_run(c.budgets[n]);
    }
    o.context = z80_context;
    o.memory.assign(fake_bus.memory, fake_bus.memory + sizeof fake_bus.memory);
    o.side = side;
    o.bus_writes = bus_writes;
    set_up(PassCase{}, false);
    return o;
}

TEST(Z80Passes, SkippedPassesEndWhereEveryInstructionEnds) {
    for (const PassCase &c : cases) {
        const Outcome stepped = run_case(c, false, false);
        for (bool continued : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (continued ? ", continued runs" : ""));
            const uint64_t skipped_before = z80_skipped_passes;
            const Outcome fast = run_case(c, true, continued);
            const uint64_t skipped = z80_skipped_passes - skipped_before;
            EXPECT_EQ(fast.cycles, stepped.cycles);
            EXPECT_EQ(std::memcmp(&fast.context, &stepped.context, sizeof(Z80Context)), 0)
                << "PC 0x" << std::hex << fast.context.pc.w.l << " (stepped 0x"
                << stepped.context.pc.w.l << "), AF 0x" << fast.context.af.w.l << " (0x"
                << stepped.context.af.w.l << "), R 0x" << unsigned(fast.context.r) << " (0x"
                << unsigned(stepped.context.r) << "), IFF1/IFF2 " << unsigned(fast.context.iff1)
                << "/" << unsigned(fast.context.iff2) << " (" << unsigned(stepped.context.iff1)
                << "/" << unsigned(stepped.context.iff2) << ")";
            EXPECT_TRUE(fast.memory == stepped.memory);
            EXPECT_EQ(fast.side, stepped.side);
            EXPECT_EQ(fast.bus_writes, stepped.bus_writes) << "writes through the bus function";
            if (c.skips)
                EXPECT_GT(skipped, 50u) << "the loop was not skipped";
            else
                EXPECT_EQ(skipped, 0u) << "a loop of this kind was skipped";
        }
    }
}

TEST(Z80Passes, ContinuedRunsSkipPassesThatSpanTheirEnds) {
    // 114-cycle passes in 228-cycle runs: a pass fits a run's rest only now and then, so
    // passes are skipped within scan lines only when the watch goes on from run to run.
    // LD A,(7000) / CALL 8020 / OR A / JR Z,8000; 8010: 11 NOPs, XOR A, RET; 8020: JP 8010
    PassCase c = {"long passes in scan lines",
                  {0x3A, 0x00, 0x70, 0xCD, 0x20, 0x80, 0xB7, 0x28, 0xF7, 0, 0, 0, 0, 0, 0, 0,
                   0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xAF, 0xC9,
                   0, 0, 0, 0xC3, 0x10, 0x80},
                  {},
                  std::vector<int>(200, 228),
                  true};
    const Outcome stepped = run_case(c, false, false);
    uint64_t before = z80_skipped_passes;
    const Outcome separate = run_case(c, true, false);
    const uint64_t skipped_separately = z80_skipped_passes - before;
    before = z80_skipped_passes;
    const Outcome continued = run_case(c, true, true);
    const uint64_t skipped_continued = z80_skipped_passes - before;
    for (const Outcome *o : {&separate, &continued}) {
        EXPECT_EQ(o->cycles, stepped.cycles);
        EXPECT_EQ(std::memcmp(&o->context, &stepped.context, sizeof(Z80Context)), 0);
        EXPECT_TRUE(o->memory == stepped.memory);
    }
    EXPECT_EQ(skipped_separately, 0u);
    EXPECT_GT(skipped_continued, 0u);
}

} // namespace
