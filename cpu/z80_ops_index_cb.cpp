// cpu/z80_ops_index_cb.cpp: the 256 handlers of DD CB d op and FD CB d op, z80_ops_index_cb.
//
// The prefix handler (z80_ops_index.cpp) leaves IX+d or IY+d in z80_effective_address, so one
// table serves both. The operand is always the byte there; a rotate, shift, RES or SET whose z
// field names a register also copies the result into it (H and L of HL, never the index
// halves). BIT takes bits 5 and 3 of F from the address's high byte. Costs from
// z80_cycles_index_cb, charged by the prefix handler.
#include "cpu/z80_internal.h"

namespace {

enum : int { B = 0, C = 1, D = 2, E = 3, H = 4, L = 5, A = 7 };

inline uint16_t address() { return uint16_t(z80_effective_address); }

// Rotates and shifts: one read, F and the register copy, one write.
template <int Y> void shift_m() { z80_write8(address(), z80_shift<Y>(z80_read8(address()))); }
template <int Y, int R> void shift_m_r() {
    uint8_t r = z80_shift<Y>(z80_read8(address()));
    z80_reg8<R>() = r;
    z80_write8(address(), r);
}

// BIT y,(IX+d): S, Z, P/V from the masked bit, H set, N clear, C kept, 5 and 3 from the address.
// The eight entries of a row all run this handler: BIT writes no register.
template <int Y> void bit_m() {
    uint8_t v = z80_read8(address());
    Z80_F = uint8_t((z80_flags_bit[v & (1 << Y)] & 0xC7) | (Z80_F & Z80_FLAG_C) |
                    ((z80_effective_address >> 8) & 0x28) | Z80_FLAG_H);
}

// RES and SET change no flags.
template <int Y> void res_m() { z80_write8(address(), uint8_t(z80_read8(address()) & ~(1 << Y))); }
template <int Y, int R> void res_m_r() {
    uint8_t r = uint8_t(z80_read8(address()) & ~(1 << Y));
    z80_reg8<R>() = r;
    z80_write8(address(), r);
}
template <int Y> void set_m() { z80_write8(address(), uint8_t(z80_read8(address()) | (1 << Y))); }
template <int Y, int R> void set_m_r() {
    uint8_t r = uint8_t(z80_read8(address()) | (1 << Y));
    z80_reg8<R>() = r;
    z80_write8(address(), r);
}

} // namespace

