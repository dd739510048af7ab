// HQ3X: the case table of the 3 x 3 scaler and blit_hq_3x. The table is stated through the
// twelve rules of the top-left corner pixel and the eight rules of the top edge pixel, with the
// code of each pattern; the other corners and edges are the same rules seen through the
// mirrors of the square. The centre pixel is always w5.
#include "scalers/hq/hq_driver.h"

namespace {

enum Corner { A, B, C, D, E, F, G, H, I, J, K, L };
enum Edge { M, N, O, P, Q, R, S, T };

// The rules of the top-left pixel, by corner code.
// clang-format off
constexpr HQRule kCornerRules[] = {
    /* A */ always(b211(5, 2, 4)),
    /* B */ always(b31(5, 1)),
    /* C */ always(b31(5, 2)),
    /* D */ always(b31(5, 4)),
    /* E */ when(kHQPair24, kW5, b211(5, 2, 4)),
    /* F */ when(kHQPair24, kW5, b277(5, 2, 4)),
    /* G */ when(kHQPair24, kW5, b11(2, 4)),
    /* H */ when(kHQPair24, b31(5, 1), b211(5, 2, 4)),
    /* I */ when(kHQPair24, b31(5, 1), b277(5, 2, 4)),
    /* J */ when(kHQPair24, b31(5, 1), b11(2, 4)),
    /* K */ when(kHQPair48, b31(5, 2), b211(5, 2, 4)),
    /* L */ when(kHQPair26, b31(5, 4), b211(5, 2, 4)),
};
// clang-format on

// The rules of the top edge pixel, by edge code.
// clang-format off
constexpr HQRule kEdgeRules[] = {
    /* M */ always(b31(5, 2)),
    /* N */ always(kW5),
    /* O */ when(kHQPair24, kW5, b71(5, 2)),
    /* P */ when(kHQPair26, kW5, b71(5, 2)),
    /* Q */ when(kHQPair24, kW5, b31(5, 2)),
    /* R */ when(kHQPair26, kW5, b31(5, 2)),
    /* S */ when(kHQPair24, kW5, b31(2, 5)),
    /* T */ when(kHQPair26, kW5, b31(2, 5)),
};
// clang-format on

// The corner code when w1 and one of w2, w4 differ, or w2 and w4 both differ. Rows: the
// pattern bits of w3 w6 w7 w8 w9; columns: (1) w1 and w2 differ, w4 alike; (2) w1 and w4
// differ, w2 alike; (3) w2 and w4 differ, w1 alike; (4) all three differ.
// clang-format off
constexpr Corner kCornerCodes[32][4] = {
    /* 0 0 0 0 0 */ {D, C, I, F},
    /* 0 0 0 0 1 */ {D, C, I, F},
    /* 0 0 0 1 0 */ {D, K, F, F},
    /* 0 0 0 1 1 */ {D, C, H, F},
    /* 0 0 1 0 0 */ {D, C, J, G},
    /* 0 0 1 0 1 */ {D, C, J, G},
    /* 0 0 1 1 0 */ {D, K, B, F},
    /* 0 0 1 1 1 */ {D, C, H, F},
    /* 0 1 0 0 0 */ {L, C, F, F},
    /* 0 1 0 0 1 */ {D, C, H, F},
    /* 0 1 0 1 0 */ {D, C, H, F},
    /* 0 1 0 1 1 */ {D, C, H, F},
    /* 0 1 1 0 0 */ {L, C, H, F},
    /* 0 1 1 0 1 */ {D, C, H, G},
    /* 0 1 1 1 0 */ {D, C, H, F},
    /* 0 1 1 1 1 */ {D, C, B, F},
    /* 1 0 0 0 0 */ {D, C, J, G},
    /* 1 0 0 0 1 */ {D, C, J, G},
    /* 1 0 0 1 0 */ {D, K, H, F},
    /* 1 0 0 1 1 */ {D, C, H, G},
    /* 1 0 1 0 0 */ {D, C, H, E},
    /* 1 0 1 0 1 */ {D, C, H, E},
    /* 1 0 1 1 0 */ {D, K, B, E},
    /* 1 0 1 1 1 */ {D, C, B, E},
    /* 1 1 0 0 0 */ {L, C, B, F},
    /* 1 1 0 0 1 */ {D, C, H, F},
    /* 1 1 0 1 0 */ {D, C, H, F},
    /* 1 1 0 1 1 */ {D, C, B, F},
    /* 1 1 1 0 0 */ {L, C, B, E},
    /* 1 1 1 0 1 */ {D, C, B, E},
    /* 1 1 1 1 0 */ {L, K, B, E},
    /* 1 1 1 1 1 */ {D, C, B, E},
};
// clang-format on

// The edge code when w2 and at least one of w4, w6 differ. Rows: the pattern bits of w1 w3 w7
// w8 w9; columns: (1) w2 and w4 differ, w6 alike; (2) w2 and w6 differ, w4 alike; (3) all
// three differ.
// clang-format off
constexpr Edge kEdgeCodes[32][3] = {
    /* 0 0 0 0 0 */ {O, P, N},
    /* 0 0 0 0 1 */ {O, R, N},
    /* 0 0 0 1 0 */ {O, P, N},
    /* 0 0 0 1 1 */ {N, N, N},
    /* 0 0 1 0 0 */ {Q, P, N},
    /* 0 0 1 0 1 */ {Q, R, N},
    /* 0 0 1 1 0 */ {N, N, N},
    /* 0 0 1 1 1 */ {N, N, N},
    /* 0 1 0 0 0 */ {S, P, P},
    /* 0 1 0 0 1 */ {S, R, P},
    /* 0 1 0 1 0 */ {N, P, P},
    /* 0 1 0 1 1 */ {N, P, P},
    /* 0 1 1 0 0 */ {N, P, P},
    /* 0 1 1 0 1 */ {N, R, R},
    /* 0 1 1 1 0 */ {N, P, P},
    /* 0 1 1 1 1 */ {N, P, P},
    /* 1 0 0 0 0 */ {O, T, O},
    /* 1 0 0 0 1 */ {O, N, O},
    /* 1 0 0 1 0 */ {O, N, O},
    /* 1 0 0 1 1 */ {O, N, O},
    /* 1 0 1 0 0 */ {Q, T, O},
    /* 1 0 1 0 1 */ {Q, N, Q},
    /* 1 0 1 1 0 */ {O, N, O},
    /* 1 0 1 1 1 */ {O, N, O},
    /* 1 1 0 0 0 */ {S, T, N},
    /* 1 1 0 0 1 */ {S, N, N},
    /* 1 1 0 1 0 */ {O, P, N},
    /* 1 1 0 1 1 */ {S, N, P},
    /* 1 1 1 0 0 */ {N, T, N},
    /* 1 1 1 0 1 */ {N, N, N},
    /* 1 1 1 1 0 */ {N, T, O},
    /* 1 1 1 1 1 */ {N, N, N},
};
// clang-format on

constexpr Corner corner_code(int p) {
    bool d1 = p & 1, d2 = p & 2, d4 = p & 8;
    if (!d2 && !d4) return A;
    if (!d1 && (d2 != d4)) return B;
    int row = ((p & 4) ? 16 : 0) | ((p & 16) ? 8 : 0) | ((p & 32) ? 4 : 0) | ((p & 64) ? 2 : 0) |
              ((p & 128) ? 1 : 0);
    int column = !d4 ? 0 : !d2 ? 1 : !d1 ? 2 : 3;
    return kCornerCodes[row][column];
}

constexpr Edge edge_code(int p) {
    bool d2 = p & 2, d4 = p & 8, d6 = p & 16;
    if (!d2) return M;
    if (!d4 && !d6) return N;
    int row = ((p & 1) ? 16 : 0) | ((p & 4) ? 8 : 0) | ((p & 32) ? 4 : 0) | ((p & 64) ? 2 : 0) |
              ((p & 128) ? 1 : 0);
    int column = !d6 ? 0 : !d4 ? 1 : 2;
    return kEdgeCodes[row][column];
}

enum Place { kCorner, kEdge, kCentre };

// Output pixels in row order: which rule set each uses and the mirror that carries the
// top-left corner or top edge pixel to it.
struct Slot {
    Place place;
    const HQMirror *mirror;
};
// clang-format off
constexpr Slot kSlots[9] = {
    {kCorner, &kHQIdentity}, {kEdge, &kHQIdentity},       {kCorner, &kHQLeftRight},
    {kEdge, &kHQMainDiagonal}, {kCentre, &kHQIdentity},   {kEdge, &kHQOtherDiagonal},
    {kCorner, &kHQTopBottom}, {kEdge, &kHQTopBottom},     {kCorner, &kHQHalfTurn},
};
// clang-format on

constexpr HQTable<3> build_table() {
    HQTable<3> t{};
    for (int p = 0; p < 256; p++)
        for (int i = 0; i < 9; i++) {
            const HQMirror &m = *kSlots[i].mirror;
            int q = hq_mirror_pattern(p, m);
            if (kSlots[i].place == kCorner)
                t[p][i] = hq_mirror_rule(kCornerRules[corner_code(q)], m);
            else if (kSlots[i].place == kEdge)
                t[p][i] = hq_mirror_rule(kEdgeRules[edge_code(q)], m);
            else
                t[p][i] = always(kW5);
        }
    return t;
}

constexpr HQTable<3> kTable = build_table();

} // namespace

void blit_hq_3x(const Pixel555 *src, uint32_t srcPitch, void *delta, Pixel555 *dst,
                uint32_t dstPitch, int32_t width, int32_t height) {
    hq_draw<3>(src, srcPitch, delta, dst, dstPitch, width, height, kHQCases<3, kTable>.data());
}
