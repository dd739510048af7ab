// Interrupt responses: the NMI, the maskable interrupt in modes 0, 1 and 2, the device chain,
// the acknowledge callback, the EI delay, HALT and RETN/RETI.
#include "tests/cpu/cpu_test_support.h"

#include <vector>

namespace {

// The value the acknowledge callback returns; SetUp sets it to 0xFF before each case.
int vector_given;
std::vector<int> acknowledged_lines;
// Records every line the core acknowledges, so tests can check that exactly one acknowledge
// happened, or none.
int give_vector(int line) {
    acknowledged_lines.push_back(line);
    return vector_given;
}

class Z80Interrupts : public ::testing::Test {
  protected:
    // Tests with several cases call SetUp again for each one, to restore this state: a reset core,
    // an empty log, vector 0xFF, PC 0x8000 and SP 0xF000.
    void SetUp() override {
        cpu_fresh();
        acknowledged_lines.clear();
        vector_given = 0xFF;
        z80_set_acknowledge_callback(give_vector);
        z80_write_register(Z80_REG_PC, 0x8000);
        z80_write_register(Z80_REG_SP, 0xF000);
    }
    // Reads the word at SP, which is the return address the latest response pushed.
    static unsigned pushed() { return fake_bus_word(z80_read_register(Z80_REG_SP)); }
};

TEST_F(Z80Interrupts, NmiWhileHaltedLeavesTheHalt) {
    fake_bus_load(0x8000, {0x76});
    z80_write_register(Z80_REG_IFF1, 1);
    z80_write_register(Z80_REG_IFF2, 1);
    // A HALT keeps PC on itself, so after using the budget PC is still 0x8000.
    z80_run(50);
    ASSERT_EQ(z80_read_register(Z80_REG_HALT), 1u);
    ASSERT_EQ(z80_read_register(Z80_REG_PC), 0x8000u);
    // The response happens inside z80_set_line, before any further run, and pushes the address
    // after the HALT.
    z80_set_line(Z80_LINE_NMI, Z80_LINE_RAISED);
    EXPECT_EQ(pushed(), 0x8001u);
    EXPECT_EQ(z80_read_register(Z80_REG_PC), 0x0066u);
    EXPECT_EQ(z80_read_register(Z80_REG_HALT), 0u);
    EXPECT_EQ(z80_read_register(Z80_REG_IFF1), 0u);
    // The NMI clears IFF1 but leaves IFF2 holding the old value, which RETN can restore.
    EXPECT_EQ(z80_read_register(Z80_REG_IFF2), 1u);
    EXPECT_EQ(z80_read_register(Z80_REG_PREV_PC), 0xFFFFu);
    EXPECT_EQ(z80_run(2384), 2387); // 594 NOPs at 0x0066 (2,376 cycles) and the 11 owed
}

TEST_F(Z80Interrupts, NmiIsTakenOnEachChangeToANonZeroState) {
    // states lists the successive values given to the NMI line, and taken is the expected number
    // of responses. Any change to a nonzero value counts, even from 3 to 5.
    const struct {
        std::vector<int> states;
        int taken;
    } cases[] = {{{3, 3}, 1}, {{3, 5}, 2}, {{3, 0, 3}, 2}, {{0, 0}, 0}, {{3, 0, 0, 3, 0}, 2}};
    for (const auto &c : cases) {
        SetUp();
        for (int state : c.states)
            z80_set_line(Z80_LINE_NMI, state);
        // Each response pushes two bytes below 0xF000, so the depth divided by 2 counts the
        // responses.
        EXPECT_EQ(int(0xF000 - z80_read_register(Z80_REG_SP)) / 2, c.taken);
        // Each response owes 11 cycles, which accumulate in extra_cycles until a run charges them.
        EXPECT_EQ(z80_context.extra_cycles, 11 * c.taken);
    }
}

TEST_F(Z80Interrupts, RetnAfterAnNmiRestoresIff1AndTakesAPendingInterrupt) {
    z80_write_register(Z80_REG_IM, 1);
    z80_write_register(Z80_REG_IFF1, 1);
    z80_write_register(Z80_REG_IFF2, 1);
    fake_bus_load(0x0066, {0xED, 0x45});
    z80_set_line(Z80_LINE_NMI, Z80_LINE_RAISED);
    z80_context.iff1 = 0; // the line is raised while the NMI is served
    // Clears the recorded line state directly, so the next raise is seen as a change.
    z80_context.irq_state = 0;
    z80_set_line(Z80_LINE_IRQ, Z80_LINE_RAISED); // refused: IFF1 is 0
    EXPECT_EQ(z80_read_register(Z80_REG_PC), 0x0066u);
    EXPECT_TRUE(acknowledged_lines.empty());
    // Drops the cycles owed by the NMI before RETN runs.
    z80_context.extra_cycles = 0;
    z80_run(0); // RETN: IFF1 back to 1, then the pending interrupt
    EXPECT_EQ(z80_read_register(Z80_REG_PC), 0x0038u);
    // The NMI pushed 0x8000 and RETN popped it, so the maskable response pushes that same address.
    EXPECT_EQ(pushed(), 0x8000u);
    // Accepting the pending interrupt clears IFF1 again after RETN set it.
    EXPECT_EQ(z80_read_register(Z80_REG_IFF1), 0u);
    EXPECT_EQ(acknowledged_lines, std::vector<int>{0});
}

struct ModeCase {
    const char *name;
    int mode;
    // What the acknowledge callback returns. In mode 2 only its low byte is used; in mode 0 it
    // holds the instruction run.
    int vector;
    unsigned pc;
    bool pushes;
    // The cycles the response leaves in extra_cycles: 13 for mode 1 and RST, 17 for mode 2, 19 for
    // CALL and 12 for JP.
    int owed;
};

TEST_F(Z80Interrupts, MaskableResponsesByMode) {
    const ModeCase cases[] = {
        {"mode 1 ignores the vector", 1, 0x1234, 0x0038, true, 13},
        {"mode 2 reads the table", 2, 0x34, 0x5678, true, 17},
        {"mode 2 reads the word across 0x12FF", 2, 0xFF, 0x9ABC, true, 17},
        {"mode 2 uses the low byte only", 2, 0x7734, 0x5678, true, 17},
        {"mode 0 CALL", 0, 0xCD1234, 0x1234, true, 19},
        {"mode 0 JP", 0, 0xC31234, 0x1234, false, 12},
        {"mode 0 RST 38", 0, 0xFF, 0x0038, true, 13},
        {"mode 0 RST 10", 0, 0xD7, 0x0010, true, 13},
        {"another mode answers as mode 0", 7, 0xCD1234, 0x1234, true, 19},
    };
    for (const ModeCase &c : cases) {
        SetUp();
        // With I=0x12, mode 2 reads the little-endian word at 0x1200 plus the vector's low byte.
        // Vector 0x34 finds 0x5678 and vector 0xFF finds 0x9ABC.
        fake_bus_load(0x1234, {0x78, 0x56});
        fake_bus_load(0x12FF, {0xBC, 0x9A});
        z80_write_register(Z80_REG_I, 0x12);
        z80_write_register(Z80_REG_IM, c.mode);
        z80_write_register(Z80_REG_IFF1, 1);
        z80_write_register(Z80_REG_IFF2, 1);
        vector_given = c.vector;
        // R is sampled before and after the response, and the test expects it unchanged.
        unsigned r = cpu_r();
        z80_set_line(Z80_LINE_IRQ, Z80_LINE_RAISED);
        EXPECT_EQ(acknowledged_lines, std::vector<int>{0}) << c.name;
        EXPECT_EQ(z80_read_register(Z80_REG_PC), c.pc) << c.name;
        // Only the JP case leaves SP at 0xF000, since it pushes no return address.
        EXPECT_EQ(z80_read_register(Z80_REG_SP), c.pushes ? 0xEFFEu : 0xF000u) << c.name;
        if (c.pushes) {
            EXPECT_EQ(pushed(), 0x8000u) << c.name;
        }
        EXPECT_EQ(z80_context.extra_cycles, c.owed) << c.name;
        EXPECT_EQ(z80_read_register(Z80_REG_IFF1), 0u) << c.name;
        EXPECT_EQ(z80_read_register(Z80_REG_IFF2), 0u) << c.name;
        EXPECT_EQ(cpu_r(), r) << c.name;
    }
}

TEST_F(Z80Interrupts, RefusedRequestsWaitAndLoweringTakesNothing) {
    z80_write_register(Z80_REG_IM, 1);
    // Lowering first ensures the raise that follows is a change.
    z80_set_line(Z80_LINE_IRQ, 0);
    z80_set_line(Z80_LINE_IRQ, Z80_LINE_RAISED); // IFF1 0: recorded only
    EXPECT_EQ(z80_read_register(Z80_REG_PC), 0x8000u);
    EXPECT_EQ(z80_read_register(Z80_REG_IRQ), unsigned(Z80_LINE_RAISED));
    // Setting IFF1 afterwards does not by itself accept the recorded request, and lowering the
    // line takes nothing either.
    z80_write_register(Z80_REG_IFF1, 1);
    z80_set_line(Z80_LINE_IRQ, 0);
    EXPECT_EQ(z80_read_register(Z80_REG_PC), 0x8000u);
    EXPECT_TRUE(acknowledged_lines.empty());
}

// ---- EI, DI and HALT ----

struct EiCase {
    const char *name;
    // The line is raised while IFF1 is 0, so it is only recorded until EI runs.
    std::vector<uint8_t> program; // at 0x8000, IFF1 0, IM 1, the line raised beforehand
    unsigned pc;                  // after one z80_run(0)
    unsigned pushed;              // 0: nothing pushed
    // The cycles of the instructions run, without the 13 the mode 1 response adds.
    int cycles;
};

TEST_F(Z80Interrupts, EiDelaysAcceptanceByOneInstruction) {
    const EiCase cases[] = {
        {"EI NOP: accepted after the NOP", {0xFB, 0x00}, 0x0038, 0x8002, 8},
        {"EI HALT: HALT burns nothing, the address after it is pushed",
         {0xFB, 0x76},
         0x0038,
         0x8002,
         8},
        {"EI DI: no interrupt", {0xFB, 0xF3}, 0x8002, 0, 8},
        {"EI JR $: the jump runs once", {0xFB, 0x18, 0xFE}, 0x0038, 0x8001, 16},
        {"EI EI NOP: the EIs run together", {0xFB, 0xFB, 0x00}, 0x0038, 0x8003, 12},
    };
    for (const EiCase &c : cases) {
        SetUp();
        for (size_t i = 0; i < c.program.size(); ++i)
            fake_bus.memory[0x8000 + i] = c.program[i];
        z80_write_register(Z80_REG_IM, 1);
        z80_set_line(Z80_LINE_IRQ, Z80_LINE_RAISED);
        ASSERT_EQ(z80_read_register(Z80_REG_PC), 0x8000u) << c.name;
        // A single z80_run(0) runs EI, then the instruction after it, then the response. In the EI
        // EI NOP case all three instructions run (12 cycles).
        EXPECT_EQ(z80_run(0), c.cycles + (c.pushed ? 13 : 0)) << c.name;
        EXPECT_EQ(z80_read_register(Z80_REG_PC), c.pc) << c.name;
        if (c.pushed) {
            EXPECT_EQ(pushed(), c.pushed) << c.name;
        } else {
            EXPECT_EQ(z80_read_register(Z80_REG_SP), 0xF000u) << c.name;
        }
        EXPECT_EQ(z80_read_register(Z80_REG_HALT), 0u) << c.name;
    }
}

TEST_F(Z80Interrupts, EiWithInterruptsEnabledRunsNothingEarly) {
    fake_bus_load(0x8000, {0xFB, 0x00});
    z80_write_register(Z80_REG_IFF1, 1);
    // With IFF1 already 1, EI carries nothing past itself, so only its 4 cycles are used.
    EXPECT_EQ(z80_run(0), 4);
    EXPECT_EQ(z80_read_register(Z80_REG_PC), 0x8001u);
}

TEST_F(Z80Interrupts, DiHaltUsesUpEveryBudgetUntilAnNmi) {
    fake_bus_load(0x8000, {0xF3, 0x76});
    z80_run(0);
    // Each budget shows that a halted core fills any budget, overshooting by at most 3 cycles.
    for (int budget : {1, 100, 298, 2384}) {
        unsigned r = cpu_r();
        int used = z80_run(budget);
        EXPECT_GE(used, budget);
        EXPECT_LE(used, budget + 3);
        // The low seven bits of R advance once per 4 cycles used, so a run that uses 100 cycles
        // advances R by 25.
        EXPECT_EQ((cpu_r() - r) & 0x7F, unsigned((used / 4) & 0x7F)) << budget;
        EXPECT_EQ(z80_read_register(Z80_REG_PC), 0x8001u);
        EXPECT_EQ(z80_read_register(Z80_REG_HALT), 1u);
    }
    // With interrupts disabled, only the NMI ends the halt; it pushes the address after the HALT.
    z80_set_line(Z80_LINE_NMI, Z80_LINE_RAISED);
    EXPECT_EQ(pushed(), 0x8002u);
}

// ---- The device chain ----

struct Device {
    // Counts how often the core calls each device's reset, acknowledge and return.
    int resets = 0, acknowledges = 0, returns = 0;
};
Device devices[2];
void device_reset(int32_t p) { ++devices[p].resets; }
int device_acknowledge(int32_t p) {
    ++devices[p].acknowledges;
    return 0xFF; // mode 0: RST 38
}
void device_return(int32_t p) { ++devices[p].returns; }
int device_report; // what the acknowledge callback reports
// Ignores the line and returns the state staged by report, device number in the high byte and
// state in the low byte.
int report_device(int) { return device_report; }

class Z80Devices : public Z80Interrupts {
  protected:
    void SetUp() override {
        Z80Interrupts::SetUp();
        devices[0] = devices[1] = Device{};
        // The entry with -1 in its last field is not counted (the device count is 2). The reset of
        // the second entry is null and is skipped.
        static const Z80InterruptDevice list[] = {
            {device_reset, device_acknowledge, device_return, 0},
            {nullptr, device_acknowledge, device_return, 1},
            {device_reset, device_acknowledge, device_return, -1},
        };
        z80_reset_context(list);
        // The callback and registers are set after z80_reset_context, since the tests need them on
        // top of the device reset.
        z80_set_acknowledge_callback(report_device);
        z80_write_register(Z80_REG_PC, 0x8000);
        z80_write_register(Z80_REG_SP, 0xF000);
        z80_write_register(Z80_REG_IFF1, 1);
        z80_write_register(Z80_REG_IFF2, 1);
    }
    // Stages the report, then raises the line so the core reads it through the callback at once.
    static void report(int device, int state) {
        device_report = device << 8 | state;
        z80_set_line(Z80_LINE_IRQ, Z80_LINE_RAISED);
    }
};

TEST_F(Z80Devices, ResetCopiesTheListUpToItsEnd) {
    EXPECT_EQ(z80_context.device_count, 2);
    EXPECT_EQ(devices[0].resets, 1);
    EXPECT_EQ(devices[1].resets, 0); // NULL reset skipped
    EXPECT_EQ(z80_describe(nullptr, Z80_REG_DC1)[0], 'D');
    EXPECT_STREQ(z80_describe(nullptr, Z80_REG_DC2), "");
}

TEST_F(Z80Devices, TheChainPicksTheRequestNoInServiceDeviceFollows) {
    const struct {
        const char *name;
        int first_device, first_state, second_device, second_state;
        int acknowledged; // device whose acknowledge runs, -1 none
    } cases[] = {
        {"device 1 in service blocks device 0", 1, Z80_DEVICE_IN_SERVICE, 0, Z80_DEVICE_REQUEST,
         -1},
        {"device 0 in service lets device 1 in", 0, Z80_DEVICE_IN_SERVICE, 1, Z80_DEVICE_REQUEST,
         1},
    };
    for (const auto &c : cases) {
        SetUp();
        // With IFF1 0, the first report changes the chain state but draws no response.
        z80_write_register(Z80_REG_IFF1, 0); // record the first state without a response
        report(c.first_device, c.first_state);
        z80_write_register(Z80_REG_IFF1, 1);
        report(c.second_device, c.second_state);
        EXPECT_EQ(devices[0].acknowledges, c.acknowledged == 0 ? 1 : 0) << c.name;
        EXPECT_EQ(devices[1].acknowledges, c.acknowledged == 1 ? 1 : 0) << c.name;
        // A taken request runs device_acknowledge, whose 0xFF is RST 38 in mode 0, so PC ends at
        // 0x0038.
        EXPECT_EQ(z80_read_register(Z80_REG_PC), c.acknowledged < 0 ? 0x8000u : 0x0038u) << c.name;
    }
    // An unchanged state reports nothing new.
    SetUp();
    report(1, Z80_DEVICE_REQUEST);
    EXPECT_EQ(devices[1].acknowledges, 1);
    z80_write_register(Z80_REG_IFF1, 1);
    // The same state reported again, even with IFF1 restored, leaves the acknowledge count at one.
    report(1, Z80_DEVICE_REQUEST);
    EXPECT_EQ(devices[1].acknowledges, 1);
}

TEST_F(Z80Devices, RetiNotifiesTheDeviceInService) {
    fake_bus_load(0x8000, {0xED, 0x4D});
    // The return address popped by RETI: 0x9000, stored little-endian at the stack top.
    fake_bus_load(0xF000, {0x00, 0x90});
    z80_write_register(Z80_REG_IFF1, 0);
    report(1, Z80_DEVICE_IN_SERVICE);
    z80_run(0);
    EXPECT_EQ(z80_read_register(Z80_REG_PC), 0x9000u);
    EXPECT_EQ(devices[1].returns, 1);
    EXPECT_EQ(devices[0].returns, 0);
    // After RETI, IFF1 remains 0 and serving_device still reads 1, while only device 1's return
    // was called.
    EXPECT_EQ(z80_read_register(Z80_REG_IFF1), 0u);
    EXPECT_EQ(z80_context.serving_device, 1);
}

} // namespace
