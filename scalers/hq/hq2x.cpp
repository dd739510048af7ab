// HQ2X: the case table of the 2 x 2 scaler and blit_hq_2x. The table is stated through the
// twelve rules of the top-left pixel and the code of each pattern; the other three pixels are
// the same rules seen through the left-right and top-bottom mirrors and the half turn.
#include "scalers/hq/hq_driver.h"

namespace {

enum Code { A, B, C, D, E, F, G, K, L, M, P, Q };

// The rules of the top-left pixel, by code.
// clang-format off
constexpr HQRule kTopLeft[] = {
    /* A */ always(b211(5, 2, 4)),
    /* B */ always(b31(5, 1)),
    /* C */ always(b31(5, 2)),
    /* D */ always(b31(5, 4)),
    /* E */ when(kHQPair24, kW5, b211(5, 2, 4)),
    /* F */ when(kHQPair24, kW5, b233(5, 2, 4)),
    /* G */ when(kHQPair24, kW5, b1411(5, 2, 4)),
    /* K */ when(kHQPair24, b31(5, 1), b211(5, 2, 4)),
    /* L */ when(kHQPair24, b31(5, 1), b611(5, 2, 4)),
    /* M */ when(kHQPair24, b31(5, 1), b233(5, 2, 4)),
    /* P */ when(kHQPair48, b31(5, 2), b521(5, 4, 2)),
    /* Q */ when(kHQPair26, b31(5, 4), b521(5, 2, 4)),
};
// clang-format on

// The code of the top-left pixel when two or three of w1, w2 and w4 differ. Rows: the pattern
// bits of w3 w6 w7 w8 w9; columns: (1) w2 and w4 differ, w1 alike; (2) w1 and w4 differ, w2
// alike; (3) w1 and w2 differ, w4 alike; (4) all three differ.
// clang-format off
constexpr Code kCodes[32][4] = {
    /* 0 0 0 0 0 */ {K, C, D, E},
    /* 0 0 0 0 1 */ {K, C, D, E},
    /* 0 0 0 1 0 */ {E, P, D, E},
    /* 0 0 0 1 1 */ {L, C, D, E},
    /* 0 0 1 0 0 */ {M, C, D, F},
    /* 0 0 1 0 1 */ {M, C, D, F},
    /* 0 0 1 1 0 */ {B, P, D, E},
    /* 0 0 1 1 1 */ {L, C, D, E},
    /* 0 1 0 0 0 */ {E, C, Q, E},
    /* 0 1 0 0 1 */ {L, C, D, E},
    /* 0 1 0 1 0 */ {L, C, D, E},
    /* 0 1 0 1 1 */ {L, C, D, E},
    /* 0 1 1 0 0 */ {L, C, Q, E},
    /* 0 1 1 0 1 */ {L, C, D, F},
    /* 0 1 1 1 0 */ {L, C, D, E},
    /* 0 1 1 1 1 */ {B, C, D, E},
    /* 1 0 0 0 0 */ {M, C, D, F},
    /* 1 0 0 0 1 */ {M, C, D, F},
    /* 1 0 0 1 0 */ {L, P, D, E},
    /* 1 0 0 1 1 */ {L, C, D, F},
    /* 1 0 1 0 0 */ {L, C, D, G},
    /* 1 0 1 0 1 */ {L, C, D, G},
    /* 1 0 1 1 0 */ {B, P, D, G},
    /* 1 0 1 1 1 */ {B, C, D, G},
    /* 1 1 0 0 0 */ {B, C, Q, E},
    /* 1 1 0 0 1 */ {L, C, D, E},
    /* 1 1 0 1 0 */ {L, C, D, E},
    /* 1 1 0 1 1 */ {B, C, D, E},
    /* 1 1 1 0 0 */ {B, C, Q, G},
    /* 1 1 1 0 1 */ {B, C, D, G},
    /* 1 1 1 1 0 */ {B, P, Q, G},
    /* 1 1 1 1 1 */ {B, C, D, G},
};
// clang-format on

constexpr Code top_left_code(int p) {
    bool d1 = p & 1, d2 = p & 2, d4 = p & 8;
    if (!d2 && !d4) return A;
    if (!d1 && (d2 != d4)) return B;
    int row = ((p & 4) ? 16 : 0) | ((p & 16) ? 8 : 0) | ((p & 32) ? 4 : 0) | ((p & 64) ? 2 : 0) |
              ((p & 128) ? 1 : 0);
    int column = !d1 ? 0 : !d2 ? 1 : !d4 ? 2 : 3;
    return kCodes[row][column];
}

// Output pixels in row order and the mirror that carries the top-left pixel to each.
constexpr const HQMirror *kCorners[4] = {&kHQIdentity, &kHQLeftRight, &kHQTopBottom, &kHQHalfTurn};

constexpr HQTable<2> build_table() {
    HQTable<2> t{};
    for (int p = 0; p < 256; p++)
        for (int i = 0; i < 4; i++) {
            const HQMirror &m = *kCorners[i];
            t[p][i] = hq_mirror_rule(kTopLeft[top_left_code(hq_mirror_pattern(p, m))], m);
        }
    return t;
}

constexpr HQTable<2> kTable = build_table();

// In the last column G occurs exactly when w3 and w7 both differ.
constexpr bool check_column_four() {
    for (int row = 0; row < 32; row++)
        if ((kCodes[row][3] == G) != ((row & 16) && (row & 4))) return false;
    return true;
}
static_assert(check_column_four());

} // namespace

void blit_hq_2x(const Pixel555 *src, uint32_t srcPitch, void *delta, Pixel555 *dst,
                uint32_t dstPitch, int32_t width, int32_t height) {
    hq_draw<2>(src, srcPitch, delta, dst, dstPitch, width, height, kHQCases<2, kTable>.data());
}
