// The run loop's budget rules, z80_burn_cycles, register access by number, the reset state,
// context copies and the descriptive texts.
#include "tests/cpu/cpu_test_support.h"

#include <cstring>
#include <string>

namespace {

class Z80Run : public ::testing::Test {
  protected:
    void SetUp() override {
        cpu_fresh();
        z80_write_register(Z80_REG_PC, 0x8000);
    }
};

// ---- Budgets ----

struct BudgetCase {
    const char *name;
    int budget;
    int owed; // extra cycles owed before the call
    int result;
    int instructions; // NOPs executed (R steps)
};

TEST_F(Z80Run, BudgetsOfNopRuns) {
    const BudgetCase cases[] = {
        {"0 runs one instruction", 0, 0, 4, 1},
        {"negative runs one instruction", -50, 0, 4, 1},
        {"1 runs one", 1, 0, 4, 1},
        {"4 runs one", 4, 0, 4, 1},
        {"5 runs two", 5, 0, 8, 2},
        {"owed cycles shorten the budget", 2384, 11, 2387, 594},
        {"owed beyond the budget still runs one", 4, 11, 15, 1},
    };
    for (const BudgetCase &c : cases) {
        cpu_fresh();
        z80_write_register(Z80_REG_PC, 0x8000);
        z80_context.extra_cycles = c.owed;
        EXPECT_EQ(z80_run(c.budget), c.result) << c.name;
        EXPECT_EQ(cpu_r(), unsigned(c.instructions) & 0x7F) << c.name;
        EXPECT_EQ(z80_read_register(Z80_REG_PC), 0x8000u + c.instructions) << c.name;
        EXPECT_EQ(z80_context.extra_cycles, 0) << c.name;
    }
}

TEST_F(Z80Run, TheLastInstructionOvershootsAndTheNextCallStartsFromItsOwnBudget) {
    // NOP (4) leaves 3 of 7; LD (IX+5),n (19) then runs and ends the budget at -16.
    fake_bus_load(0x8000, {0x00, 0xDD, 0x36, 0x05, 0x07, 0x00, 0x00, 0x00});
    EXPECT_EQ(z80_run(7), 23);
    EXPECT_EQ(z80_cycles_left, -16);
    EXPECT_EQ(z80_run(8), 8); // two NOPs: the overshoot is not carried
    EXPECT_EQ(z80_read_register(Z80_REG_PC), 0x8007u);
}

TEST_F(Z80Run, AnNmiBetweenCallsIsChargedToTheNextCall) {
    z80_set_line(Z80_LINE_NMI, Z80_LINE_RAISED);
    z80_set_line(Z80_LINE_NMI, Z80_LINE_CLEAR);
    EXPECT_EQ(z80_read_register(Z80_REG_PC), 0x0066u);
    unsigned r = cpu_r();
    EXPECT_EQ(z80_run(2384), 2387); // 594 NOPs (2,376 cycles) and the 11 owed
    EXPECT_EQ(cpu_r() - r, 594u % 128);
    EXPECT_EQ(z80_run(100), 100); // owed once only
}

void raise_nmi_on_port_write(uint16_t, uint8_t) {
    z80_set_line(Z80_LINE_NMI, Z80_LINE_RAISED);
    z80_set_line(Z80_LINE_NMI, Z80_LINE_CLEAR);
}

TEST_F(Z80Run, AnNmiDuringACallIsChargedToItsResultOnly) {
    // OUT (0xBF),A at 0x8000, then NOPs; the handler at 0x0066 is NOPs too.
    fake_bus_load(0x8000, {0xD3, 0xBF});
    fake_bus.on_port_write = raise_nmi_on_port_write;
    // OUT (11), then 22 NOPs reach 99 and one more ends at 103; plus 11 owed.
    EXPECT_EQ(z80_run(100), 103 + 11);
    EXPECT_EQ(fake_bus_word(z80_read_register(Z80_REG_SP)), 0x8002u);
    EXPECT_EQ(z80_run(100), 100);
}

// ---- z80_burn_cycles ----

TEST_F(Z80Run, BurnCyclesSpendsWholeNopSteps) {
    const struct {
        int cycles, r_steps, spent;
    } cases[] = {{0, 0, 0}, {-7, 0, 0}, {1, 1, 4}, {4, 1, 4}, {5, 2, 8}, {1000, 250, 1000}};
    for (const auto &c : cases) {
        cpu_fresh();
        z80_write_register(Z80_REG_R, 0x7E);
        z80_cycles_left = 5000;
        z80_burn_cycles(c.cycles);
        EXPECT_EQ(z80_cycles_left, 5000 - c.spent) << c.cycles;
        EXPECT_EQ((z80_context.r - 0x7E) & 0xFF, c.r_steps) << c.cycles;
        EXPECT_EQ(cpu_r(), unsigned((0x7E + c.r_steps) & 0x7F)) << c.cycles;
        EXPECT_EQ(z80_read_register(Z80_REG_PC), 0u) << c.cycles;
    }
}

void burn_on_port_write(uint16_t, uint8_t) { z80_burn_cycles(40); }

TEST_F(Z80Run, BurningFromABusFunctionShortensTheRun) {
    fake_bus_load(0x8000, {0xD3, 0x00});
    fake_bus.on_port_write = burn_on_port_write;
    // OUT costs 11 and burns 40: 51; then NOPs to 100 (13 of them reach 103).
    EXPECT_EQ(z80_run(100), 103);
    EXPECT_EQ(z80_read_register(Z80_REG_PC), 0x8002u + 13);
}

// ---- Register access by number ----

TEST_F(Z80Run, ResetState) {
    z80_write_register(Z80_REG_AF, 0x1234);
    z80_set_acknowledge_callback(+[](int) { return 0; });
    z80_reset_context(nullptr);
    const struct {
        int number;
        unsigned value;
    } expect[] = {{Z80_REG_PC, 0},      {Z80_REG_SP, 0},      {Z80_REG_AF, 0x0040},
                  {Z80_REG_BC, 0},      {Z80_REG_DE, 0},      {Z80_REG_HL, 0},
                  {Z80_REG_IX, 0xFFFF}, {Z80_REG_IY, 0xFFFF}, {Z80_REG_AF_ALT, 0},
                  {Z80_REG_R, 0},       {Z80_REG_I, 0},       {Z80_REG_IM, 0},
                  {Z80_REG_IFF1, 0},    {Z80_REG_IFF2, 0},    {Z80_REG_HALT, 0},
                  {Z80_REG_NMI, 0},     {Z80_REG_IRQ, 0}};
    for (const auto &e : expect)
        EXPECT_EQ(z80_read_register(e.number), e.value) << e.number;
    EXPECT_EQ(z80_context.acknowledge_callback, nullptr);
    EXPECT_EQ(z80_context.requesting_device, -1);
    EXPECT_EQ(z80_context.serving_device, -1);
    EXPECT_EQ(z80_context.device_count, 0);
}

TEST_F(Z80Run, RegistersWriteAndReadBackByNumber) {
    const struct {
        int number;
        unsigned written, read;
    } cases[] = {
        {Z80_REG_PC, 0x12345, 0x2345},
        {Z80_REG_SP, 0xFFFE, 0xFFFE},
        {Z80_REG_AF, 0xA5C3, 0xA5C3},
        {Z80_REG_BC, 0x10203, 0x0203},
        {Z80_REG_DE, 0xBEEF, 0xBEEF},
        {Z80_REG_HL, 0x4000, 0x4000},
        {Z80_REG_IX, 0x1111, 0x1111},
        {Z80_REG_IY, 0x2222, 0x2222},
        {Z80_REG_AF_ALT, 0x3333, 0x3333},
        {Z80_REG_BC_ALT, 0x4444, 0x4444},
        {Z80_REG_DE_ALT, 0x5555, 0x5555},
        {Z80_REG_HL_ALT, 0x6666, 0x6666},
        {Z80_REG_R, 0x185, 0x85},
        {Z80_REG_I, 0x1FE, 0xFE},
        {Z80_REG_IM, 2, 2},
        {Z80_REG_IFF1, 1, 1},
        {Z80_REG_IFF2, 1, 1},
        {Z80_REG_HALT, 1, 1},
        {Z80_REG_DC0, 3, 3},
        {Z80_REG_DC3, 0x102, 2},
    };
    for (const auto &c : cases) {
        cpu_fresh();
        z80_write_register(c.number, c.written);
        EXPECT_EQ(z80_read_register(c.number), c.read) << c.number;
    }
    // The upper halves of the pair slots stay 0.
    z80_write_register(Z80_REG_BC, 0xFFFFFFFF);
    EXPECT_EQ(z80_context.bc.d, 0xFFFFu);
}

TEST_F(Z80Run, OutOfRangeNumbersReadZeroAndWriteNothing) {
    cpu_set_main(0x1111, 0x2222, 0x3333, 0x4444);
    z80_write_register(Z80_REG_SP, 0x9000);
    Z80Context before;
    z80_copy_context_out(&before);
    for (int number : {0, 25, 26, 64, 1000}) {
        EXPECT_EQ(z80_read_register(number), 0u) << number;
        z80_write_register(number, 0xFFFF);
    }
    z80_write_register(Z80_REG_PREV_PC, 0x1234);
    Z80Context after;
    z80_copy_context_out(&after);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    EXPECT_EQ(fake_bus.memory_writes, 0u);
}

TEST_F(Z80Run, StackWordsByNumber) {
    fake_bus_load(0xFFFC, {0x11, 0x22, 0x33, 0x44});
    const struct {
        int number;
        unsigned sp, read;
    } cases[] = {{-2, 0xFFFE, 0x4433},
                 {-2, 0xFFFF, 0},
                 {-3, 0xFFFC, 0x4433},
                 {-2, 0xFFFC, 0x2211},
                 {-4, 0xFFFC, 0}};
    for (const auto &c : cases) {
        z80_write_register(Z80_REG_SP, c.sp);
        EXPECT_EQ(z80_read_register(c.number), c.read) << c.number << " SP " << c.sp;
    }
    z80_write_register(Z80_REG_SP, 0xFFFC);
    z80_write_register(-3, 0xBEEF);
    EXPECT_EQ(fake_bus_word(0xFFFE), 0xBEEFu);
    uint64_t writes = fake_bus.memory_writes;
    z80_write_register(Z80_REG_SP, 0xFFFF);
    z80_write_register(-2, 0x1234); // would reach 0xFFFF: refused
    EXPECT_EQ(fake_bus.memory_writes, writes);
    EXPECT_EQ(fake_bus.memory[0xFFFF], 0xBE);
}

TEST_F(Z80Run, RKeepsItsWrittenBitSeven) {
    const struct {
        unsigned written;
        int nops;
        unsigned read;
    } cases[] = {{0x85, 3, 0x88}, {0x7F, 1, 0x00}, {0x80, 1, 0x81}, {0xFF, 1, 0x80}};
    for (const auto &c : cases) {
        cpu_fresh();
        z80_write_register(Z80_REG_R, c.written);
        z80_run(4 * c.nops - 3);
        EXPECT_EQ(cpu_r(), c.read) << std::hex << c.written;
    }
    // LD R,A then LD A,R: the second instruction's two steps show.
    cpu_fresh();
    fake_bus_load(0, {0xED, 0x4F, 0xED, 0x5F});
    z80_write_register(Z80_REG_AF, 0x8500);
    z80_run(0);
    z80_run(0);
    EXPECT_EQ(z80_read_register(Z80_REG_AF) >> 8, 0x87u);
}

TEST_F(Z80Run, NmiRegisterWriteTakesAnNmiOnAChange) {
    z80_write_register(Z80_REG_SP, 0x9000);
    z80_write_register(Z80_REG_NMI, 0);
    EXPECT_EQ(z80_read_register(Z80_REG_PC), 0x8000u);
    z80_write_register(Z80_REG_NMI, 1);
    EXPECT_EQ(z80_read_register(Z80_REG_PC), 0x0066u);
    EXPECT_EQ(z80_read_register(Z80_REG_NMI), 1u);
    EXPECT_EQ(fake_bus_word(0x8FFE), 0x8000u);
}

TEST_F(Z80Run, FetchingAWordAtTheTopOfMemoryWraps) {
    fake_bus_load(0xFFFE, {0xC3, 0x34});
    fake_bus.memory[0x0000] = 0x12;
    z80_write_register(Z80_REG_PC, 0xFFFE);
    z80_run(0);
    EXPECT_EQ(z80_read_register(Z80_REG_PC), 0x1234u);
}

// ---- Context copies and texts ----

TEST_F(Z80Run, ContextCopiesRoundTrip) {
    EXPECT_EQ(z80_copy_context_out(nullptr), int(sizeof(Z80Context)));
    cpu_set_main(0x1234, 0x5678, 0x9ABC, 0xDEF0);
    Z80Context saved;
    EXPECT_EQ(z80_copy_context_out(&saved), int(sizeof(Z80Context)));
    z80_reset_context(nullptr);
    z80_copy_context_in(nullptr); // ignored
    EXPECT_EQ(z80_read_register(Z80_REG_HL), 0u);
    z80_copy_context_in(&saved);
    EXPECT_EQ(z80_read_register(Z80_REG_HL), 0xDEF0u);
    EXPECT_EQ(z80_read_register(Z80_REG_PC), 0x8000u);
}

TEST_F(Z80Run, DescriptiveTexts) {
    z80_write_register(Z80_REG_PC, 0x1A2B);
    z80_write_register(Z80_REG_R, 0x0F);
    const struct {
        int request;
        const char *text;
    } cases[] = {{Z80_REG_PC, "PC:1A2B"},
                 {Z80_REG_AF, "AF:0040"},
                 {Z80_REG_AF_ALT, "AF'0000"},
                 {Z80_REG_R, "R:0F"},
                 {Z80_REG_IM, "IM:0"},
                 {Z80_REG_DC0, ""},
                 {Z80_DESCRIBE_FLAGS, ".Z......"},
                 {Z80_DESCRIBE_NAME, "Z80"},
                 {Z80_DESCRIBE_FAMILY, "Zilog Z80"},
                 {Z80_DESCRIBE_VERSION, "3.4"},
                 {0, ""},
                 {200, ""}};
    for (const auto &c : cases)
        EXPECT_STREQ(z80_describe(nullptr, c.request), c.text) << c.request;
    // Texts stay valid for 32 further calls.
    const char *first = z80_describe(nullptr, Z80_REG_PC);
    for (int i = 0; i < 31; ++i)
        z80_describe(nullptr, Z80_REG_SP);
    EXPECT_STREQ(first, "PC:1A2B");
    // Another context's texts.
    Z80Context other;
    z80_copy_context_out(&other);
    other.af.w.l = 0xFFFF;
    EXPECT_STREQ(z80_describe(&other, Z80_DESCRIBE_FLAGS), "SZ5H3PNC");
    const uint8_t *order =
        reinterpret_cast<const uint8_t *>(z80_describe(nullptr, Z80_DESCRIBE_REGISTER_ORDER));
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order[6], 255);
    EXPECT_EQ(order[26], 0);
    const uint8_t *layout =
        reinterpret_cast<const uint8_t *>(z80_describe(nullptr, Z80_DESCRIBE_WINDOW_LAYOUT));
    ASSERT_NE(layout, nullptr);
    const uint8_t boxes[20] = {27, 0, 53, 4,  0,  0, 26, 22, 27, 5,
                               53, 8, 27, 14, 53, 8, 0,  23, 80, 1};
    EXPECT_EQ(std::memcmp(layout, boxes, sizeof boxes), 0);
    EXPECT_STRNE(z80_describe(nullptr, Z80_DESCRIBE_BANNER), "");
    EXPECT_STRNE(z80_describe(nullptr, Z80_DESCRIBE_SOURCE), "");
    char buffer[16];
    fake_bus.memory[0x4000] = 0x3E;
    EXPECT_EQ(z80_disassemble_byte(buffer, 0x4000), 1);
    EXPECT_STREQ(buffer, "$3E");
}

} // namespace

namespace {

// A game state restores registers 1 to 24 from a file that may hold anything; the processor
// must then run whatever memory holds without failing, as the console drives it.
TEST(Z80RestoredState, AnyRegisterValuesAndAnyCodeRunSafely) {
    uint32_t seed = 2024;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    for (int trial = 0; trial < 300; ++trial) {
        cpu_fresh();
        for (uint8_t &byte : fake_bus.memory)
            byte = next() >> 24;
        fake_bus.port_input = next() >> 24;
        for (int number = 1; number <= 24; ++number)
            z80_write_register(number, next() >> 8);
        for (int slice = 0; slice < 20; ++slice) {
            int used = z80_run(298);
            ASSERT_GE(used, 298);
            if (slice % 7 == 3) {
                z80_set_line(Z80_LINE_NMI, Z80_LINE_RAISED);
                z80_set_line(Z80_LINE_NMI, Z80_LINE_CLEAR);
            }
        }
        ASSERT_LE(z80_read_register(Z80_REG_PC), 0xFFFFu);
        ASSERT_EQ(z80_context.pc.w.h, 0);
        ASSERT_EQ(z80_context.sp.w.h, 0);
    }
}

} // namespace
