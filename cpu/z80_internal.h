// cpu/z80_internal.h: helpers shared by the Z80 core's handler files; not part of the API.
//
// Register shorthands on the single context, bus access in the order the bus contract
// demands (one byte per call, words low byte first, 16-bit address wrap), the budget charge
// through z80_cycle_tables, the common arithmetic bodies and the interrupt entry points the
// handlers call. Everything runs on the emulation thread inside z80_run.
#pragma once

#include "cpu/z80.h"

// ---- Registers ----

#define Z80 z80_context

// 8-bit register by its 3-bit operand code: 0 B, 1 C, 2 D, 3 E, 4 H, 5 L, 7 A (6 is memory).
template <int R> inline uint8_t &z80_reg8() {
    static_assert(R >= 0 && R <= 7 && R != 6, "6 names memory, not a register");
    if constexpr (R == 0) return Z80.bc.b.h;
    if constexpr (R == 1) return Z80.bc.b.l;
    if constexpr (R == 2) return Z80.de.b.h;
    if constexpr (R == 3) return Z80.de.b.l;
    if constexpr (R == 4) return Z80.hl.b.h;
    if constexpr (R == 5) return Z80.hl.b.l;
    if constexpr (R == 7) return Z80.af.b.h;
}

// 16-bit pair by its 2-bit code: 0 BC, 1 DE, 2 HL, 3 SP.
template <int P> inline uint16_t &z80_pair() {
    static_assert(P >= 0 && P <= 3, "pair code is 2 bits");
    if constexpr (P == 0) return Z80.bc.w.l;
    if constexpr (P == 1) return Z80.de.w.l;
    if constexpr (P == 2) return Z80.hl.w.l;
    if constexpr (P == 3) return Z80.sp.w.l;
}

#define Z80_A Z80.af.b.h
#define Z80_F Z80.af.b.l
#define Z80_B Z80.bc.b.h
#define Z80_C Z80.bc.b.l
#define Z80_H Z80.hl.b.h
#define Z80_L Z80.hl.b.l
#define Z80_PC Z80.pc.w.l
#define Z80_SP Z80.sp.w.l
#define Z80_BC Z80.bc.w.l
#define Z80_DE Z80.de.w.l
#define Z80_HL Z80.hl.w.l

// Flag masks of F.
constexpr uint8_t Z80_FLAG_S = 0x80;
constexpr uint8_t Z80_FLAG_Z = 0x40;
constexpr uint8_t Z80_FLAG_5 = 0x20;
constexpr uint8_t Z80_FLAG_H = 0x10;
constexpr uint8_t Z80_FLAG_3 = 0x08;
constexpr uint8_t Z80_FLAG_PV = 0x04;
constexpr uint8_t Z80_FLAG_N = 0x02;
constexpr uint8_t Z80_FLAG_C = 0x01;

// ---- Bus access ----

// Set by every access that may change or observe something outside the processor: a memory
// access through a bus function, an access to a port that is not quiet. The loop speed-up
// clears it when it starts watching a pass and collapses passes only while it stays clear.
extern uint8_t z80_bus_touched;

// Stores that changed a page's byte, as the address and the byte it held before, in a ring:
// the loop speed-up takes a pass for a repeat only when every byte its stores changed holds its
// old value again at the pass's end (a stack slot used by one call and then by another).
struct Z80Store {
    uint16_t address;
    uint8_t before;
};
constexpr uint32_t Z80_STORE_LOG = 64;
extern Z80Store z80_store_log[Z80_STORE_LOG];
extern uint32_t z80_stores; // changing stores so far, counted modulo 2^32

// Through the page's memory when the bus owner has given one, else through its function.
inline uint8_t z80_read8(uint16_t address) {
    const uint8_t *page = z80_read_pages[address >> Z80_PAGE_SHIFT];
    if (page != nullptr) return page[address & (Z80_PAGE_SIZE - 1)];
    z80_bus_touched = 1;
    return tesquin_memory_read(address);
}

inline void z80_write8(uint16_t address, uint8_t value) {
    uint8_t *page = z80_write_pages[address >> Z80_PAGE_SHIFT];
    if (page != nullptr) {
        // Storing the byte a page already holds changes nothing.
        uint8_t &byte = page[address & (Z80_PAGE_SIZE - 1)];
        if (byte != value) z80_store_log[z80_stores++ % Z80_STORE_LOG] = {address, byte};
        byte = value;
    } else {
        z80_bus_touched = 1;
        tesquin_memory_write(address, value);
    }
}

