// cpu/z80_ops_main.cpp: the 256 handlers of the unprefixed instruction set, z80_ops_main.
//
// A handler starts with PC on the byte after its opcode and the opcode's z80_cycles_main entry
// already charged; it fetches its operands at PC and charges only what a taken branch adds.
// The busy-loop speed-ups of JR e, JP nn and DEC BC/DE/HL live in z80_busy_loops.cpp. The DD
// and FD tables run these handlers for every byte without an index form.
#include "cpu/z80_internal.h"

namespace {

// Operand codes: registers as in the opcode's 3-bit fields, pairs as in its 2-bit fields.
enum : int { B = 0, C = 1, D = 2, E = 3, H = 4, L = 5, A = 7 };
enum : int { BC = 0, DE = 1, HL = 2, SP = 3, AF = 3 };
enum : int { cNZ = 0, cZ = 1, cNC = 2, cC = 3, cPO = 4, cPE = 5, cP = 6, cM = 7 };

template <int CC> inline bool condition() {
    if constexpr (CC == cNZ) return !(Z80_F & Z80_FLAG_Z);
    if constexpr (CC == cZ) return Z80_F & Z80_FLAG_Z;
    if constexpr (CC == cNC) return !(Z80_F & Z80_FLAG_C);
    if constexpr (CC == cC) return Z80_F & Z80_FLAG_C;
    if constexpr (CC == cPO) return !(Z80_F & Z80_FLAG_PV);
    if constexpr (CC == cPE) return Z80_F & Z80_FLAG_PV;
    if constexpr (CC == cP) return !(Z80_F & Z80_FLAG_S);
    if constexpr (CC == cM) return Z80_F & Z80_FLAG_S;
}

// PUSH and POP name AF where the other pair groups name SP.
template <int Q> inline uint16_t &stack_pair() {
    if constexpr (Q == AF)
        return Z80.af.w.l;
    else
        return z80_pair<Q>();
}

// ---- Loads: LD r,r' (40-7F), LD r,n, LD rr,nn, accumulator and memory forms; no flags ----

void nop() {}

template <int D, int S> void ld_r_r() { z80_reg8<D>() = z80_reg8<S>(); }
template <int D> void ld_r_hl() { z80_reg8<D>() = z80_read8(Z80_HL); }
template <int S> void ld_hl_r() { z80_write8(Z80_HL, z80_reg8<S>()); }
template <int D> void ld_r_n() { z80_reg8<D>() = z80_fetch8(); }
void ld_hl_n() {
    uint8_t n = z80_fetch8();
    z80_write8(Z80_HL, n);
}

template <int P> void ld_rr_nn() { z80_pair<P>() = z80_fetch16(); }
template <int P> void ld_ind_a() { z80_write8(z80_pair<P>(), Z80_A); }
template <int P> void ld_a_ind() { Z80_A = z80_read8(z80_pair<P>()); }
void ld_nn_hl() { z80_write16(z80_fetch16(), Z80_HL); }
void ld_hl_nn() { Z80_HL = z80_read16(z80_fetch16()); }
void ld_nn_a() { z80_write8(z80_fetch16(), Z80_A); }
void ld_a_nn() { Z80_A = z80_read8(z80_fetch16()); }
void ld_sp_hl() { Z80_SP = Z80_HL; }

// ---- 16-bit arithmetic: INC rr, DEC rr (no flags), ADD HL,rr (H and C, bits 5 and 3) ----

template <int P> void inc_rr() { ++z80_pair<P>(); }
template <int P> void dec_rr() {
    --z80_pair<P>();
    // DEC SP has no loop speed-up.
    if constexpr (P != SP) z80_dec_loop_speedup<P>();
}
template <int P> void add_hl_rr() { Z80_HL = z80_add16(Z80_HL, z80_pair<P>()); }

// ---- 8-bit INC and DEC: flags from z80_flags_inc / z80_flags_dec, C kept ----

template <int R> void inc_r() { z80_reg8<R>() = z80_inc8(z80_reg8<R>()); }
template <int R> void dec_r() { z80_reg8<R>() = z80_dec8(z80_reg8<R>()); }
void inc_hl() { z80_write8(Z80_HL, z80_inc8(z80_read8(Z80_HL))); }
void dec_hl() { z80_write8(Z80_HL, z80_dec8(z80_read8(Z80_HL))); }

// ---- 8-bit ALU (80-BF, C6-FE): ADD ADC SUB SBC AND XOR OR CP by bits 3-5 ----

template <int OP, int R> void alu_r() { z80_alu8<OP>(z80_reg8<R>()); }
template <int OP> void alu_hl() { z80_alu8<OP>(z80_read8(Z80_HL)); }
template <int OP> void alu_n() { z80_alu8<OP>(z80_fetch8()); }

// ---- Accumulator and flag operations: S, Z, P/V kept unless stated ----

void rlca() {
    uint8_t a = uint8_t((Z80_A << 1) | (Z80_A >> 7));
    Z80_F = uint8_t((Z80_F & 0xC4) | (a & 0x29));
    Z80_A = a;
}
void rrca() {
    uint8_t a = uint8_t((Z80_A >> 1) | (Z80_A << 7));
    Z80_F = uint8_t((Z80_F & 0xC4) | (Z80_A & 0x01) | (a & 0x28));
    Z80_A = a;
}
void rla() {
    uint8_t a = uint8_t((Z80_A << 1) | (Z80_F & Z80_FLAG_C));
    Z80_F = uint8_t((Z80_F & 0xC4) | (Z80_A >> 7) | (a & 0x28));
    Z80_A = a;
}
void rra() {
    uint8_t a = uint8_t((Z80_A >> 1) | (Z80_F << 7));
    Z80_F = uint8_t((Z80_F & 0xC4) | (Z80_A & 0x01) | (a & 0x28));
    Z80_A = a;
}

// DAA: correction from the low digit, A, H, N and C; F from the corrected A.
void daa() {
    uint8_t a = Z80_A, f = Z80_F, lo = a & 0x0F;
    bool h = f & Z80_FLAG_H, n = f & Z80_FLAG_N, c = f & Z80_FLAG_C;
    uint8_t correction;
    if (c)
        correction = (h || lo >= 10) ? 0x66 : 0x60;
    else if (lo >= 10)
        correction = a < 0x90 ? 0x06 : 0x66;
    else if (a >= 0xA0)
        correction = h ? 0x66 : 0x60;
    else
        correction = h ? 0x06 : 0x00;
    uint8_t result = n ? uint8_t(a - correction) : uint8_t(a + correction);
    uint8_t nf = uint8_t(z80_flags_szp[result] | (f & Z80_FLAG_N));
    if (c || (lo <= 9 && a > 0x9F) || (lo > 9 && a >= 0x90)) nf |= Z80_FLAG_C;
    if (n ? (h && lo < 6) : (lo >= 10)) nf |= Z80_FLAG_H;
    Z80_A = result;
    Z80_F = nf;
}

void cpl() {
    Z80_A = uint8_t(~Z80_A);
    Z80_F = uint8_t((Z80_F & 0xC5) | (Z80_A & 0x28) | 0x12);
}
void scf() { Z80_F = uint8_t((Z80_F & 0xC4) | (Z80_A & 0x28) | Z80_FLAG_C); }
void ccf() {
    Z80_F = uint8_t(((Z80_F & 0xC5) | ((Z80_F & 0x01) << 4) | (Z80_A & 0x28)) ^ Z80_FLAG_C);
}

// ---- Exchanges: whole slots are swapped ----

void ex_af_af() {
    uint32_t t = Z80.af.d;
    Z80.af.d = Z80.af_alt.d;
    Z80.af_alt.d = t;
}
void exx() {
    uint32_t t = Z80.bc.d;
    Z80.bc.d = Z80.bc_alt.d;
    Z80.bc_alt.d = t;
    t = Z80.de.d;
    Z80.de.d = Z80.de_alt.d;
    Z80.de_alt.d = t;
    t = Z80.hl.d;
    Z80.hl.d = Z80.hl_alt.d;
    Z80.hl_alt.d = t;
}
void ex_de_hl() {
    uint32_t t = Z80.de.d;
    Z80.de.d = Z80.hl.d;
    Z80.hl.d = t;
}
// Reads the word at SP (low, high), writes L then H back, HL = the word read.
void ex_sp_hl() {
    uint16_t w = z80_read16(Z80_SP);
    z80_write16(Z80_SP, Z80_HL);
    Z80_HL = w;
}

// ---- Jumps, calls, returns. Taken DJNZ, JR cc, RET cc and CALL cc charge their extra ----

void djnz() {
    if (--Z80_B != 0) {
        int8_t e = int8_t(z80_fetch8());
        Z80_PC = uint16_t(Z80_PC + e);
        z80_charge(Z80_CYCLES_EXTRA, 0x10);
    } else {
        ++Z80_PC;
    }
}

void jr() {
    uint16_t j = uint16_t(Z80_PC - 1);
    int8_t e = int8_t(z80_fetch8());
    Z80_PC = uint16_t(Z80_PC + e);
    z80_jump_speedup(j, 0x18);
    if (e < 0) z80_backward_jump();
}

template <int CC> void jr_cc() {
    if (condition<CC>()) {
        int8_t e = int8_t(z80_fetch8());
        Z80_PC = uint16_t(Z80_PC + e);
        z80_charge(Z80_CYCLES_EXTRA, uint8_t(0x20 + CC * 8));
        if (e < 0) z80_backward_jump();
    } else {
        ++Z80_PC;
    }
}

void jp() {
    uint16_t j = uint16_t(Z80_PC - 1);
    Z80_PC = z80_fetch16();
    z80_jump_speedup(j, 0xC3);
    if (Z80_PC <= j) z80_backward_jump();
}

template <int CC> void jp_cc() {
    if (condition<CC>()) {
        uint16_t j = uint16_t(Z80_PC - 1);
        Z80_PC = z80_fetch16();
        if (Z80_PC <= j) z80_backward_jump();
    } else {
        Z80_PC += 2;
    }
}

void jp_hl() { Z80_PC = Z80_HL; }

void call() {
    uint16_t nn = z80_fetch16();
    z80_push16(Z80_PC);
    Z80_PC = nn;
}

template <int CC> void call_cc() {
    if (condition<CC>()) {
        uint16_t nn = z80_fetch16();
        z80_push16(Z80_PC);
        Z80_PC = nn;
        z80_charge(Z80_CYCLES_EXTRA, uint8_t(0xC4 + CC * 8));
    } else {
        Z80_PC += 2;
    }
}

void ret() { Z80_PC = z80_pop16(); }

template <int CC> void ret_cc() {
    if (condition<CC>()) {
        Z80_PC = z80_pop16();
        z80_charge(Z80_CYCLES_EXTRA, uint8_t(0xC0 + CC * 8));
    }
}

template <int P> void rst() {
    z80_push16(Z80_PC);
    Z80_PC = uint16_t(P);
}

template <int Q> void push() { z80_push16(stack_pair<Q>()); }
template <int Q> void pop() { stack_pair<Q>() = z80_pop16(); }

// ---- Ports: the accumulator forms put A in the high byte of the port ----

void out_n_a() {
    uint8_t n = z80_fetch8();
    z80_port_write(uint16_t((Z80_A << 8) | n), Z80_A);
}
void in_a_n() {
    uint8_t n = z80_fetch8();
    Z80_A = z80_port_read(uint16_t((Z80_A << 8) | n));
}

} // namespace

