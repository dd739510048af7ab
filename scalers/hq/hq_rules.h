// The rule model of the HQnX case tables and the mirrors of the square, all constexpr: each
// scaler states the rules of one corner (and edge) compactly, and the full 256-pattern tables
// are derived from them at compile time through these mirrors. Nothing here runs at run time.
#pragma once
#include <array>
#include <cstdint>

// The neighbourhood is numbered like a keypad seen from above: 1 2 3 / 4 5 6 / 7 8 9, with w5
// the pixel being drawn.
enum HQKind : uint8_t {
    kHQCopy, // w5 unchanged
    kHQ11,
    kHQ31,
    kHQ211,
    kHQ71,
    kHQ53,
    kHQ521,
    kHQ611,
    kHQ233,
    kHQ1411,
    kHQ277,
};

// A blend with its operands in weight order, as neighbour numbers.
struct HQBlend {
    HQKind kind;
    uint8_t a, b, c;
};

// The four edge pairs a condition may test.
enum HQPair : uint8_t { kHQPair24, kHQPair26, kHQPair48, kHQPair68, kHQNoPair };

// One output pixel: if the pair differs, `differ`, otherwise `alike`; without a pair both
// branches are the same blend.
struct HQRule {
    HQPair pair;
    HQBlend differ;
    HQBlend alike;
};

constexpr HQBlend kW5 = {kHQCopy, 5, 5, 5};
constexpr HQBlend b11(int a, int b) { return {kHQ11, uint8_t(a), uint8_t(b), 5}; }
constexpr HQBlend b31(int a, int b) { return {kHQ31, uint8_t(a), uint8_t(b), 5}; }
constexpr HQBlend b71(int a, int b) { return {kHQ71, uint8_t(a), uint8_t(b), 5}; }
constexpr HQBlend b53(int a, int b) { return {kHQ53, uint8_t(a), uint8_t(b), 5}; }
constexpr HQBlend b211(int a, int b, int c) { return {kHQ211, uint8_t(a), uint8_t(b), uint8_t(c)}; }
constexpr HQBlend b521(int a, int b, int c) { return {kHQ521, uint8_t(a), uint8_t(b), uint8_t(c)}; }
constexpr HQBlend b611(int a, int b, int c) { return {kHQ611, uint8_t(a), uint8_t(b), uint8_t(c)}; }
constexpr HQBlend b233(int a, int b, int c) { return {kHQ233, uint8_t(a), uint8_t(b), uint8_t(c)}; }
constexpr HQBlend b1411(int a, int b, int c) {
    return {kHQ1411, uint8_t(a), uint8_t(b), uint8_t(c)};
}
constexpr HQBlend b277(int a, int b, int c) { return {kHQ277, uint8_t(a), uint8_t(b), uint8_t(c)}; }

constexpr HQRule always(HQBlend b) { return {kHQNoPair, b, b}; }
constexpr HQRule when(HQPair p, HQBlend differ, HQBlend alike) { return {p, differ, alike}; }

// A symmetry of the square as a permutation of the neighbour numbers (w5 stays).
struct HQMirror {
    uint8_t to[10];
};
constexpr HQMirror kHQIdentity = {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}};
constexpr HQMirror kHQLeftRight = {{0, 3, 2, 1, 6, 5, 4, 9, 8, 7}};
constexpr HQMirror kHQTopBottom = {{0, 7, 8, 9, 4, 5, 6, 1, 2, 3}};
constexpr HQMirror kHQHalfTurn = {{0, 9, 8, 7, 6, 5, 4, 3, 2, 1}};
constexpr HQMirror kHQMainDiagonal = {{0, 1, 4, 7, 2, 5, 8, 3, 6, 9}};  // w2-w4, w3-w7, w6-w8
constexpr HQMirror kHQOtherDiagonal = {{0, 9, 6, 3, 8, 5, 2, 7, 4, 1}}; // w1-w9, w2-w6, w4-w8

// The pattern bit of each neighbour (w5 has none).
constexpr uint8_t kHQBit[10] = {0, 1, 2, 4, 8, 0, 16, 32, 64, 128};

constexpr int hq_mirror_pattern(int p, const HQMirror &m) {
    int q = 0;
    for (int n = 1; n <= 9; n++)
        if (p & kHQBit[n]) q |= kHQBit[m.to[n]];
    return q;
}

constexpr HQPair hq_make_pair(int x, int y) {
    if (x > y) {
        int t = x;
        x = y;
        y = t;
    }
    if (x == 2 && y == 4) return kHQPair24;
    if (x == 2 && y == 6) return kHQPair26;
    if (x == 4 && y == 8) return kHQPair48;
    if (x == 6 && y == 8) return kHQPair68;
    return kHQNoPair;
}

constexpr int kHQPairFirst[4] = {2, 2, 4, 6};
constexpr int kHQPairSecond[4] = {4, 6, 8, 8};

constexpr HQBlend hq_mirror_blend(HQBlend b, const HQMirror &m) {
    return {b.kind, m.to[b.a], m.to[b.b], m.to[b.c]};
}

constexpr HQRule hq_mirror_rule(HQRule r, const HQMirror &m) {
    HQPair p = r.pair == kHQNoPair
                   ? kHQNoPair
                   : hq_make_pair(m.to[kHQPairFirst[r.pair]], m.to[kHQPairSecond[r.pair]]);
    return {p, hq_mirror_blend(r.differ, m), hq_mirror_blend(r.alike, m)};
}

// The full table of a scaler: for every pattern, the rules of its N x N block in row order.
template <int N> using HQTable = std::array<std::array<HQRule, N * N>, 256>;

// The edge pairs that the rules of one pattern test, as a bit set (bit = HQPair).
template <std::size_t K> constexpr unsigned hq_pairs_used(const std::array<HQRule, K> &rules) {
    unsigned used = 0;
    for (const HQRule &r : rules)
        if (r.pair != kHQNoPair) used |= 1u << r.pair;
    return used;
}
