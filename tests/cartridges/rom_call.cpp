// Calls one start-up ROM routine directly: see rom_call.h.
#include "tests/cartridges/rom_call.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "console/psg.h"
#include "console/tesquin.h"
#include "console/vdp.h"
#include "cpu/z80.h"

namespace romcall {

namespace {

// Set by run and call_interrupted, read by last_cycles.
long cycles_of_last_call = 0;
// Reset by start to the stack pointer it sets, then lowered after each instruction in steps.
uint16_t lowest_sp = STACK_TOP; // the lowest the stack pointer went in the last call

TesquinDate off_season() { return {6, 15}; }

// Maps a CPU address to host memory: 0x8000 and up is the cartridge at offset address - 0x8000,
// 0x6000-0x7FFF the RAM mirrored every 0x400 bytes, and anything lower gives nullptr, so poke
// reports a failure and peek takes another path.
uint8_t *cpu_byte(uint16_t address) {
    if (address >= 0x8000) return &tesquin_cartridge[address - 0x8000];
    if (address >= 0x6000) return &tesquin_ram[address & 0x3FF];
    return nullptr;
}

// Header layout: the bytes 0x55 0xAA, four little-endian words from the Header at 0x02-0x09, and
// the start address at 0x0A. The loop writes RET at 0x0C, 0x0F, up to 0x1E, seven slots three
// bytes apart. Every other byte stays 0xFF.
Bytes stub_cartridge(const Header &h) {
    Bytes image(TESQUIN_CARTRIDGE_SIZE, 0xFF);
    auto word = [&](size_t at, uint16_t value) {
        image[at] = value & 0xFF;
        image[at + 1] = value >> 8;
    };
    image[0] = 0x55;
    image[1] = 0xAA;
    word(0x02, h.sprite_table);
    word(0x04, h.sprite_order);
    word(0x06, h.work_buffer);
    word(0x08, h.controller_map);
    word(0x0A, STUB_START);
    for (size_t at = 0x0C; at < 0x21; at += 3) image[at] = 0xC9; // RET for each restart
    image[0x21] = 0xED;                                           // RETN for the NMI
    image[0x22] = 0x45;
    // 0x18 0xFE jumps back two bytes onto itself, so the CPU spins here once it arrives. STOP gets
    // the same loop so that a routine returning there stays there.
    image[STUB_START - 0x8000] = 0x18; // JR $
    image[STUB_START - 0x8000 + 1] = 0xFE;
    image[STOP - 0x8000] = 0x18;
    image[STOP - 0x8000 + 1] = 0xFE;
    return image;
}

} // namespace

// Replaces only the high byte of af and keeps the flags: a = 0x12 with af = 0x3456 gives 0x1256.
Registers with_a(uint8_t a, Registers r) {
    r.af = static_cast<uint16_t>(a << 8 | (r.af & 0xFF));
    return r;
}

// The machine is initialised once per test program and aborts it on failure. Each call loads a
// fresh stub and gives the reset path up to four frames to reach STUB_START. A failed ASSERT
// returns from this function at once.
void power_on(const Header &header) {
    static bool ready = false;
    tesquin_date_source = off_season;
    if (!ready) {
        if (tesquin_init() != 0) std::abort();
        ready = true;
    }
    tesquin_controller_word = 0;
    Bytes image = stub_cartridge(header);
    ASSERT_EQ(tesquin_load(image.data(), image.size()), 0);
    for (int frame = 0; frame < 4 && z80_context.pc.w.l != STUB_START; frame++)
        tesquin_run_frame(nullptr);
    ASSERT_EQ(z80_context.pc.w.l, STUB_START) << "the reset path reached the cartridge";
}

namespace {

// STOP is pushed as the return address at STACK_TOP - 2, so the routine's final RET lands on STOP
// with SP back at STACK_TOP; call and call_interrupted check both. halted is cleared so that a
// previous HALT does not carry over.
void start(uint16_t address, const Registers &in) {
    z80_context.af.w.l = in.af;
    z80_context.bc.w.l = in.bc;
    z80_context.de.w.l = in.de;
    z80_context.hl.w.l = in.hl;
    z80_context.ix.w.l = in.ix;
    z80_context.iy.w.l = in.iy;
    z80_context.halted = 0;
    const uint16_t sp = STACK_TOP - 2;
    poke_word(sp, STOP);
    z80_context.sp.w.l = sp;
    z80_context.pc.w.l = address;
    lowest_sp = sp;
}

// Runs until the PC reaches `until` or STOP, for at most `budget` cycles and at most
// `instructions` instructions (-1: any number); returns the cycles.
long steps(uint16_t until, long budget, long instructions = -1) {
    // The loop ends when n reaches instructions, which never happens for -1 because n counts up
    // from 0. It also ends when the PC is at STOP or until, or once used reaches budget. Budget is
    // checked before each instruction, so the total can pass it by one instruction's cycles.
    long used = 0;
    for (long n = 0; n != instructions && z80_context.pc.w.l != STOP &&
                     z80_context.pc.w.l != until && used < budget;
         n++) {
        used += z80_run(1);
        lowest_sp = std::min<uint16_t>(lowest_sp, z80_context.sp.w.l);
    }
    return used;
}

void expect_stack_above_test_data(uint16_t address) {
    EXPECT_GE(lowest_sp, STACK_LOWEST)
        << "the routine at 0x" << std::hex << address << " took its stack down to 0x" << lowest_sp
        << ", into the room for test data";
}

Registers registers() {
    Registers out;
    out.af = z80_context.af.w.l;
    out.bc = z80_context.bc.w.l;
    out.de = z80_context.de.w.l;
    out.hl = z80_context.hl.w.l;
    out.ix = z80_context.ix.w.l;
    out.iy = z80_context.iy.w.l;
    return out;
}

// Runs from `address` until the PC reaches `until` or the routine returns to STOP.
Registers run(uint16_t address, uint16_t until, const Registers &in, long budget) {
    start(address, in);
    cycles_of_last_call = steps(until, budget);
    return registers();
}

} // namespace

// Fails the test unless the routine reached STOP and SP is back at STACK_TOP, that is, it returned
// through the pushed STOP.
Registers call(uint16_t address, const Registers &in, long budget) {
    Registers out = run(address, STOP, in, budget);
    EXPECT_EQ(z80_context.pc.w.l, STOP)
        << "the routine at 0x" << std::hex << address << " did not return within " << std::dec
        << budget << " cycles";
    EXPECT_EQ(z80_context.sp.w.l, STACK_TOP) << "the routine returned with its stack balanced";
    expect_stack_above_test_data(address);
    return out;
}

Registers call_until(uint16_t address, uint16_t until, const Registers &in, long budget) {
    // SP is not checked: the routine is stopped before it returns, so its stack need not be
    // balanced.
    Registers out = run(address, until, in, budget);
    EXPECT_EQ(z80_context.pc.w.l, until)
        << "the routine at 0x" << std::hex << address << " did not reach 0x" << until;
    expect_stack_above_test_data(address);
    return out;
}

// Runs instruction instructions of the routine. If it has not returned by then, the whole CPU
// context is saved, and the handler runs as though called from there: STOP is pushed just below
// the current SP. Restoring the context then resumes the routine at the same point with its
// registers and SP.
Registers call_interrupted(uint16_t address, long instruction, uint16_t handler,
                           const Registers &in, bool *interrupted) {
    // Each of the up to three steps calls gets this budget of its own, so the total can reach
    // three times it.
    constexpr long budget = 4'000'000;
    start(address, in);
    long used = steps(STOP, budget, instruction);
    *interrupted = z80_context.pc.w.l != STOP;
    if (*interrupted) {
        // Called with nullptr, z80_copy_context_out gives the size of the buffer to allocate.
        std::vector<uint8_t> saved(static_cast<size_t>(z80_copy_context_out(nullptr)));
        z80_copy_context_out(saved.data());
        const uint16_t sp = static_cast<uint16_t>(z80_context.sp.w.l - 2);
        poke_word(sp, STOP);
        z80_context.sp.w.l = sp;
        z80_context.pc.w.l = handler;
        used += steps(STOP, budget);
        EXPECT_EQ(z80_context.pc.w.l, STOP) << "the interrupt's routine returned";
        EXPECT_EQ(z80_context.sp.w.l, sp + 2) << "with its stack balanced";
        z80_copy_context_in(saved.data());
        used += steps(STOP, budget);
    }
    cycles_of_last_call = used;
    EXPECT_EQ(z80_context.pc.w.l, STOP)
        << "the routine at 0x" << std::hex << address << " did not return";
    EXPECT_EQ(z80_context.sp.w.l, STACK_TOP) << "the routine returned with its stack balanced";
    expect_stack_above_test_data(address);
    return registers();
}

long last_cycles() { return cycles_of_last_call; }

void poke(uint16_t address, std::initializer_list<uint8_t> bytes) {
    // Each byte goes through the Bytes overload by itself, so a failure names its own address.
    for (uint8_t b : bytes) poke(address++, Bytes{b});
}

void poke(uint16_t address, const Bytes &bytes) {
    for (uint8_t b : bytes) {
        uint8_t *at = cpu_byte(address++);
        if (at) *at = b;
        else ADD_FAILURE() << "poke outside RAM and cartridge at 0x" << std::hex << address - 1;
    }
}

void poke_word(uint16_t address, uint16_t value) {
    poke(address, {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8)});
}

