// cpu/z80_ops_index.cpp: the DD and FD prefixes and their tables z80_ops_dd and z80_ops_fd.
//
// The two tables are twins, IX after DD and IY after FD: HL becomes the index register, H and
// L its halves (IXh, IXl) where no (HL) is named, and (HL) becomes (IX+d) with H and L kept.
// Each index form adds one R step of its own. A byte without an index form runs the unprefixed
// handler of that byte, at the 4 cycles of z80_cycles_index; CB leads to the indexed bit
// instructions, DD, FD and ED to the next prefix. Costs from z80_cycles_index, charged here.
#include "cpu/z80_internal.h"

// ---- Prefix handlers ----

void z80_prefix_dd() {
    ++Z80.r;
    uint8_t op = z80_fetch8();
    z80_charge(Z80_CYCLES_INDEX, op);
    z80_ops_dd[op]();
}

void z80_prefix_fd() {
    ++Z80.r;
    uint8_t op = z80_fetch8();
    z80_charge(Z80_CYCLES_INDEX, op);
    z80_ops_fd[op]();
}

// DD CB d op: the displacement before the operation byte; the operation byte takes no R step.
static inline void prefix_index_cb(uint16_t index) {
    ++Z80.r;
    int8_t d = int8_t(z80_fetch8());
    z80_effective_address = uint16_t(index + d);
    uint8_t op = z80_fetch8();
    z80_charge(Z80_CYCLES_INDEX_CB, op);
    z80_ops_index_cb[op]();
}

void z80_prefix_dd_cb() { prefix_index_cb(Z80.ix.w.l); }
void z80_prefix_fd_cb() { prefix_index_cb(Z80.iy.w.l); }

namespace {

// The index register by pointer to its slot; XH and XL name its halves, IXP the register
// itself as the pair operand of ADD IX,rr.
using Index = Z80Pair Z80Context::*;
constexpr Index IX = &Z80Context::ix;
constexpr Index IY = &Z80Context::iy;
enum : int { B = 0, C = 1, D = 2, E = 3, H = 4, L = 5, A = 7, XH = 8, XL = 9 };
enum : int { BC = 0, DE = 1, IXP = 2, SP = 3 };

template <Index X> inline uint16_t &index16() { return (Z80.*X).w.l; }

// An 8-bit operand of an index form: the halves of the index register, or a plain register.
template <Index X, int R> inline uint8_t &xreg() {
    if constexpr (R == XH)
        return (Z80.*X).b.h;
    else if constexpr (R == XL)
        return (Z80.*X).b.l;
    else
        return z80_reg8<R>();
}

template <Index X, int P> inline uint16_t &xpair() {
    if constexpr (P == IXP)
        return index16<X>();
    else
        return z80_pair<P>();
}

// (IX+d): the displacement is fetched and the address kept before any data access.
template <Index X> inline uint16_t displaced() {
    int8_t d = int8_t(z80_fetch8());
    uint16_t address = uint16_t(index16<X>() + d);
    z80_effective_address = address;
    return address;
}

// A byte without an index form: the unprefixed instruction, unchanged.
template <int OP> void fallback() { z80_ops_main[OP](); }

// ---- 16-bit forms: LD, INC, DEC (no loop speed-up), ADD (flags as ADD HL,rr) ----

template <Index X> void ld_x_nn() {
    ++Z80.r;
    index16<X>() = z80_fetch16();
}
template <Index X> void ld_nn_x() {
    ++Z80.r;
    uint16_t nn = z80_fetch16();
    z80_effective_address = nn;
    z80_write16(nn, index16<X>());
}
template <Index X> void ld_x_nn_ind() {
    ++Z80.r;
    uint16_t nn = z80_fetch16();
    z80_effective_address = nn;
    index16<X>() = z80_read16(nn);
}
template <Index X> void inc_x() {
    ++Z80.r;
    ++index16<X>();
}
template <Index X> void dec_x() {
    ++Z80.r;
    --index16<X>();
}
template <Index X, int P> void add_x() {
    ++Z80.r;
    index16<X>() = z80_add16(index16<X>(), xpair<X, P>());
}

// ---- 8-bit forms on the halves: INC, DEC, LD n, LD between halves and registers ----

template <Index X, int R> void inc_xr() {
    ++Z80.r;
    xreg<X, R>() = z80_inc8(xreg<X, R>());
}
template <Index X, int R> void dec_xr() {
    ++Z80.r;
    xreg<X, R>() = z80_dec8(xreg<X, R>());
}
template <Index X, int R> void ld_xr_n() {
    ++Z80.r;
    xreg<X, R>() = z80_fetch8();
}
template <Index X, int DST, int SRC> void ld_xr_xr() {
    ++Z80.r;
    xreg<X, DST>() = xreg<X, SRC>();
}

// ---- (IX+d) forms: H and L stay H and L ----

template <Index X> void inc_m() {
    ++Z80.r;
    uint16_t address = displaced<X>();
    z80_write8(address, z80_inc8(z80_read8(address)));
}
template <Index X> void dec_m() {
    ++Z80.r;
    uint16_t address = displaced<X>();
    z80_write8(address, z80_dec8(z80_read8(address)));
}
template <Index X> void ld_m_n() {
    ++Z80.r;
    uint16_t address = displaced<X>();
    z80_write8(address, z80_fetch8());
}
template <Index X, int R> void ld_r_m() {
    ++Z80.r;
    uint16_t address = displaced<X>();
    z80_reg8<R>() = z80_read8(address);
}
template <Index X, int R> void ld_m_r() {
    ++Z80.r;
    uint16_t address = displaced<X>();
    z80_write8(address, z80_reg8<R>());
}

// ---- 8-bit ALU on a half or on (IX+d): ADD ADC SUB SBC AND XOR OR CP by bits 3-5 ----

template <Index X, int OP, int R> void alu_xr() {
    ++Z80.r;
    z80_alu8<OP>(xreg<X, R>());
}
template <Index X, int OP> void alu_m() {
    ++Z80.r;
    uint16_t address = displaced<X>();
    z80_alu8<OP>(z80_read8(address));
}

// ---- Stack and jumps ----

template <Index X> void pop_x() {
    ++Z80.r;
    index16<X>() = z80_pop16();
}
template <Index X> void push_x() {
    ++Z80.r;
    z80_push16(index16<X>());
}
template <Index X> void ex_sp_x() {
    ++Z80.r;
    uint16_t w = z80_read16(Z80_SP);
    z80_write16(Z80_SP, index16<X>());
    index16<X>() = w;
}
template <Index X> void jp_x() {
    ++Z80.r;
    Z80_PC = index16<X>();
}
template <Index X> void ld_sp_x() {
    ++Z80.r;
    Z80_SP = index16<X>();
}

} // namespace