// clang-format off
const Z80OpHandler z80_ops_index_cb[256] = {
    /* 0x00 */ shift_m_r<0, B>, shift_m_r<0, C>, shift_m_r<0, D>, shift_m_r<0, E>, shift_m_r<0, H>, shift_m_r<0, L>, shift_m<0>, shift_m_r<0, A>, shift_m_r<1, B>, shift_m_r<1, C>, shift_m_r<1, D>, shift_m_r<1, E>, shift_m_r<1, H>, shift_m_r<1, L>, shift_m<1>, shift_m_r<1, A>,
    /* 0x10 */ shift_m_r<2, B>, shift_m_r<2, C>, shift_m_r<2, D>, shift_m_r<2, E>, shift_m_r<2, H>, shift_m_r<2, L>, shift_m<2>, shift_m_r<2, A>, shift_m_r<3, B>, shift_m_r<3, C>, shift_m_r<3, D>, shift_m_r<3, E>, shift_m_r<3, H>, shift_m_r<3, L>, shift_m<3>, shift_m_r<3, A>,
    /* 0x20 */ shift_m_r<4, B>, shift_m_r<4, C>, shift_m_r<4, D>, shift_m_r<4, E>, shift_m_r<4, H>, shift_m_r<4, L>, shift_m<4>, shift_m_r<4, A>, shift_m_r<5, B>, shift_m_r<5, C>, shift_m_r<5, D>, shift_m_r<5, E>, shift_m_r<5, H>, shift_m_r<5, L>, shift_m<5>, shift_m_r<5, A>,
    /* 0x30 */ shift_m_r<6, B>, shift_m_r<6, C>, shift_m_r<6, D>, shift_m_r<6, E>, shift_m_r<6, H>, shift_m_r<6, L>, shift_m<6>, shift_m_r<6, A>, shift_m_r<7, B>, shift_m_r<7, C>, shift_m_r<7, D>, shift_m_r<7, E>, shift_m_r<7, H>, shift_m_r<7, L>, shift_m<7>, shift_m_r<7, A>,
    /* 0x40 */ bit_m<0>, bit_m<0>, bit_m<0>, bit_m<0>, bit_m<0>, bit_m<0>, bit_m<0>, bit_m<0>, bit_m<1>, bit_m<1>, bit_m<1>, bit_m<1>, bit_m<1>, bit_m<1>, bit_m<1>, bit_m<1>,
    /* 0x50 */ bit_m<2>, bit_m<2>, bit_m<2>, bit_m<2>, bit_m<2>, bit_m<2>, bit_m<2>, bit_m<2>, bit_m<3>, bit_m<3>, bit_m<3>, bit_m<3>, bit_m<3>, bit_m<3>, bit_m<3>, bit_m<3>,
    /* 0x60 */ bit_m<4>, bit_m<4>, bit_m<4>, bit_m<4>, bit_m<4>, bit_m<4>, bit_m<4>, bit_m<4>, bit_m<5>, bit_m<5>, bit_m<5>, bit_m<5>, bit_m<5>, bit_m<5>, bit_m<5>, bit_m<5>,
    /* 0x70 */ bit_m<6>, bit_m<6>, bit_m<6>, bit_m<6>, bit_m<6>, bit_m<6>, bit_m<6>, bit_m<6>, bit_m<7>, bit_m<7>, bit_m<7>, bit_m<7>, bit_m<7>, bit_m<7>, bit_m<7>, bit_m<7>,
    /* 0x80 */ res_m_r<0, B>, res_m_r<0, C>, res_m_r<0, D>, res_m_r<0, E>, res_m_r<0, H>, res_m_r<0, L>, res_m<0>, res_m_r<0, A>, res_m_r<1, B>, res_m_r<1, C>, res_m_r<1, D>, res_m_r<1, E>, res_m_r<1, H>, res_m_r<1, L>, res_m<1>, res_m_r<1, A>,
    /* 0x90 */ res_m_r<2, B>, res_m_r<2, C>, res_m_r<2, D>, res_m_r<2, E>, res_m_r<2, H>, res_m_r<2, L>, res_m<2>, res_m_r<2, A>, res_m_r<3, B>, res_m_r<3, C>, res_m_r<3, D>, res_m_r<3, E>, res_m_r<3, H>, res_m_r<3, L>, res_m<3>, res_m_r<3, A>,
    /* 0xA0 */ res_m_r<4, B>, res_m_r<4, C>, res_m_r<4, D>, res_m_r<4, E>, res_m_r<4, H>, res_m_r<4, L>, res_m<4>, res_m_r<4, A>, res_m_r<5, B>, res_m_r<5, C>, res_m_r<5, D>, res_m_r<5, E>, res_m_r<5, H>, res_m_r<5, L>, res_m<5>, res_m_r<5, A>,
    /* 0xB0 */ res_m_r<6, B>, res_m_r<6, C>, res_m_r<6, D>, res_m_r<6, E>, res_m_r<6, H>, res_m_r<6, L>, res_m<6>, res_m_r<6, A>, res_m_r<7, B>, res_m_r<7, C>, res_m_r<7, D>, res_m_r<7, E>, res_m_r<7, H>, res_m_r<7, L>, res_m<7>, res_m_r<7, A>,
    /* 0xC0 */ set_m_r<0, B>, set_m_r<0, C>, set_m_r<0, D>, set_m_r<0, E>, set_m_r<0, H>, set_m_r<0, L>, set_m<0>, set_m_r<0, A>, set_m_r<1, B>, set_m_r<1, C>, set_m_r<1, D>, set_m_r<1, E>, set_m_r<1, H>, set_m_r<1, L>, set_m<1>, set_m_r<1, A>,
    /* 0xD0 */ set_m_r<2, B>, set_m_r<2, C>, set_m_r<2, D>, set_m_r<2, E>, set_m_r<2, H>, set_m_r<2, L>, set_m<2>, set_m_r<2, A>, set_m_r<3, B>, set_m_r<3, C>, set_m_r<3, D>, set_m_r<3, E>, set_m_r<3, H>, set_m_r<3, L>, set_m<3>, set_m_r<3, A>,
    /* 0xE0 */ set_m_r<4, B>, set_m_r<4, C>, set_m_r<4, D>, set_m_r<4, E>, set_m_r<4, H>, set_m_r<4, L>, set_m<4>, set_m_r<4, A>, set_m_r<5, B>, set_m_r<5, C>, set_m_r<5, D>, set_m_r<5, E>, set_m_r<5, H>, set_m_r<5, L>, set_m<5>, set_m_r<5, A>,
    /* 0xF0 */ set_m_r<6, B>, set_m_r<6, C>, set_m_r<6, D>, set_m_r<6, E>, set_m_r<6, H>, set_m_r<6, L>, set_m<6>, set_m_r<6, A>, set_m_r<7, B>, set_m_r<7, C>, set_m_r<7, D>, set_m_r<7, E>, set_m_r<7, H>, set_m_r<7, L>, set_m<7>, set_m_r<7, A>,
};
// clang-format on