// Addresses below 0x2000 are read through tesquin_memory_read. 0x2000-0x5FFF has no mapping here
// and reads as 0xFF.
uint8_t peek(uint16_t address) {
    if (address < 0x2000) return tesquin_memory_read(address);
    uint8_t *at = cpu_byte(address);
    return at ? *at : 0xFF;
}

uint16_t peek_word(uint16_t address) {
    // The cast wraps the second address, so peek_word(0xFFFF) takes its high byte from 0x0000.
    return static_cast<uint16_t>(peek(address) | peek(static_cast<uint16_t>(address + 1)) << 8);
}

Bytes peek(uint16_t address, size_t count) {
    Bytes out;
    for (size_t i = 0; i < count; i++) out.push_back(peek(static_cast<uint16_t>(address + i)));
    return out;
}

void set_vram(uint16_t address, const Bytes &bytes) {
    // Addresses are masked to the VRAM size, so writes past the top wrap to 0.
    for (size_t i = 0; i < bytes.size(); i++) vdp_vram[(address + i) & VDP_VRAM_MASK] = bytes[i];
}

Bytes vram(uint16_t address, size_t count) {
    Bytes out;
    for (size_t i = 0; i < count; i++) out.push_back(vdp_vram[(address + i) & VDP_VRAM_MASK]);
    return out;
}

// Each channel has two registers: channel c's period is at 2c and its attenuation at 2c + 1, so
// channel 1 uses registers 2 and 3.
int psg_period(int channel) { return psg_state.registers[channel * 2]; }
int psg_attenuation(int channel) { return psg_state.registers[channel * 2 + 1]; }

} // namespace romcall
