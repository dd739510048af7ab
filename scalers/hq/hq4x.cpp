// HQ4X: the case table of the 4 x 4 scaler and blit_hq_4x. The table is stated through the
// top-left quadrant: sixteen rule sets of four pixels each and the set of every pattern. The
// other three quadrants are the same sets seen through the left-right and top-bottom mirrors
// and the half turn.
#include "scalers/hq/hq_driver.h"

namespace {

// Rule sets 1 to 16: r0c0, r0c1, r1c0, r1c1 of the top-left quadrant (index 0 unused).
// clang-format off
constexpr HQRule kSets[17][4] = {
    {},
    /*  1 */ {always(b211(5, 2, 4)), always(b521(5, 2, 4)), always(b521(5, 4, 2)),
              always(b611(5, 2, 4))},
    /*  2 */ {always(b53(5, 1)), always(b31(5, 1)), always(b521(5, 4, 1)), always(b71(5, 1))},
    /*  3 */ {always(b53(5, 4)), always(b71(5, 4)), always(b53(5, 4)), always(b71(5, 4))},
    /*  4 */ {when(kHQPair26, b53(5, 4), b31(5, 2)), when(kHQPair26, b71(5, 4), b31(2, 5)),
              always(b53(5, 4)), always(b71(5, 4))},
    /*  5 */ {always(b53(5, 1)), always(b521(5, 2, 1)), always(b31(5, 1)), always(b71(5, 1))},
    /*  6 */ {always(b53(5, 2)), always(b53(5, 2)), always(b71(5, 2)), always(b71(5, 2))},
    /*  7 */ {when(kHQPair48, b53(5, 2), b31(5, 4)), always(b53(5, 2)),
              when(kHQPair48, b71(5, 2), b31(4, 5)), always(b71(5, 2))},
    /*  8 */ {when(kHQPair24, b53(5, 1), b11(2, 4)), when(kHQPair24, b31(5, 1), b11(2, 5)),
              when(kHQPair24, b31(5, 1), b11(4, 5)), when(kHQPair24, b71(5, 1), kW5)},
    /*  9 */ {when(kHQPair24, kW5, b11(2, 4)), when(kHQPair24, kW5, b11(2, 5)),
              when(kHQPair24, kW5, b11(4, 5)), always(kW5)},
    /* 10 */ {when(kHQPair24, b53(5, 1), b11(2, 4)), when(kHQPair24, b31(5, 1), b53(2, 4)),
              when(kHQPair24, b31(5, 1), b211(4, 2, 5)),
              when(kHQPair24, b71(5, 1), b611(5, 2, 4))},
    /* 11 */ {when(kHQPair24, kW5, b11(2, 4)), when(kHQPair24, kW5, b53(2, 4)),
              when(kHQPair24, kW5, b211(4, 2, 5)), when(kHQPair24, kW5, b611(5, 2, 4))},
    /* 12 */ {always(b53(5, 1)), always(b31(5, 1)), always(b31(5, 1)), always(b71(5, 1))},
    /* 13 */ {when(kHQPair24, b53(5, 1), b11(2, 4)), when(kHQPair24, b31(5, 1), b211(2, 4, 5)),
              when(kHQPair24, b31(5, 1), b53(4, 2)),
              when(kHQPair24, b71(5, 1), b611(5, 2, 4))},
    /* 14 */ {when(kHQPair24, kW5, b11(2, 4)), when(kHQPair24, kW5, b211(2, 4, 5)),
              when(kHQPair24, kW5, b53(4, 2)), when(kHQPair24, kW5, b611(5, 2, 4))},
    /* 15 */ {when(kHQPair24, b53(5, 1), b211(5, 2, 4)), when(kHQPair24, b31(5, 1), b31(5, 2)),
              when(kHQPair24, b31(5, 1), b31(5, 4)), when(kHQPair24, b71(5, 1), kW5)},
    /* 16 */ {when(kHQPair24, kW5, b211(5, 2, 4)), always(kW5), always(kW5), always(kW5)},
};
// clang-format on

// The set of every pattern. Rows: pattern / 16 (bits of w6 w7 w8 w9); columns: pattern % 16
// (bits of w1 w2 w3 w4).
// clang-format off
constexpr uint8_t kSetOf[16][16] = {
    //         0   1   2   3   4   5   6   7   8   9  10  11  12  13  14  15
    /*  0 */ {1,  1,  2,  3,  1,  1,  2,  3,  5,  6,  8,  9,  5,  6, 10, 11},
    /*  1 */ {1,  1,  2,  4,  1,  1,  2,  4,  5,  6,  9,  9,  5,  6, 12,  9},
    /*  2 */ {1,  1,  2,  3,  1,  1,  2,  3,  5,  6, 13, 14,  5,  6, 15, 16},
    /*  3 */ {1,  1,  2,  4,  1,  1,  2,  4,  5,  6, 15,  9,  5,  6, 12, 16},
    /*  4 */ {1,  1,  2,  3,  1,  1,  2,  3,  5,  7,  9,  9,  5,  7, 15,  9},
    /*  5 */ {1,  1,  2,  3,  1,  1,  2,  3,  5,  6, 15,  9,  5,  6, 15,  9},
    /*  6 */ {1,  1,  2,  3,  1,  1,  2,  3,  5,  7, 12,  9,  5,  7, 12, 16},
    /*  7 */ {1,  1,  2,  3,  1,  1,  2,  4,  5,  6, 15,  9,  5,  7, 12, 16},
    /*  8 */ {1,  1,  2,  3,  1,  1,  2,  3,  5,  6,  8,  9,  5,  6, 10, 11},
    /*  9 */ {1,  1,  2,  3,  1,  1,  2,  3,  5,  6, 15,  9,  5,  6, 15,  9},
    /* 10 */ {1,  1,  2,  3,  1,  1,  2,  3,  5,  6, 13, 14,  5,  6, 15, 16},
    /* 11 */ {1,  1,  2,  3,  1,  1,  2,  3,  5,  6, 15, 14,  5,  6, 12, 16},
    /* 12 */ {1,  1,  2,  3,  1,  1,  2,  3,  5,  6, 15,  9,  5,  6, 15, 11},
    /* 13 */ {1,  1,  2,  3,  1,  1,  2,  3,  5,  6, 15,  9,  5,  6, 12,  9},
    /* 14 */ {1,  1,  2,  3,  1,  1,  2,  3,  5,  6, 15,  9,  5,  6, 12, 16},
    /* 15 */ {1,  1,  2,  3,  1,  1,  2,  3,  5,  6, 12,  9,  5,  6, 12, 16},
};
// clang-format on

constexpr int set_of(int p) { return kSetOf[p >> 4][p & 15]; }

// The grid agrees with the sets' own descriptions by the bits of w1, w2 and w4, and sets 8 to
// 16 hold exactly the patterns in which w2 and w4 both differ.
constexpr bool check_sets() {
    for (int p = 0; p < 256; p++) {
        bool d1 = p & 1, d2 = p & 2, d4 = p & 8;
        int s = set_of(p);
        int expected = !d2 && !d4 ? 1 : !d4 && !d1 ? 2 : !d4 ? 3 : !d2 && !d1 ? 5 : !d2 ? 6 : 0;
        if (s == 4) s = 3;
        if (s == 7) s = 6;
        if (expected == 0 ? s < 8 : s != expected) return false;
    }
    return true;
}
static_assert(check_sets());

// Output pixels in row order: the quadrant pixel whose rule is used (0 r0c0, 1 r0c1, 2 r1c0,
// 3 r1c1) and the mirror that carries it there.
struct Slot {
    int quadrant;
    const HQMirror *mirror;
};
// clang-format off
constexpr Slot kSlots[16] = {
    {0, &kHQIdentity},  {1, &kHQIdentity},  {1, &kHQLeftRight}, {0, &kHQLeftRight},
    {2, &kHQIdentity},  {3, &kHQIdentity},  {3, &kHQLeftRight}, {2, &kHQLeftRight},
    {2, &kHQTopBottom}, {3, &kHQTopBottom}, {3, &kHQHalfTurn},  {2, &kHQHalfTurn},
    {0, &kHQTopBottom}, {1, &kHQTopBottom}, {1, &kHQHalfTurn},  {0, &kHQHalfTurn},
};
// clang-format on

constexpr HQTable<4> build_table() {
    HQTable<4> t{};
    for (int p = 0; p < 256; p++)
        for (int i = 0; i < 16; i++) {
            const HQMirror &m = *kSlots[i].mirror;
            t[p][i] = hq_mirror_rule(kSets[set_of(hq_mirror_pattern(p, m))][kSlots[i].quadrant], m);
        }
    return t;
}

constexpr HQTable<4> kTable = build_table();

} // namespace

void blit_hq_4x(const Pixel555 *src, uint32_t srcPitch, void *delta, Pixel555 *dst,
                uint32_t dstPitch, int32_t width, int32_t height) {
    hq_draw<4>(src, srcPitch, delta, dst, dstPitch, width, height, kHQCases<4, kTable>.data());
}
