// cpu/z80_ops_ed.cpp: the 256 handlers after the ED prefix, z80_ops_ed.
//
// Ports addressed by BC, ADC and SBC on HL, 16-bit loads from and to memory, NEG, RETN, RETI,
// IM, the I and R transfers, RRD and RLD, and the sixteen block instructions with their
// undocumented flags. The NEG, RETN, RETI and IM repeats are the same handlers; every byte
// without a behaviour is the one empty handler. Costs from z80_cycles_ed, charged by
// z80_prefix_ed; a repeating block step adds its z80_cycles_extra entry.
#include "cpu/z80_internal.h"

namespace {

enum : int { B = 0, C = 1, D = 2, E = 3, H = 4, L = 5, A = 7 };
enum : int { BC = 0, DE = 1, HL = 2, SP = 3 };

void none() {}

// ---- IN r,(C), IN (C), OUT (C),r, OUT (C),0: F = C kept | szp of the byte read ----

inline uint8_t in_c_flags() {
    uint8_t v = z80_port_read(Z80_BC);
    Z80_F = uint8_t((Z80_F & Z80_FLAG_C) | z80_flags_szp[v]);
    return v;
}
template <int R> void in_r_c() { z80_reg8<R>() = in_c_flags(); }
void in_c() { in_c_flags(); }
template <int R> void out_c_r() { z80_port_write(Z80_BC, z80_reg8<R>()); }
void out_c_0() { z80_port_write(Z80_BC, 0); }

// ---- ADC HL,rr and SBC HL,rr: all flags from the 16-bit result ----

template <int P> void adc_hl() {
    unsigned hl = Z80_HL, rr = z80_pair<P>();
    unsigned sum = hl + rr + (Z80_F & Z80_FLAG_C);
    uint8_t f = uint8_t(((sum >> 8) & 0xA8) | ((sum >> 16) & 1) | (((hl ^ rr ^ sum) >> 8) & 0x10));
    if ((sum & 0xFFFF) == 0) f |= Z80_FLAG_Z;
    if (((hl ^ rr) & 0x8000) == 0 && ((hl ^ sum) & 0x8000) != 0) f |= Z80_FLAG_PV;
    Z80_F = f;
    Z80_HL = uint16_t(sum);
}

template <int P> void sbc_hl() {
    unsigned hl = Z80_HL, rr = z80_pair<P>();
    unsigned diff = hl - rr - (Z80_F & Z80_FLAG_C);
    uint8_t f = uint8_t(((diff >> 8) & 0xA8) | (diff > 0xFFFF ? 1 : 0) |
                        (((hl ^ rr ^ diff) >> 8) & 0x10) | Z80_FLAG_N);
    if ((diff & 0xFFFF) == 0) f |= Z80_FLAG_Z;
    if (((hl ^ rr) & 0x8000) != 0 && ((hl ^ diff) & 0x8000) != 0) f |= Z80_FLAG_PV;
    Z80_F = f;
    Z80_HL = uint16_t(diff);
}

// ---- LD (nn),rr and LD rr,(nn): both operand bytes first, then the data, low byte first ----

template <int P> void ld_ind_rr() { z80_write16(z80_fetch16(), z80_pair<P>()); }
template <int P> void ld_rr_ind() { z80_pair<P>() = z80_read16(z80_fetch16()); }

// ---- NEG, IM, I and R, RRD and RLD ----

void neg() {
    uint8_t r = uint8_t(0 - Z80_A);
    Z80_F = z80_flags_sub[r];
    Z80_A = r;
}

template <int MODE> void im() { Z80.interrupt_mode = MODE; }

void ld_i_a() { Z80.i = Z80_A; }
void ld_r_a() {
    Z80.r = Z80_A;
    Z80.r_bit7 = uint8_t(Z80_A & 0x80);
}
// P/V copies IFF2 as a flag: any non-zero value sets it.
inline void ld_a_ir_flags() {
    Z80_F = uint8_t((Z80_F & Z80_FLAG_C) | z80_flags_sz[Z80_A] | (Z80.iff2 ? Z80_FLAG_PV : 0));
}
void ld_a_i() {
    Z80_A = Z80.i;
    ld_a_ir_flags();
}
// R steps on every pass of a loop, so a pass that reads it does not repeat the one before,
// even when it ends in the same state: it counts as a touch for the loop speed-up.
void ld_a_r() {
    z80_bus_touched = 1;
    Z80_A = uint8_t((Z80.r & 0x7F) | (Z80.r_bit7 & 0x80));
    ld_a_ir_flags();
}

// The write to (HL) comes before A changes.
void rrd() {
    uint8_t m = z80_read8(Z80_HL);
    z80_write8(Z80_HL, uint8_t((Z80_A << 4) | (m >> 4)));
    Z80_A = uint8_t((Z80_A & 0xF0) | (m & 0x0F));
    Z80_F = uint8_t((Z80_F & Z80_FLAG_C) | z80_flags_szp[Z80_A]);
}
void rld() {
    uint8_t m = z80_read8(Z80_HL);
    z80_write8(Z80_HL, uint8_t((m << 4) | (Z80_A & 0x0F)));
    Z80_A = uint8_t((Z80_A & 0xF0) | (m >> 4));
    Z80_F = uint8_t((Z80_F & Z80_FLAG_C) | z80_flags_szp[Z80_A]);
}

// ---- Block instructions: one step per execution; a repeat moves PC back onto the ED byte ----

inline void repeat(uint8_t opcode) {
    Z80_PC -= 2;
    z80_charge(Z80_CYCLES_EXTRA, opcode);
}

// LDI LDD LDIR LDDR: bit 3 of F is bit 3 of A + v, bit 5 is its bit 1; S, Z, C kept.
template <bool INC, bool REP> void block_ld() {
    uint8_t v = z80_read8(Z80_HL);
    z80_write8(Z80_DE, v);
    if (INC) {
        ++Z80_HL;
        ++Z80_DE;
    } else {
        --Z80_HL;
        --Z80_DE;
    }
    --Z80_BC;
    uint8_t n = uint8_t(Z80_A + v);
    Z80_F =
        uint8_t((Z80_F & 0xC1) | (n & 0x08) | ((n & 0x02) << 4) | (Z80_BC != 0 ? Z80_FLAG_PV : 0));
    if (REP && Z80_BC != 0) repeat(INC ? 0xB0 : 0xB8);
}

// CPI CPD CPIR CPDR: S, Z, H of A - v; bits 5 and 3 from A - v - H; N set; C kept.
template <bool INC, bool REP> void block_cp() {
    uint8_t v = z80_read8(Z80_HL);
    uint8_t r = uint8_t(Z80_A - v);
    if (INC)
        ++Z80_HL;
    else
        --Z80_HL;
    --Z80_BC;
    uint8_t h = (Z80_A ^ v ^ r) & Z80_FLAG_H;
    uint8_t n = h ? uint8_t(r - 1) : r;
    Z80_F = uint8_t((z80_flags_sz[r] & 0xC0) | h | (n & 0x08) | ((n & 0x02) << 4) | Z80_FLAG_N |
                    (Z80_F & Z80_FLAG_C) | (Z80_BC != 0 ? Z80_FLAG_PV : 0));
    if (REP && Z80_BC != 0 && r != 0) repeat(INC ? 0xB1 : 0xB9);
}

// Flags of the block input and output forms from the byte moved, the new B and C (C, not L,
// for the output forms as well).
template <bool INC> inline uint8_t io_flags(uint8_t v) {
    uint8_t b = Z80_B, c = Z80_C;
    uint8_t f = z80_flags_sz[b];
    if (v & 0x80) f |= Z80_FLAG_N;
    unsigned k = unsigned(INC ? uint8_t(c + 1) : uint8_t(c - 1)) + v;
    if (k > 0xFF) f |= Z80_FLAG_H | Z80_FLAG_C;
    const uint8_t *t = INC ? z80_io_parity_inc : z80_io_parity_dec;
    if ((z80_io_parity_b[b] ^ t[(c & 3) * 4 + (v & 3)] ^ ((v ^ c) >> 2)) & 1) f |= Z80_FLAG_PV;
    return f;
}

// INI IND INIR INDR: the port is read with B not yet decremented.
template <bool INC, bool REP> void block_in() {
    uint8_t v = z80_port_read(Z80_BC);
    --Z80_B;
    z80_write8(Z80_HL, v);
    if (INC)
        ++Z80_HL;
    else
        --Z80_HL;
    Z80_F = io_flags<INC>(v);
    if (REP && Z80_B != 0) repeat(INC ? 0xB2 : 0xBA);
}

// OUTI OUTD OTIR OTDR: the port is written with B already decremented.
template <bool INC, bool REP> void block_out() {
    uint8_t v = z80_read8(Z80_HL);
    --Z80_B;
    z80_port_write(Z80_BC, v);
    if (INC)
        ++Z80_HL;
    else
        --Z80_HL;
    Z80_F = io_flags<INC>(v);
    if (REP && Z80_B != 0) repeat(INC ? 0xB3 : 0xBB);
}

} // namespace