// Self-loads (40, 49, 52, 5B, 64, 6D, 7F) are NOP. CB, DD, ED, FD are the prefix handlers.
// clang-format off
const Z80OpHandler z80_ops_main[256] = {
    /* 0x00 */ nop, ld_rr_nn<BC>, ld_ind_a<BC>, inc_rr<BC>, inc_r<B>, dec_r<B>, ld_r_n<B>, rlca, ex_af_af, add_hl_rr<BC>, ld_a_ind<BC>, dec_rr<BC>, inc_r<C>, dec_r<C>, ld_r_n<C>, rrca,
    /* 0x10 */ djnz, ld_rr_nn<DE>, ld_ind_a<DE>, inc_rr<DE>, inc_r<D>, dec_r<D>, ld_r_n<D>, rla, jr, add_hl_rr<DE>, ld_a_ind<DE>, dec_rr<DE>, inc_r<E>, dec_r<E>, ld_r_n<E>, rra,
    /* 0x20 */ jr_cc<cNZ>, ld_rr_nn<HL>, ld_nn_hl, inc_rr<HL>, inc_r<H>, dec_r<H>, ld_r_n<H>, daa, jr_cc<cZ>, add_hl_rr<HL>, ld_hl_nn, dec_rr<HL>, inc_r<L>, dec_r<L>, ld_r_n<L>, cpl,
    /* 0x30 */ jr_cc<cNC>, ld_rr_nn<SP>, ld_nn_a, inc_rr<SP>, inc_hl, dec_hl, ld_hl_n, scf, jr_cc<cC>, add_hl_rr<SP>, ld_a_nn, dec_rr<SP>, inc_r<A>, dec_r<A>, ld_r_n<A>, ccf,
    /* 0x40 */ nop, ld_r_r<B, C>, ld_r_r<B, D>, ld_r_r<B, E>, ld_r_r<B, H>, ld_r_r<B, L>, ld_r_hl<B>, ld_r_r<B, A>, ld_r_r<C, B>, nop, ld_r_r<C, D>, ld_r_r<C, E>, ld_r_r<C, H>, ld_r_r<C, L>, ld_r_hl<C>, ld_r_r<C, A>,
    /* 0x50 */ ld_r_r<D, B>, ld_r_r<D, C>, nop, ld_r_r<D, E>, ld_r_r<D, H>, ld_r_r<D, L>, ld_r_hl<D>, ld_r_r<D, A>, ld_r_r<E, B>, ld_r_r<E, C>, ld_r_r<E, D>, nop, ld_r_r<E, H>, ld_r_r<E, L>, ld_r_hl<E>, ld_r_r<E, A>,
    /* 0x60 */ ld_r_r<H, B>, ld_r_r<H, C>, ld_r_r<H, D>, ld_r_r<H, E>, nop, ld_r_r<H, L>, ld_r_hl<H>, ld_r_r<H, A>, ld_r_r<L, B>, ld_r_r<L, C>, ld_r_r<L, D>, ld_r_r<L, E>, ld_r_r<L, H>, nop, ld_r_hl<L>, ld_r_r<L, A>,
    /* 0x70 */ ld_hl_r<B>, ld_hl_r<C>, ld_hl_r<D>, ld_hl_r<E>, ld_hl_r<H>, ld_hl_r<L>, z80_op_halt, ld_hl_r<A>, ld_r_r<A, B>, ld_r_r<A, C>, ld_r_r<A, D>, ld_r_r<A, E>, ld_r_r<A, H>, ld_r_r<A, L>, ld_r_hl<A>, nop,
    /* 0x80 */ alu_r<0, B>, alu_r<0, C>, alu_r<0, D>, alu_r<0, E>, alu_r<0, H>, alu_r<0, L>, alu_hl<0>, alu_r<0, A>, alu_r<1, B>, alu_r<1, C>, alu_r<1, D>, alu_r<1, E>, alu_r<1, H>, alu_r<1, L>, alu_hl<1>, alu_r<1, A>,
    /* 0x90 */ alu_r<2, B>, alu_r<2, C>, alu_r<2, D>, alu_r<2, E>, alu_r<2, H>, alu_r<2, L>, alu_hl<2>, alu_r<2, A>, alu_r<3, B>, alu_r<3, C>, alu_r<3, D>, alu_r<3, E>, alu_r<3, H>, alu_r<3, L>, alu_hl<3>, alu_r<3, A>,
    /* 0xA0 */ alu_r<4, B>, alu_r<4, C>, alu_r<4, D>, alu_r<4, E>, alu_r<4, H>, alu_r<4, L>, alu_hl<4>, alu_r<4, A>, alu_r<5, B>, alu_r<5, C>, alu_r<5, D>, alu_r<5, E>, alu_r<5, H>, alu_r<5, L>, alu_hl<5>, alu_r<5, A>,
    /* 0xB0 */ alu_r<6, B>, alu_r<6, C>, alu_r<6, D>, alu_r<6, E>, alu_r<6, H>, alu_r<6, L>, alu_hl<6>, alu_r<6, A>, alu_r<7, B>, alu_r<7, C>, alu_r<7, D>, alu_r<7, E>, alu_r<7, H>, alu_r<7, L>, alu_hl<7>, alu_r<7, A>,
    /* 0xC0 */ ret_cc<cNZ>, pop<BC>, jp_cc<cNZ>, jp, call_cc<cNZ>, push<BC>, alu_n<0>, rst<0x00>, ret_cc<cZ>, ret, jp_cc<cZ>, z80_prefix_cb, call_cc<cZ>, call, alu_n<1>, rst<0x08>,
    /* 0xD0 */ ret_cc<cNC>, pop<DE>, jp_cc<cNC>, out_n_a, call_cc<cNC>, push<DE>, alu_n<2>, rst<0x10>, ret_cc<cC>, exx, jp_cc<cC>, in_a_n, call_cc<cC>, z80_prefix_dd, alu_n<3>, rst<0x18>,
    /* 0xE0 */ ret_cc<cPO>, pop<HL>, jp_cc<cPO>, ex_sp_hl, call_cc<cPO>, push<HL>, alu_n<4>, rst<0x20>, ret_cc<cPE>, jp_hl, jp_cc<cPE>, ex_de_hl, call_cc<cPE>, z80_prefix_ed, alu_n<5>, rst<0x28>,
    /* 0xF0 */ ret_cc<cP>, pop<AF>, jp_cc<cP>, z80_op_di, call_cc<cP>, push<AF>, alu_n<6>, rst<0x30>, ret_cc<cM>, ld_sp_hl, jp_cc<cM>, z80_op_ei, call_cc<cM>, z80_prefix_fd, alu_n<7>, rst<0x38>,
};
// clang-format on
