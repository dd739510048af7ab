// Memory pages the core reads and writes itself: a run with pages handed over must be the run
// through the bus functions, byte for byte and cycle for cycle, whichever pages are handed
// over, and a handed-over page must not reach the bus functions at all.
#include "tests/cpu/cpu_test_support.h"

#include <cstring>
#include <random>
#include <vector>

namespace {

// Which pages the core gets, for reads and for writes, by page number.
struct PageMap {
    const char *name;
    bool (*read)(int page);
    bool (*write)(int page);
};

bool none(int) { return false; }
bool all(int) { return true; }
bool even(int page) { return page % 2 == 0; }
bool every_third(int page) { return page % 3 == 0; }
bool upper_half(int page) { return page >= Z80_PAGE_COUNT / 2; }

void hand_over(const PageMap &map) {
    for (int page = 0; page < Z80_PAGE_COUNT; ++page) {
        uint8_t *memory = fake_bus.memory + page * Z80_PAGE_SIZE;
        z80_read_pages[page] = map.read(page) ? memory : nullptr;
        z80_write_pages[page] = map.write(page) ? memory : nullptr;
    }
}

// Everything a run leaves behind: the cycles of every slice, the whole context after each, the
// port log and the memory at the end.
struct RunRecord {
    std::vector<int> cycles;
    std::vector<Z80Context> contexts;
    std::vector<FakePortAccess> ports;
    std::vector<uint8_t> memory;
};

uint8_t port_answer(uint16_t port) { return uint8_t(port * 7 + 3); }

// Random bytes run as a program: every kind of instruction, with its operands, stack and
// (IX+d) accesses spread over the whole address space and across page edges. An NMI between
// slices ends HALTs; interrupt mode 2 answers IRQs from a random table.
RunRecord run_random_program(unsigned seed, const PageMap &map) {
    cpu_fresh();
    std::mt19937 random(seed);
    for (uint8_t &byte : fake_bus.memory)
        byte = uint8_t(random());
    fake_bus.port_reader = port_answer;
    z80_write_register(Z80_REG_PC, random() & 0xFFFF);
    z80_write_register(Z80_REG_SP, random() & 0xFFFF);
    z80_write_register(Z80_REG_IX, random() & 0xFFFF);
    z80_write_register(Z80_REG_IY, random() & 0xFFFF);
    hand_over(map);
    RunRecord record;
    for (int slice = 0; slice < 400; ++slice) {
        record.cycles.push_back(z80_run(228));
        record.contexts.push_back(z80_context);
        if (slice % 5 == 4) {
            z80_set_line(Z80_LINE_NMI, Z80_LINE_RAISED);
            z80_set_line(Z80_LINE_NMI, Z80_LINE_CLEAR);
        }
    }
    record.ports = fake_bus.ports;
    record.memory.assign(fake_bus.memory, fake_bus.memory + sizeof fake_bus.memory);
    hand_over({"none", none, none});
    return record;
}

class Z80Pages : public ::testing::Test {
  protected:
    void TearDown() override { hand_over({"none", none, none}); }
};

TEST_F(Z80Pages, RunsThroughPagesAreTheRunsThroughTheBusFunctions) {
    const PageMap maps[] = {
        {"all pages", all, all},
        {"reads only", all, none},
        {"writes only", none, all},
        {"even pages", even, even},
        {"reads on even pages, writes on every third", even, every_third},
        {"upper half", upper_half, upper_half},
    };
    for (unsigned seed = 1; seed <= 12; ++seed) {
        const RunRecord reference = run_random_program(seed, {"none", none, none});
        for (const PageMap &map : maps) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", " << map.name);
            const RunRecord paged = run_random_program(seed, map);
            ASSERT_EQ(paged.cycles, reference.cycles);
            for (size_t n = 0; n < paged.contexts.size(); ++n)
                ASSERT_EQ(std::memcmp(&paged.contexts[n], &reference.contexts[n],
                                      sizeof(Z80Context)),
                          0)
                    << "context after slice " << n;
            ASSERT_EQ(paged.ports.size(), reference.ports.size());
            for (size_t n = 0; n < paged.ports.size(); ++n) {
                ASSERT_EQ(paged.ports[n].port, reference.ports[n].port) << "access " << n;
                ASSERT_EQ(paged.ports[n].value, reference.ports[n].value) << "access " << n;
                ASSERT_EQ(paged.ports[n].write, reference.ports[n].write) << "access " << n;
            }
            ASSERT_TRUE(paged.memory == reference.memory);
        }
    }
}

TEST_F(Z80Pages, AHandedOverPageNeverReachesTheBusFunctions) {
    // Reads of the lower half and writes of the upper half are handed over: the functions see
    // only the other half's accesses, and the accesses still happen.
    std::vector<uint16_t> reads, writes;
    static std::vector<uint16_t> *read_log, *write_log;
    read_log = &reads;
    write_log = &writes;
    cpu_fresh();
    fake_bus.on_memory_read = [](uint16_t address) { read_log->push_back(address); };
    fake_bus.on_memory_write = [](uint16_t address, uint8_t) { write_log->push_back(address); };
    hand_over({"lower reads, upper writes", [](int page) { return page < Z80_PAGE_COUNT / 2; },
               upper_half});
    // LD HL,0x7FFF / LD A,(HL) / INC HL / LD (HL),A / LD B,(HL) / LD (0x7FFF),A / HALT at 0x0000
    fake_bus_load(0x0000, {0x21, 0xFF, 0x7F, 0x7E, 0x23, 0x77, 0x46, 0x32, 0xFF, 0x7F, 0x76});
    fake_bus.memory[0x7FFF] = 0x5C;
    z80_run(50);
    EXPECT_EQ(fake_bus.memory[0x8000], 0x5C); // written through the page
    EXPECT_EQ(z80_read_register(Z80_REG_BC) >> 8, 0x5Cu);
    EXPECT_EQ(reads, (std::vector<uint16_t>{0x8000}));  // LD B,(HL) alone reads the upper half
    EXPECT_EQ(writes, (std::vector<uint16_t>{0x7FFF})); // LD (0x7FFF),A alone writes the lower
}

} // namespace