// clang-format off
const Z80OpHandler z80_ops_ed[256] = {
    /* 0x00 */ none, none, none, none, none, none, none, none, none, none, none, none, none, none, none, none,
    /* 0x10 */ none, none, none, none, none, none, none, none, none, none, none, none, none, none, none, none,
    /* 0x20 */ none, none, none, none, none, none, none, none, none, none, none, none, none, none, none, none,
    /* 0x30 */ none, none, none, none, none, none, none, none, none, none, none, none, none, none, none, none,
    /* 0x40 */ in_r_c<B>, out_c_r<B>, sbc_hl<BC>, ld_ind_rr<BC>, neg, z80_op_retn, im<0>, ld_i_a, in_r_c<C>, out_c_r<C>, adc_hl<BC>, ld_rr_ind<BC>, neg, z80_op_reti, im<0>, ld_r_a,
    /* 0x50 */ in_r_c<D>, out_c_r<D>, sbc_hl<DE>, ld_ind_rr<DE>, neg, z80_op_retn, im<1>, ld_a_i, in_r_c<E>, out_c_r<E>, adc_hl<DE>, ld_rr_ind<DE>, neg, z80_op_reti, im<2>, ld_a_r,
    /* 0x60 */ in_r_c<H>, out_c_r<H>, sbc_hl<HL>, ld_ind_rr<HL>, neg, z80_op_retn, im<0>, rrd, in_r_c<L>, out_c_r<L>, adc_hl<HL>, ld_rr_ind<HL>, neg, z80_op_reti, im<0>, rld,
    /* 0x70 */ in_c, out_c_0, sbc_hl<SP>, ld_ind_rr<SP>, neg, z80_op_retn, im<1>, none, in_r_c<A>, out_c_r<A>, adc_hl<SP>, ld_rr_ind<SP>, neg, z80_op_reti, im<2>, none,
    /* 0x80 */ none, none, none, none, none, none, none, none, none, none, none, none, none, none, none, none,
    /* 0x90 */ none, none, none, none, none, none, none, none, none, none, none, none, none, none, none, none,
    /* 0xA0 */ block_ld<true, false>, block_cp<true, false>, block_in<true, false>, block_out<true, false>, none, none, none, none, block_ld<false, false>, block_cp<false, false>, block_in<false, false>, block_out<false, false>, none, none, none, none,
    /* 0xB0 */ block_ld<true, true>, block_cp<true, true>, block_in<true, true>, block_out<true, true>, none, none, none, none, block_ld<false, true>, block_cp<false, true>, block_in<false, true>, block_out<false, true>, none, none, none, none,
    /* 0xC0 */ none, none, none, none, none, none, none, none, none, none, none, none, none, none, none, none,
    /* 0xD0 */ none, none, none, none, none, none, none, none, none, none, none, none, none, none, none, none,
    /* 0xE0 */ none, none, none, none, none, none, none, none, none, none, none, none, none, none, none, none,
    /* 0xF0 */ none, none, none, none, none, none, none, none, none, none, none, none, none, none, none, none,
};
// clang-format on
