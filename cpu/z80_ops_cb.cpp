// cpu/z80_ops_cb.cpp: the 256 handlers after the CB prefix, z80_ops_cb.
//
// Second byte x y z: x = 0 rotate or shift by y (RLC RRC RL RR SLA SRA SLL SRL), 1 BIT y,
// 2 RES y, 3 SET y; z the operand (B C D E H L (HL) A). Each handler is bound to its operation,
// bit and operand. Costs from z80_cycles_cb, charged by z80_prefix_cb; no handler charges more.
#include "cpu/z80_internal.h"

namespace {

enum : int { B = 0, C = 1, D = 2, E = 3, H = 4, L = 5, A = 7 };

// Rotates and shifts: F = carry out | szp[result]; (HL) reads once and writes once.
template <int Y, int R> void shift_r() { z80_reg8<R>() = z80_shift<Y>(z80_reg8<R>()); }
template <int Y> void shift_hl() { z80_write8(Z80_HL, z80_shift<Y>(z80_read8(Z80_HL))); }

// BIT: F = C kept | H | z80_flags_bit of the operand masked to the tested bit. The (HL) form
// takes bits 5 and 3 from the masked byte too; it reads once and writes nothing.
template <int Y> inline void bit(uint8_t v) {
    Z80_F = uint8_t((Z80_F & Z80_FLAG_C) | Z80_FLAG_H | z80_flags_bit[v & (1 << Y)]);
}
template <int Y, int R> void bit_r() { bit<Y>(z80_reg8<R>()); }
template <int Y> void bit_hl() { bit<Y>(z80_read8(Z80_HL)); }

// RES and SET change no flags.
template <int Y, int R> void res_r() { z80_reg8<R>() &= uint8_t(~(1 << Y)); }
template <int Y> void res_hl() { z80_write8(Z80_HL, uint8_t(z80_read8(Z80_HL) & ~(1 << Y))); }
template <int Y, int R> void set_r() { z80_reg8<R>() |= uint8_t(1 << Y); }
template <int Y> void set_hl() { z80_write8(Z80_HL, uint8_t(z80_read8(Z80_HL) | (1 << Y))); }

} // namespace

