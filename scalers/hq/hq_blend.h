// The fixed-weight blends of the HQnX case tables, on Pixel555 values. Every blend is the
// per-channel floor of its weighted mean; channels never influence one another. Pure
// functions, inline so that the case handlers expand them in place; called on the scaling
// thread.
#pragma once
#include <cstdint>
#include "scalers/blitter.h"

// Forced inline: the blends must never become calls.
#ifndef HQ_INLINE
#define HQ_INLINE inline __attribute__((always_inline))
#endif

// Halving, for total weights 2 and 4: each channel halved, the bit pushed into the channel
// below (and bit 15) masked away.
HQ_INLINE uint32_t hq_half(uint32_t x) { return (x >> 1) & 0x3DEF; }

// 1:1. The last term adds 1 to a channel when both operands' values are odd.
HQ_INLINE Pixel555 hq_mix_1_1(Pixel555 a, Pixel555 b) {
    return Pixel555(hq_half(a) + hq_half(b) + (a & b & 0x421));
}

// x when c holds, else y, by masks: in busy areas equality of operands is unpredictable, and
// a branch on it costs more than the arithmetic it would skip.
HQ_INLINE Pixel555 hq_pick(bool c, Pixel555 x, Pixel555 y) {
    uint32_t m = 0u - uint32_t(c);
    return Pixel555((x & m) | (y & ~m));
}

// 2:1:1 by halving, as 1:1 (a, 1:1 (b, c)), each step yielding its operand when both are
// equal.
HQ_INLINE Pixel555 hq_halve_2_1_1(Pixel555 a, Pixel555 b, Pixel555 c) {
    Pixel555 inner = hq_pick(b == c, b, hq_mix_1_1(b, c));
    return hq_pick(a == inner, a, hq_mix_1_1(a, inner));
}

// Channel spreading, for total weights 4, 8 and 16: green moves to bits 25-21 of a 32-bit word,
// red and blue stay at 14-10 and 4-0, so each channel has room for a 9-bit weighted sum
// (16 x 31 = 496) and the sums never carry into each other. Dividing by the total weight is a
// shift; the mask drops the remainders, which land in the gaps between the fields.
HQ_INLINE uint32_t hq_spread(uint32_t x) { return (x | (x << 16)) & 0x03E07C1Fu; }
HQ_INLINE Pixel555 hq_gather4(uint32_t sum) {
    uint32_t s = (sum >> 2) & 0x03E07C1Fu;
    return Pixel555(s | (s >> 16));
}
HQ_INLINE Pixel555 hq_gather8(uint32_t sum) {
    uint32_t s = (sum >> 3) & 0x03E07C1Fu;
    return Pixel555(s | (s >> 16));
}
HQ_INLINE Pixel555 hq_gather16(uint32_t sum) {
    uint32_t s = (sum >> 4) & 0x03E07C1Fu;
    return Pixel555(s | (s >> 16));
}

// The in-place 3:1 and 2:1:1 of the case tables: spreading gives the same exact floors as
// halving, in fewer steps and without a branch; the result's bit 15 is always clear.
HQ_INLINE Pixel555 hq_mix_3_1(Pixel555 a, Pixel555 b) {
    return hq_gather4(hq_spread(a) * 3 + hq_spread(b));
}
HQ_INLINE Pixel555 hq_mix_2_1_1(Pixel555 a, Pixel555 b, Pixel555 c) {
    return hq_gather4(hq_spread(a) * 2 + hq_spread(b) + hq_spread(c));
}

HQ_INLINE Pixel555 hq_mix_7_1(Pixel555 a, Pixel555 b) {
    return hq_gather8(hq_spread(a) * 7 + hq_spread(b));
}
HQ_INLINE Pixel555 hq_mix_5_3(Pixel555 a, Pixel555 b) {
    return hq_gather8(hq_spread(a) * 5 + hq_spread(b) * 3);
}
HQ_INLINE Pixel555 hq_mix_5_2_1(Pixel555 a, Pixel555 b, Pixel555 c) {
    return hq_gather8(hq_spread(a) * 5 + hq_spread(b) * 2 + hq_spread(c));
}
HQ_INLINE Pixel555 hq_mix_6_1_1(Pixel555 a, Pixel555 b, Pixel555 c) {
    return hq_gather8(hq_spread(a) * 6 + hq_spread(b) + hq_spread(c));
}
HQ_INLINE Pixel555 hq_mix_2_3_3(Pixel555 a, Pixel555 b, Pixel555 c) {
    return hq_gather8(hq_spread(a) * 2 + (hq_spread(b) + hq_spread(c)) * 3);
}
HQ_INLINE Pixel555 hq_mix_14_1_1(Pixel555 a, Pixel555 b, Pixel555 c) {
    return hq_gather16(hq_spread(a) * 14 + hq_spread(b) + hq_spread(c));
}
HQ_INLINE Pixel555 hq_mix_2_7_7(Pixel555 a, Pixel555 b, Pixel555 c) {
    return hq_gather16(hq_spread(a) * 2 + (hq_spread(b) + hq_spread(c)) * 7);
}

// The routines through which HQ4X stores its three-operand and eighth-weight blends: each
// stores exactly one pixel through out, operands in weight order.
HQ_INLINE void hq_blend_2_1_1(Pixel555 *out, Pixel555 a, Pixel555 b, Pixel555 c) {
    *out = hq_halve_2_1_1(a, b, c);
}
HQ_INLINE void hq_blend_5_2_1(Pixel555 *out, Pixel555 a, Pixel555 b, Pixel555 c) {
    *out = hq_mix_5_2_1(a, b, c);
}
HQ_INLINE void hq_blend_6_1_1(Pixel555 *out, Pixel555 a, Pixel555 b, Pixel555 c) {
    *out = hq_mix_6_1_1(a, b, c);
}
HQ_INLINE void hq_blend_5_3(Pixel555 *out, Pixel555 a, Pixel555 b) { *out = hq_mix_5_3(a, b); }
HQ_INLINE void hq_blend_7_1(Pixel555 *out, Pixel555 a, Pixel555 b) { *out = hq_mix_7_1(a, b); }