inline uint8_t z80_port_read(uint16_t port) {
    if (!(z80_quiet_ports[port & 0xFF] & Z80_QUIET_READ)) z80_bus_touched = 1;
    return tesquin_port_read(port);
}

inline void z80_port_write(uint16_t port, uint8_t value) {
    if (!(z80_quiet_ports[port & 0xFF] & Z80_QUIET_WRITE)) z80_bus_touched = 1;
    tesquin_port_write(port, value);
}

inline uint16_t z80_read16(uint16_t address) {
    uint8_t low = z80_read8(address);
    return uint16_t(low | (z80_read8(uint16_t(address + 1)) << 8));
}

inline void z80_write16(uint16_t address, uint16_t value) {
    z80_write8(address, uint8_t(value));
    z80_write8(uint16_t(address + 1), uint8_t(value >> 8));
}

// Operand bytes at PC, PC advancing past each.
inline uint8_t z80_fetch8() { return z80_read8(Z80_PC++); }

inline uint16_t z80_fetch16() {
    uint8_t low = z80_read8(Z80_PC++);
    return uint16_t(low | (z80_read8(Z80_PC++) << 8));
}

// Push lowers SP by 2, then writes low at SP and high at SP + 1; pop reads them, then raises SP.
inline void z80_push16(uint16_t value) {
    Z80_SP -= 2;
    z80_write16(Z80_SP, value);
}

inline uint16_t z80_pop16() {
    uint16_t value = z80_read16(Z80_SP);
    Z80_SP += 2;
    return value;
}

// ---- Cycles ----

inline int z80_cost(int table, uint8_t opcode) { return z80_cycle_tables[table][opcode]; }
inline void z80_charge(int table, uint8_t opcode) {
    z80_cycles_left -= z80_cycle_tables[table][opcode];
}

// ---- Arithmetic bodies (flag rules as the flag tables state them) ----

inline void z80_add8(uint8_t s) {
    uint8_t a = Z80_A, r = uint8_t(a + s);
    Z80_F = z80_flags_add[(a << 8) | r];
    Z80_A = r;
}

inline void z80_adc8(uint8_t s) {
    unsigned c = Z80_F & Z80_FLAG_C;
    uint8_t a = Z80_A, r = uint8_t(a + s + c);
    Z80_F = z80_flags_add[(c << 16) | (a << 8) | r];
    Z80_A = r;
}

inline void z80_sub8(uint8_t s) {
    uint8_t a = Z80_A, r = uint8_t(a - s);
    Z80_F = z80_flags_sub[(a << 8) | r];
    Z80_A = r;
}

inline void z80_sbc8(uint8_t s) {
    unsigned c = Z80_F & Z80_FLAG_C;
    uint8_t a = Z80_A, r = uint8_t(a - s - c);
    Z80_F = z80_flags_sub[(c << 16) | (a << 8) | r];
    Z80_A = r;
}

inline void z80_and8(uint8_t s) {
    Z80_A &= s;
    Z80_F = z80_flags_szp[Z80_A] | Z80_FLAG_H;
}

inline void z80_xor8(uint8_t s) {
    Z80_A ^= s;
    Z80_F = z80_flags_szp[Z80_A];
}

inline void z80_or8(uint8_t s) {
    Z80_A |= s;
    Z80_F = z80_flags_szp[Z80_A];
}

inline void z80_cp8(uint8_t s) {
    uint8_t a = Z80_A, r = uint8_t(a - s);
    Z80_F = uint8_t((z80_flags_sub[(a << 8) | r] & 0xD7) | (s & 0x28));
}

// The eight accumulator operations by bits 3-5 of their opcodes:
// ADD ADC SUB SBC AND XOR OR CP.
template <int OP> inline void z80_alu8(uint8_t v) {
    if constexpr (OP == 0) z80_add8(v);
    if constexpr (OP == 1) z80_adc8(v);
    if constexpr (OP == 2) z80_sub8(v);
    if constexpr (OP == 3) z80_sbc8(v);
    if constexpr (OP == 4) z80_and8(v);
    if constexpr (OP == 5) z80_xor8(v);
    if constexpr (OP == 6) z80_or8(v);
    if constexpr (OP == 7) z80_cp8(v);
}