// clang-format off
const Z80OpHandler z80_ops_dd[256] = {
    /* 0x00 */ fallback<0x00>, fallback<0x01>, fallback<0x02>, fallback<0x03>, fallback<0x04>, fallback<0x05>, fallback<0x06>, fallback<0x07>, fallback<0x08>, add_x<IX, BC>, fallback<0x0A>, fallback<0x0B>, fallback<0x0C>, fallback<0x0D>, fallback<0x0E>, fallback<0x0F>,
    /* 0x10 */ fallback<0x10>, fallback<0x11>, fallback<0x12>, fallback<0x13>, fallback<0x14>, fallback<0x15>, fallback<0x16>, fallback<0x17>, fallback<0x18>, add_x<IX, DE>, fallback<0x1A>, fallback<0x1B>, fallback<0x1C>, fallback<0x1D>, fallback<0x1E>, fallback<0x1F>,
    /* 0x20 */ fallback<0x20>, ld_x_nn<IX>, ld_nn_x<IX>, inc_x<IX>, inc_xr<IX, XH>, dec_xr<IX, XH>, ld_xr_n<IX, XH>, fallback<0x27>, fallback<0x28>, add_x<IX, IXP>, ld_x_nn_ind<IX>, dec_x<IX>, inc_xr<IX, XL>, dec_xr<IX, XL>, ld_xr_n<IX, XL>, fallback<0x2F>,
    /* 0x30 */ fallback<0x30>, fallback<0x31>, fallback<0x32>, fallback<0x33>, inc_m<IX>, dec_m<IX>, ld_m_n<IX>, fallback<0x37>, fallback<0x38>, add_x<IX, SP>, fallback<0x3A>, fallback<0x3B>, fallback<0x3C>, fallback<0x3D>, fallback<0x3E>, fallback<0x3F>,
    /* 0x40 */ fallback<0x40>, fallback<0x41>, fallback<0x42>, fallback<0x43>, ld_xr_xr<IX, B, XH>, ld_xr_xr<IX, B, XL>, ld_r_m<IX, B>, fallback<0x47>, fallback<0x48>, fallback<0x49>, fallback<0x4A>, fallback<0x4B>, ld_xr_xr<IX, C, XH>, ld_xr_xr<IX, C, XL>, ld_r_m<IX, C>, fallback<0x4F>,
    /* 0x50 */ fallback<0x50>, fallback<0x51>, fallback<0x52>, fallback<0x53>, ld_xr_xr<IX, D, XH>, ld_xr_xr<IX, D, XL>, ld_r_m<IX, D>, fallback<0x57>, fallback<0x58>, fallback<0x59>, fallback<0x5A>, fallback<0x5B>, ld_xr_xr<IX, E, XH>, ld_xr_xr<IX, E, XL>, ld_r_m<IX, E>, fallback<0x5F>,
    /* 0x60 */ ld_xr_xr<IX, XH, B>, ld_xr_xr<IX, XH, C>, ld_xr_xr<IX, XH, D>, ld_xr_xr<IX, XH, E>, ld_xr_xr<IX, XH, XH>, ld_xr_xr<IX, XH, XL>, ld_r_m<IX, H>, ld_xr_xr<IX, XH, A>, ld_xr_xr<IX, XL, B>, ld_xr_xr<IX, XL, C>, ld_xr_xr<IX, XL, D>, ld_xr_xr<IX, XL, E>, ld_xr_xr<IX, XL, XH>, ld_xr_xr<IX, XL, XL>, ld_r_m<IX, L>, ld_xr_xr<IX, XL, A>,
    /* 0x70 */ ld_m_r<IX, B>, ld_m_r<IX, C>, ld_m_r<IX, D>, ld_m_r<IX, E>, ld_m_r<IX, H>, ld_m_r<IX, L>, fallback<0x76>, ld_m_r<IX, A>, fallback<0x78>, fallback<0x79>, fallback<0x7A>, fallback<0x7B>, ld_xr_xr<IX, A, XH>, ld_xr_xr<IX, A, XL>, ld_r_m<IX, A>, fallback<0x7F>,
    /* 0x80 */ fallback<0x80>, fallback<0x81>, fallback<0x82>, fallback<0x83>, alu_xr<IX, 0, XH>, alu_xr<IX, 0, XL>, alu_m<IX, 0>, fallback<0x87>, fallback<0x88>, fallback<0x89>, fallback<0x8A>, fallback<0x8B>, alu_xr<IX, 1, XH>, alu_xr<IX, 1, XL>, alu_m<IX, 1>, fallback<0x8F>,
    /* 0x90 */ fallback<0x90>, fallback<0x91>, fallback<0x92>, fallback<0x93>, alu_xr<IX, 2, XH>, alu_xr<IX, 2, XL>, alu_m<IX, 2>, fallback<0x97>, fallback<0x98>, fallback<0x99>, fallback<0x9A>, fallback<0x9B>, alu_xr<IX, 3, XH>, alu_xr<IX, 3, XL>, alu_m<IX, 3>, fallback<0x9F>,
    /* 0xA0 */ fallback<0xA0>, fallback<0xA1>, fallback<0xA2>, fallback<0xA3>, alu_xr<IX, 4, XH>, alu_xr<IX, 4, XL>, alu_m<IX, 4>, fallback<0xA7>, fallback<0xA8>, fallback<0xA9>, fallback<0xAA>, fallback<0xAB>, alu_xr<IX, 5, XH>, alu_xr<IX, 5, XL>, alu_m<IX, 5>, fallback<0xAF>,
    /* 0xB0 */ fallback<0xB0>, fallback<0xB1>, fallback<0xB2>, fallback<0xB3>, alu_xr<IX, 6, XH>, alu_xr<IX, 6, XL>, alu_m<IX, 6>, fallback<0xB7>, fallback<0xB8>, fallback<0xB9>, fallback<0xBA>, fallback<0xBB>, alu_xr<IX, 7, XH>, alu_xr<IX, 7, XL>, alu_m<IX, 7>, fallback<0xBF>,
    /* 0xC0 */ fallback<0xC0>, fallback<0xC1>, fallback<0xC2>, fallback<0xC3>, fallback<0xC4>, fallback<0xC5>, fallback<0xC6>, fallback<0xC7>, fallback<0xC8>, fallback<0xC9>, fallback<0xCA>, z80_prefix_dd_cb, fallback<0xCC>, fallback<0xCD>, fallback<0xCE>, fallback<0xCF>,
    /* 0xD0 */ fallback<0xD0>, fallback<0xD1>, fallback<0xD2>, fallback<0xD3>, fallback<0xD4>, fallback<0xD5>, fallback<0xD6>, fallback<0xD7>, fallback<0xD8>, fallback<0xD9>, fallback<0xDA>, fallback<0xDB>, fallback<0xDC>, z80_prefix_dd, fallback<0xDE>, fallback<0xDF>,
    /* 0xE0 */ fallback<0xE0>, pop_x<IX>, fallback<0xE2>, ex_sp_x<IX>, fallback<0xE4>, push_x<IX>, fallback<0xE6>, fallback<0xE7>, fallback<0xE8>, jp_x<IX>, fallback<0xEA>, fallback<0xEB>, fallback<0xEC>, z80_prefix_ed, fallback<0xEE>, fallback<0xEF>,
    /* 0xF0 */ fallback<0xF0>, fallback<0xF1>, fallback<0xF2>, fallback<0xF3>, fallback<0xF4>, fallback<0xF5>, fallback<0xF6>, fallback<0xF7>, fallback<0xF8>, ld_sp_x<IX>, fallback<0xFA>, fallback<0xFB>, fallback<0xFC>, z80_prefix_fd, fallback<0xFE>, fallback<0xFF>,
};

