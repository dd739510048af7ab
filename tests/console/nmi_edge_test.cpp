// The NMI edge detector: only a rise from level 0 pulses the CPU's NMI; a level held high, or
// changed from one non-zero value to another, pulses nothing.
#include "console_fixture.h"

namespace {

using NmiEdgeTest = ConsoleTest;

TEST_F(NmiEdgeTest, OnlyARiseFromZeroPulses) {
    struct Step {
        int level;
        bool pulse;
    } steps[] = {{1, true}, {1, false}, {2, false}, {0, false}, {0, false}, {1, true}};
    // The CPU sits outside a run, so a pulse is taken at once: PC moves to 0x0066.
    const uint16_t parked = 0x8123;
    z80_write_register(Z80_REG_SP, 0x7000);
    int index = 0;
    for (const Step &s : steps) {
        SCOPED_TRACE(testing::Message() << "step " << index++ << ", level " << s.level);
        z80_write_register(Z80_REG_PC, parked);
        const uint32_t before = tesquin_nmi_count;
        tesquin_set_nmi_level(s.level);
        EXPECT_EQ(tesquin_nmi_count - before, s.pulse ? 1u : 0u);
        EXPECT_EQ(z80_read_register(Z80_REG_PC), s.pulse ? 0x0066u : parked);
        EXPECT_EQ(z80_read_register(Z80_REG_NMI), 0u) << "the line is left low after a pulse";
    }
}

} // namespace