inline uint8_t z80_inc8(uint8_t v) {
    uint8_t r = uint8_t(v + 1);
    Z80_F = uint8_t((Z80_F & Z80_FLAG_C) | z80_flags_inc[r]);
    return r;
}

inline uint8_t z80_dec8(uint8_t v) {
    uint8_t r = uint8_t(v - 1);
    Z80_F = uint8_t((Z80_F & Z80_FLAG_C) | z80_flags_dec[r]);
    return r;
}

// ADD HL,rr and its index forms: S, Z and P/V kept, H from bit 11, C from bit 15.
inline uint16_t z80_add16(uint16_t a, uint16_t b) {
    uint32_t sum = uint32_t(a) + b;
    Z80_F = uint8_t((Z80_F & 0xC4) | ((sum >> 16) & 1) | ((sum >> 8) & 0x28) |
                    (((a ^ b ^ sum) >> 8) & 0x10));
    return uint16_t(sum);
}

// The eight rotates and shifts of the CB forms, by row y; F = carry out | szp of the result.
template <int Y> inline uint8_t z80_shift(uint8_t v) {
    uint8_t r, carry;
    if constexpr (Y == 0) {
        r = uint8_t((v << 1) | (v >> 7));
        carry = v >> 7;
    }
    if constexpr (Y == 1) {
        r = uint8_t((v >> 1) | (v << 7));
        carry = v & 1;
    }
    if constexpr (Y == 2) {
        r = uint8_t((v << 1) | (Z80_F & 1));
        carry = v >> 7;
    }
    if constexpr (Y == 3) {
        r = uint8_t((v >> 1) | (Z80_F << 7));
        carry = v & 1;
    }
    if constexpr (Y == 4) {
        r = uint8_t(v << 1);
        carry = v >> 7;
    }
    if constexpr (Y == 5) {
        r = uint8_t((v >> 1) | (v & 0x80));
        carry = v & 1;
    }
    if constexpr (Y == 6) {
        r = uint8_t((v << 1) | 1);
        carry = v >> 7;
    }
    if constexpr (Y == 7) {
        r = uint8_t(v >> 1);
        carry = v & 1;
    }
    Z80_F = uint8_t(carry | z80_flags_szp[r]);
    return r;
}

// ---- Interrupts and speed-ups (z80_interrupts.cpp, z80_busy_loops.cpp) ----

// Takes a pending maskable interrupt when IFF1 allows (EI, RETN and z80_set_line).
void z80_accept_interrupt();

// Set while z80_run executes; a line raised by a bus function then completes its response
// after the current handler returns (between the steps of a repeating block instruction).
extern uint8_t z80_running;
extern uint8_t z80_deferred; // Z80_DEFER_NMI | Z80_DEFER_IRQ
constexpr uint8_t Z80_DEFER_NMI = 0x01;
constexpr uint8_t Z80_DEFER_IRQ = 0x02;
// Completes the deferred responses; restores the budget that held the run loop's exit.
void z80_complete_deferred();
// The budget of the run in progress, the parked one while a response is deferred.
int32_t z80_budget_left();

// The jump speed-up of JR e and JP nn: j is the address of the jump's opcode byte.
void z80_jump_speedup(uint16_t j, uint8_t jump_opcode);
// The loop speed-up after a taken backward JR or JP (PC = its target): passes that come back
// to the same target in the same state without touching the bus are collapsed.
void z80_loop_speedup();
// Backward jumps after which the bus had been touched; a pass between two visits to a target
// is clean when this has not moved.
extern uint32_t z80_bus_touches;
// Called by the jump handlers: a touched pass only counts, without a look at the watches.
inline void z80_backward_jump() {
    if (z80_bus_touched) {
        z80_bus_touched = 0;
        ++z80_bus_touches;
        return;
    }
    z80_loop_speedup();
}
// Forgets the pass being watched (a new run, a reset, a context copied in, new costs).
void z80_loop_forget();
// A run ends with budget `left`; the run that continues it starts with budget `left`.
void z80_loop_pause(int32_t left);
void z80_loop_resume(int32_t left);
// The DEC-loop speed-up after DEC BC (P 0), DEC DE (1) or DEC HL (2); PC is after the DEC.
template <int P> void z80_dec_loop_speedup();

// Main-table handlers that other tables call directly.
void z80_op_halt();
void z80_op_di();
void z80_op_ei();
void z80_op_retn();
void z80_op_reti();
