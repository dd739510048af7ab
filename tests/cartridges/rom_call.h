// Calls one start-up ROM routine directly on the real machine's Z80 and bus: registers in,
// a return address that stops the run, then RAM, VRAM, registers and the sound chip out.
//
// The machine holds a stub cartridge (0x55 0xAA) whose start address waits in a loop, so the
// ROM's reset path has run and its variables are as a cartridge finds them. The stub's NMI
// and restart vectors return at once; no frame runs during a call, so no NMI is taken (but see
// call_interrupted).
// Test data may be placed anywhere in work RAM below STACK_LOWEST or in the cartridge space
// 0x8100-0xFFEF. The call's stack starts just below STACK_TOP; in these tests it goes down to
// 0x7376 at the deepest (ENLARGE, which works on its patterns there; the other pattern
// transforms reach 0x737A, PUTOBJ 0x7389, the sound engine 0x73AD, every other routine and an
// interrupt's routine 0x73A5). A call whose stack goes below STACK_LOWEST fails the test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace romcall {

using Bytes = std::vector<uint8_t>;

struct Registers {
    uint16_t af = 0, bc = 0, de = 0, hl = 0, ix = 0, iy = 0;
    uint8_t a() const { return af >> 8; }
    uint8_t f() const { return af & 0xFF; }
    bool carry() const { return af & 0x01; }
    bool zero() const { return af & 0x40; }
    uint8_t b() const { return bc >> 8; }
    uint8_t c() const { return bc & 0xFF; }
    uint8_t d() const { return de >> 8; }
    uint8_t e() const { return de & 0xFF; }
    uint8_t h() const { return hl >> 8; }
    uint8_t l() const { return hl & 0xFF; }
};
// Registers with A (and F) set, for the common case.
Registers with_a(uint8_t a, Registers r = {});

// The cartridge header's RAM pointers (0x8002-0x8009).
struct Header {
    uint16_t sprite_table = 0x7100;
    uint16_t sprite_order = 0x7180;
    uint16_t work_buffer = 0x7200;
    uint16_t controller_map = 0x7300;
};

constexpr uint16_t STUB_START = 0x8100; // the stub cartridge's wait loop
constexpr uint16_t STOP = 0xFFF0;       // the return address pushed for a call
constexpr uint16_t STACK_TOP = 0x73B9;  // the stack pointer before the return address's push
constexpr uint16_t STACK_LOWEST = 0x7376;

// Inserts the stub cartridge with these header pointers and runs the reset path into it.
void power_on(const Header &header = {});

// Calls the routine at `address`; returns the registers when it returns to STOP. A routine
// that does not return within `budget` cycles fails the test and returns where it stands.
Registers call(uint16_t address, const Registers &in = {}, long budget = 4'000'000);
// Runs the routine at `address` until the PC reaches `until` (e.g. the service a routine
// hands over to) and returns the registers there; fails the test if it never gets there.
Registers call_until(uint16_t address, uint16_t until, const Registers &in = {},
                     long budget = 4'000'000);
// Calls the routine at `address` as call() does, with the frame interrupt running `handler`
// (a routine that returns, such as TIME_MGR) before the routine's instruction number
// `instruction` (0: before its first), as the NMI would: the return address pushed below the
// routine's stack, every register given back afterwards. `interrupted` tells whether the
// routine still had that instruction to run; when it had returned first, the handler did not
// run.
Registers call_interrupted(uint16_t address, long instruction, uint16_t handler,
                           const Registers &in, bool *interrupted);
// Cycles the last call took.
long last_cycles();

// Memory of the CPU's view: work RAM (0x6000-0x7FFF, mirrored) or the cartridge (0x8000-).
void poke(uint16_t address, std::initializer_list<uint8_t> bytes);
void poke(uint16_t address, const Bytes &bytes);
void poke_word(uint16_t address, uint16_t value);
uint8_t peek(uint16_t address);
uint16_t peek_word(uint16_t address);
Bytes peek(uint16_t address, size_t count);

// VRAM.
void set_vram(uint16_t address, const Bytes &bytes);
Bytes vram(uint16_t address, size_t count);

// The sound chip's registers: tone channels 0-2 (tone 1-3) and the noise channel 3.
int psg_period(int channel);      // 10-bit tone period (noise: the control bits)
int psg_attenuation(int channel); // 0 loudest, 15 silent

} // namespace romcall
