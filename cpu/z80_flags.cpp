// cpu/z80_flags.cpp: the seven flag tables, built once at start, and the parity tables of
// the block input and output instructions.
//
// Small tables are indexed by an 8-bit value; the two large ones hold the complete flags of
// every 8-bit addition and subtraction, indexed by (carry << 16) | (old A << 8) | result, so
// the operand is implied: result - A - carry for an addition, A - result - carry for a
// subtraction.
#include "cpu/z80_internal.h"

#include <csignal>
#include <cstdlib>

uint8_t z80_flags_sz[256];
uint8_t z80_flags_szp[256];
uint8_t z80_flags_bit[256];
uint8_t z80_flags_inc[256];
uint8_t z80_flags_dec[256];
uint8_t *z80_flags_add;
uint8_t *z80_flags_sub;

constexpr int Z80_ARITH_TABLE_SIZE = 2 * 256 * 256;

static uint8_t sz_of(unsigned v) { return uint8_t((v & 0x28) | (v == 0 ? 0x40 : v & 0x80)); }

static uint8_t parity_of(unsigned v) {
    v ^= v >> 4;
    v ^= v >> 2;
    v ^= v >> 1;
    return (v & 1) ? 0 : 0x04;
}

static void fill_arith_tables() {
    for (unsigned c = 0; c < 2; ++c) {
        for (unsigned a = 0; a < 256; ++a) {
            for (unsigned r = 0; r < 256; ++r) {
                unsigned index = (c << 16) | (a << 8) | r;
                // Addition: r = a + s + c.
                unsigned s = (r - a - c) & 0xFF;
                uint8_t f = sz_of(r);
                if (c ? (r & 0x0F) <= (a & 0x0F) : (r & 0x0F) < (a & 0x0F)) f |= Z80_FLAG_H;
                if (((a ^ s) & 0x80) == 0 && ((a ^ r) & 0x80) != 0) f |= Z80_FLAG_PV;
                if (c ? r <= a : r < a) f |= Z80_FLAG_C;
                z80_flags_add[index] = f;
                // Subtraction: r = a - s - c.
                s = (a - r - c) & 0xFF;
                f = sz_of(r) | Z80_FLAG_N;
                if (c ? (r & 0x0F) >= (a & 0x0F) : (r & 0x0F) > (a & 0x0F)) f |= Z80_FLAG_H;
                if (((a ^ s) & 0x80) != 0 && ((a ^ r) & 0x80) != 0) f |= Z80_FLAG_PV;
                if (c ? r >= a : r > a) f |= Z80_FLAG_C;
                z80_flags_sub[index] = f;
            }
        }
    }
}

void z80_build_flag_tables() {
    if (z80_flags_add == nullptr || z80_flags_sub == nullptr) {
        std::free(z80_flags_add);
        std::free(z80_flags_sub);
        z80_flags_add = static_cast<uint8_t *>(std::malloc(Z80_ARITH_TABLE_SIZE));
        z80_flags_sub = static_cast<uint8_t *>(std::malloc(Z80_ARITH_TABLE_SIZE));
        // There is no way to run without the tables.
        if (z80_flags_add == nullptr || z80_flags_sub == nullptr) std::raise(SIGABRT);
        fill_arith_tables();
    }
    for (unsigned v = 0; v < 256; ++v) {
        z80_flags_sz[v] = sz_of(v);
        z80_flags_szp[v] = sz_of(v) | parity_of(v);
        z80_flags_bit[v] = uint8_t((v & 0x28) | (v == 0 ? 0x44 : v & 0x80));
        z80_flags_inc[v] =
            uint8_t(sz_of(v) | (v == 0x80 ? 0x04 : 0) | ((v & 0x0F) == 0 ? 0x10 : 0));
        z80_flags_dec[v] =
            uint8_t(sz_of(v) | 0x02 | (v == 0x7F ? 0x04 : 0) | ((v & 0x0F) == 0x0F ? 0x10 : 0));
    }
}

void z80_free_flag_tables() {
    std::free(z80_flags_add);
    std::free(z80_flags_sub);
    z80_flags_add = nullptr;
    z80_flags_sub = nullptr;
}

// P/V of INI, INIR, OUTI, OTIR by (C & 3) * 4 + (value & 3).
const uint8_t z80_io_parity_inc[16] = {
    0, 0, 1, 0, //
    0, 1, 0, 1, //
    1, 0, 1, 1, //
    0, 1, 1, 0, //
};

// P/V of IND, INDR, OUTD, OTDR by (C & 3) * 4 + (value & 3).
const uint8_t z80_io_parity_dec[16] = {
    0, 1, 0, 0, //
    1, 0, 0, 1, //
    0, 0, 1, 0, //
    0, 1, 0, 1, //
};

// The B term of the same P/V, by the decremented B.
const uint8_t z80_io_parity_b[256] = {
    /* 0x00 */ 0, 0, 1, 1, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 1, 1,
    /* 0x10 */ 0, 1, 0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1, 0, 0,
    /* 0x20 */ 1, 1, 0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1, 0, 0,
    /* 0x30 */ 1, 0, 1, 1, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 1, 1,
    /* 0x40 */ 0, 1, 0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1, 0, 0,
    /* 0x50 */ 1, 0, 1, 1, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 1, 1,
    /* 0x60 */ 0, 0, 1, 1, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 1, 1,
    /* 0x70 */ 0, 1, 0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1, 0, 0,
    /* 0x80 */ 1, 1, 0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1, 0, 0,
    /* 0x90 */ 1, 0, 1, 1, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 1, 1,
    /* 0xA0 */ 0, 0, 1, 1, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 1, 1,
    /* 0xB0 */ 0, 1, 0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1, 0, 0,
    /* 0xC0 */ 1, 0, 1, 1, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 1, 1,
    /* 0xD0 */ 0, 1, 0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1, 0, 0,
    /* 0xE0 */ 1, 1, 0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1, 0, 0,
    /* 0xF0 */ 1, 0, 1, 1, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 1, 1,
};