const Z80OpHandler z80_ops_fd[256] = {
    /* 0x00 */ fallback<0x00>, fallback<0x01>, fallback<0x02>, fallback<0x03>, fallback<0x04>, fallback<0x05>, fallback<0x06>, fallback<0x07>, fallback<0x08>, add_x<IY, BC>, fallback<0x0A>, fallback<0x0B>, fallback<0x0C>, fallback<0x0D>, fallback<0x0E>, fallback<0x0F>,
    /* 0x10 */ fallback<0x10>, fallback<0x11>, fallback<0x12>, fallback<0x13>, fallback<0x14>, fallback<0x15>, fallback<0x16>, fallback<0x17>, fallback<0x18>, add_x<IY, DE>, fallback<0x1A>, fallback<0x1B>, fallback<0x1C>, fallback<0x1D>, fallback<0x1E>, fallback<0x1F>,
    /* 0x20 */ fallback<0x20>, ld_x_nn<IY>, ld_nn_x<IY>, inc_x<IY>, inc_xr<IY, XH>, dec_xr<IY, XH>, ld_xr_n<IY, XH>, fallback<0x27>, fallback<0x28>, add_x<IY, IXP>, ld_x_nn_ind<IY>, dec_x<IY>, inc_xr<IY, XL>, dec_xr<IY, XL>, ld_xr_n<IY, XL>, fallback<0x2F>,
    /* 0x30 */ fallback<0x30>, fallback<0x31>, fallback<0x32>, fallback<0x33>, inc_m<IY>, dec_m<IY>, ld_m_n<IY>, fallback<0x37>, fallback<0x38>, add_x<IY, SP>, fallback<0x3A>, fallback<0x3B>, fallback<0x3C>, fallback<0x3D>, fallback<0x3E>, fallback<0x3F>,
    /* 0x40 */ fallback<0x40>, fallback<0x41>, fallback<0x42>, fallback<0x43>, ld_xr_xr<IY, B, XH>, ld_xr_xr<IY, B, XL>, ld_r_m<IY, B>, fallback<0x47>, fallback<0x48>, fallback<0x49>, fallback<0x4A>, fallback<0x4B>, ld_xr_xr<IY, C, XH>, ld_xr_xr<IY, C, XL>, ld_r_m<IY, C>, fallback<0x4F>,
    /* 0x50 */ fallback<0x50>, fallback<0x51>, fallback<0x52>, fallback<0x53>, ld_xr_xr<IY, D, XH>, ld_xr_xr<IY, D, XL>, ld_r_m<IY, D>, fallback<0x57>, fallback<0x58>, fallback<0x59>, fallback<0x5A>, fallback<0x5B>, ld_xr_xr<IY, E, XH>, ld_xr_xr<IY, E, XL>, ld_r_m<IY, E>, fallback<0x5F>,
    /* 0x60 */ ld_xr_xr<IY, XH, B>, ld_xr_xr<IY, XH, C>, ld_xr_xr<IY, XH, D>, ld_xr_xr<IY, XH, E>, ld_xr_xr<IY, XH, XH>, ld_xr_xr<IY, XH, XL>, ld_r_m<IY, H>, ld_xr_xr<IY, XH, A>, ld_xr_xr<IY, XL, B>, ld_xr_xr<IY, XL, C>, ld_xr_xr<IY, XL, D>, ld_xr_xr<IY, XL, E>, ld_xr_xr<IY, XL, XH>, ld_xr_xr<IY, XL, XL>, ld_r_m<IY, L>, ld_xr_xr<IY, XL, A>,
    /* 0x70 */ ld_m_r<IY, B>, ld_m_r<IY, C>, ld_m_r<IY, D>, ld_m_r<IY, E>, ld_m_r<IY, H>, ld_m_r<IY, L>, fallback<0x76>, ld_m_r<IY, A>, fallback<0x78>, fallback<0x79>, fallback<0x7A>, fallback<0x7B>, ld_xr_xr<IY, A, XH>, ld_xr_xr<IY, A, XL>, ld_r_m<IY, A>, fallback<0x7F>,
    /* 0x80 */ fallback<0x80>, fallback<0x81>, fallback<0x82>, fallback<0x83>, alu_xr<IY, 0, XH>, alu_xr<IY, 0, XL>, alu_m<IY, 0>, fallback<0x87>, fallback<0x88>, fallback<0x89>, fallback<0x8A>, fallback<0x8B>, alu_xr<IY, 1, XH>, alu_xr<IY, 1, XL>, alu_m<IY, 1>, fallback<0x8F>,
    /* 0x90 */ fallback<0x90>, fallback<0x91>, fallback<0x92>, fallback<0x93>, alu_xr<IY, 2, XH>, alu_xr<IY, 2, XL>, alu_m<IY, 2>, fallback<0x97>, fallback<0x98>, fallback<0x99>, fallback<0x9A>, fallback<0x9B>, alu_xr<IY, 3, XH>, alu_xr<IY, 3, XL>, alu_m<IY, 3>, fallback<0x9F>,
    /* 0xA0 */ fallback<0xA0>, fallback<0xA1>, fallback<0xA2>, fallback<0xA3>, alu_xr<IY, 4, XH>, alu_xr<IY, 4, XL>, alu_m<IY, 4>, fallback<0xA7>, fallback<0xA8>, fallback<0xA9>, fallback<0xAA>, fallback<0xAB>, alu_xr<IY, 5, XH>, alu_xr<IY, 5, XL>, alu_m<IY, 5>, fallback<0xAF>,
    /* 0xB0 */ fallback<0xB0>, fallback<0xB1>, fallback<0xB2>, fallback<0xB3>, alu_xr<IY, 6, XH>, alu_xr<IY, 6, XL>, alu_m<IY, 6>, fallback<0xB7>, fallback<0xB8>, fallback<0xB9>, fallback<0xBA>, fallback<0xBB>, alu_xr<IY, 7, XH>, alu_xr<IY, 7, XL>, alu_m<IY, 7>, fallback<0xBF>,
    /* 0xC0 */ fallback<0xC0>, fallback<0xC1>, fallback<0xC2>, fallback<0xC3>, fallback<0xC4>, fallback<0xC5>, fallback<0xC6>, fallback<0xC7>, fallback<0xC8>, fallback<0xC9>, fallback<0xCA>, z80_prefix_fd_cb, fallback<0xCC>, fallback<0xCD>, fallback<0xCE>, fallback<0xCF>,
    /* 0xD0 */ fallback<0xD0>, fallback<0xD1>, fallback<0xD2>, fallback<0xD3>, fallback<0xD4>, fallback<0xD5>, fallback<0xD6>, fallback<0xD7>, fallback<0xD8>, fallback<0xD9>, fallback<0xDA>, fallback<0xDB>, fallback<0xDC>, z80_prefix_dd, fallback<0xDE>, fallback<0xDF>,
    /* 0xE0 */ fallback<0xE0>, pop_x<IY>, fallback<0xE2>, ex_sp_x<IY>, fallback<0xE4>, push_x<IY>, fallback<0xE6>, fallback<0xE7>, fallback<0xE8>, jp_x<IY>, fallback<0xEA>, fallback<0xEB>, fallback<0xEC>, z80_prefix_ed, fallback<0xEE>, fallback<0xEF>,
    /* 0xF0 */ fallback<0xF0>, fallback<0xF1>, fallback<0xF2>, fallback<0xF3>, fallback<0xF4>, fallback<0xF5>, fallback<0xF6>, fallback<0xF7>, fallback<0xF8>, ld_sp_x<IY>, fallback<0xFA>, fallback<0xFB>, fallback<0xFC>, z80_prefix_fd, fallback<0xFE>, fallback<0xFF>,
};
// clang-format on