// clang-format off
const Z80OpHandler z80_ops_cb[256] = {
    /* 0x00 */ shift_r<0, B>, shift_r<0, C>, shift_r<0, D>, shift_r<0, E>, shift_r<0, H>, shift_r<0, L>, shift_hl<0>, shift_r<0, A>, shift_r<1, B>, shift_r<1, C>, shift_r<1, D>, shift_r<1, E>, shift_r<1, H>, shift_r<1, L>, shift_hl<1>, shift_r<1, A>,
    /* 0x10 */ shift_r<2, B>, shift_r<2, C>, shift_r<2, D>, shift_r<2, E>, shift_r<2, H>, shift_r<2, L>, shift_hl<2>, shift_r<2, A>, shift_r<3, B>, shift_r<3, C>, shift_r<3, D>, shift_r<3, E>, shift_r<3, H>, shift_r<3, L>, shift_hl<3>, shift_r<3, A>,
    /* 0x20 */ shift_r<4, B>, shift_r<4, C>, shift_r<4, D>, shift_r<4, E>, shift_r<4, H>, shift_r<4, L>, shift_hl<4>, shift_r<4, A>, shift_r<5, B>, shift_r<5, C>, shift_r<5, D>, shift_r<5, E>, shift_r<5, H>, shift_r<5, L>, shift_hl<5>, shift_r<5, A>,
    /* 0x30 */ shift_r<6, B>, shift_r<6, C>, shift_r<6, D>, shift_r<6, E>, shift_r<6, H>, shift_r<6, L>, shift_hl<6>, shift_r<6, A>, shift_r<7, B>, shift_r<7, C>, shift_r<7, D>, shift_r<7, E>, shift_r<7, H>, shift_r<7, L>, shift_hl<7>, shift_r<7, A>,
    /* 0x40 */ bit_r<0, B>, bit_r<0, C>, bit_r<0, D>, bit_r<0, E>, bit_r<0, H>, bit_r<0, L>, bit_hl<0>, bit_r<0, A>, bit_r<1, B>, bit_r<1, C>, bit_r<1, D>, bit_r<1, E>, bit_r<1, H>, bit_r<1, L>, bit_hl<1>, bit_r<1, A>,
    /* 0x50 */ bit_r<2, B>, bit_r<2, C>, bit_r<2, D>, bit_r<2, E>, bit_r<2, H>, bit_r<2, L>, bit_hl<2>, bit_r<2, A>, bit_r<3, B>, bit_r<3, C>, bit_r<3, D>, bit_r<3, E>, bit_r<3, H>, bit_r<3, L>, bit_hl<3>, bit_r<3, A>,
    /* 0x60 */ bit_r<4, B>, bit_r<4, C>, bit_r<4, D>, bit_r<4, E>, bit_r<4, H>, bit_r<4, L>, bit_hl<4>, bit_r<4, A>, bit_r<5, B>, bit_r<5, C>, bit_r<5, D>, bit_r<5, E>, bit_r<5, H>, bit_r<5, L>, bit_hl<5>, bit_r<5, A>,
    /* 0x70 */ bit_r<6, B>, bit_r<6, C>, bit_r<6, D>, bit_r<6, E>, bit_r<6, H>, bit_r<6, L>, bit_hl<6>, bit_r<6, A>, bit_r<7, B>, bit_r<7, C>, bit_r<7, D>, bit_r<7, E>, bit_r<7, H>, bit_r<7, L>, bit_hl<7>, bit_r<7, A>,
    /* 0x80 */ res_r<0, B>, res_r<0, C>, res_r<0, D>, res_r<0, E>, res_r<0, H>, res_r<0, L>, res_hl<0>, res_r<0, A>, res_r<1, B>, res_r<1, C>, res_r<1, D>, res_r<1, E>, res_r<1, H>, res_r<1, L>, res_hl<1>, res_r<1, A>,
    /* 0x90 */ res_r<2, B>, res_r<2, C>, res_r<2, D>, res_r<2, E>, res_r<2, H>, res_r<2, L>, res_hl<2>, res_r<2, A>, res_r<3, B>, res_r<3, C>, res_r<3, D>, res_r<3, E>, res_r<3, H>, res_r<3, L>, res_hl<3>, res_r<3, A>,
    /* 0xA0 */ res_r<4, B>, res_r<4, C>, res_r<4, D>, res_r<4, E>, res_r<4, H>, res_r<4, L>, res_hl<4>, res_r<4, A>, res_r<5, B>, res_r<5, C>, res_r<5, D>, res_r<5, E>, res_r<5, H>, res_r<5, L>, res_hl<5>, res_r<5, A>,
    /* 0xB0 */ res_r<6, B>, res_r<6, C>, res_r<6, D>, res_r<6, E>, res_r<6, H>, res_r<6, L>, res_hl<6>, res_r<6, A>, res_r<7, B>, res_r<7, C>, res_r<7, D>, res_r<7, E>, res_r<7, H>, res_r<7, L>, res_hl<7>, res_r<7, A>,
    /* 0xC0 */ set_r<0, B>, set_r<0, C>, set_r<0, D>, set_r<0, E>, set_r<0, H>, set_r<0, L>, set_hl<0>, set_r<0, A>, set_r<1, B>, set_r<1, C>, set_r<1, D>, set_r<1, E>, set_r<1, H>, set_r<1, L>, set_hl<1>, set_r<1, A>,
    /* 0xD0 */ set_r<2, B>, set_r<2, C>, set_r<2, D>, set_r<2, E>, set_r<2, H>, set_r<2, L>, set_hl<2>, set_r<2, A>, set_r<3, B>, set_r<3, C>, set_r<3, D>, set_r<3, E>, set_r<3, H>, set_r<3, L>, set_hl<3>, set_r<3, A>,
    /* 0xE0 */ set_r<4, B>, set_r<4, C>, set_r<4, D>, set_r<4, E>, set_r<4, H>, set_r<4, L>, set_hl<4>, set_r<4, A>, set_r<5, B>, set_r<5, C>, set_r<5, D>, set_r<5, E>, set_r<5, H>, set_r<5, L>, set_hl<5>, set_r<5, A>,
    /* 0xF0 */ set_r<6, B>, set_r<6, C>, set_r<6, D>, set_r<6, E>, set_r<6, H>, set_r<6, L>, set_hl<6>, set_r<6, A>, set_r<7, B>, set_r<7, C>, set_r<7, D>, set_r<7, E>, set_r<7, H>, set_r<7, L>, set_hl<7>, set_r<7, A>,
};
// clang-format on
