// The call fixture itself, on first-group services whose results are known.
#include <gtest/gtest.h>

#include "tests/cartridges/rom_call.h"

namespace {

using namespace romcall;

TEST(RomCall, ARoutineRunsWithItsRegistersAndReturnsToTheStopAddress) {
    power_on();
    call(0x1F82, with_a(0x5A, {.de = 3, .hl = 0x1000})); // FILL_VRAM
    EXPECT_EQ(vram(0x0FFF, 5), (Bytes{0x00, 0x5A, 0x5A, 0x5A, 0x00}));
    poke(0x7000, {1, 2, 3});
    call(0x1FDF, {.bc = 3, .de = 0x2001, .hl = 0x7000}); // WRITE_VRAM
    EXPECT_EQ(vram(0x2000, 5), (Bytes{0, 1, 2, 3, 0}));
    EXPECT_GT(last_cycles(), 0);
    Registers out = call(0x1FFD); // RAND_GEN: HL is the new state
    EXPECT_EQ(out.hl, peek_word(0x73C8));
}

TEST(RomCall, TheResetPathLeavesTheRomsVariablesDefined) {
    power_on();
    poke(0x7020, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    power_on();
    EXPECT_EQ(peek(0x7020, 11), Bytes(11, 0)) << "sound block cleared";
    EXPECT_EQ(peek(0x73F2, 10), Bytes(10, 0)) << "VRAM_ADDR_TABLE zero";
    EXPECT_NE(peek_word(0x73C8), 0) << "RAND_NUM seeded";
}

// RAND_GEN interrupted by TIME_MGR over a one-frame timer: the timer shows that TIME_MGR ran,
// RAND_GEN's result that it got its registers (flags included) back.
TEST(RomCall, AnInterruptRunsBeforeTheGivenInstructionAndGivesTheRegistersBack) {
    constexpr uint16_t RAND_GEN = 0x1FFD, INIT_TIMER = 0x1FC7, REQUEST_SIGNAL = 0x1FCD,
                       TEST_SIGNAL = 0x1FD0, TIME_MGR = 0x1FD3;
    power_on();
    const uint16_t plain = call(RAND_GEN).hl;
    for (long instruction : {0L, 1L, 5L, 9L, 1000L}) {
        SCOPED_TRACE(instruction);
        power_on();
        call(INIT_TIMER, {.de = 0x7060, .hl = 0x7040});
        const uint8_t signal = call(REQUEST_SIGNAL, with_a(0, {.hl = 1})).a();
        bool interrupted = false;
        const Registers out = call_interrupted(RAND_GEN, instruction, TIME_MGR, {}, &interrupted);
        EXPECT_EQ(out.hl, plain);
        EXPECT_EQ(interrupted, instruction < 1000);
        EXPECT_EQ(call(TEST_SIGNAL, with_a(signal)).a() != 0, interrupted) << "TIME_MGR ran";
    }
}

} // namespace
