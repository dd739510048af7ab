// The colour table, the difference test and the blends, against their per-channel
// definitions.
#include <gtest/gtest.h>
#include <random>
#include "scalers/hq/hq_blend.h"
#include "scalers/hq/hq_yuv.h"
#include "tests/scalers/hq/hq_test_support.h"

namespace {

class HQColour : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { hq_build_yuv_table(); }
};

uint32_t yuv(int y, int u, int v) { return uint32_t(y << 16 | u << 8 | v); }

TEST_F(HQColour, TableEntriesOfKnownColours) {
    struct Case {
        Pixel555 p;
        uint32_t entry;
    } cases[] = {
        {0x0000, yuv(0, 128, 128)},
        {0x8000, yuv(0, 128, 128)},
        {rgb(31, 31, 31), yuv(186, 128, 128)},
        {Pixel555(rgb(31, 31, 31) | 0x8000), yuv(186, 128, 128)},
        {rgb(31, 0, 0), yuv(62, 190, 97)},
        {rgb(0, 31, 0), yuv(62, 128, 190)},
        {rgb(0, 0, 31), yuv(62, 66, 97)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(gHQYUVTable[c.p], c.entry) << describe(c.p);
}

TEST_F(HQColour, TableMatchesChannelFormulasEverywhere) {
    for (uint32_t p = 0; p < 65536; p++) {
        int r = (p >> 10) & 31, g = (p >> 5) & 31, b = p & 31;
        uint32_t expected = yuv(2 * (r + g + b), 128 + 2 * (r - b), 128 + 2 * g - r - b);
        ASSERT_EQ(gHQYUVTable[p], expected) << p;
    }
}

// The centre block of HQ4X on a 3x3 frame of b around a shows how the scaler's own classifier
// judged the pair: with every neighbour different (pattern 255, pairs alike) the second pixel of
// the block's top row is w5; with every neighbour alike (pattern 0) it is 5:2:1 of w5, w2, w4.
bool scaler_sees_differ(Pixel555 a, Pixel555 b) {
    HQRig rig(3, 3, 4);
    for (int i = 0; i < 9; i++)
        rig.at(i % 3, i / 3) = i == 4 ? a : b;
    rig.run_full(blit_hq_4x);
    const Pixel555 got = rig.out_at(5, 4) & 0x7FFF;
    const Pixel555 differ = a & 0x7FFF, alike = reference_blend({5, 2, 1}, {a, b, b});
    EXPECT_NE(alike, differ) << "fixture: the two outcomes must show apart";
    EXPECT_TRUE(got == differ || got == alike) << describe(got);
    return got == differ;
}

// The limits |dY| 48, |dU| 7 and |dV| 6, each at the limit and one step past it (Y and U only
// take even values), in both orders, through the scalar test and through the classifier the
// scalers draw with.
TEST_F(HQColour, DifferenceThresholds) {
    struct Case {
        Pixel555 a, b;
        bool differ;
    } cases[] = {
        {0x0000, 0x8000, false},                   // bit 15 only
        {rgb(0, 0, 0), rgb(8, 8, 8), false},       // dY = 48
        {rgb(0, 0, 0), rgb(8, 8, 9), true},        // dY = 50
        {rgb(10, 10, 10), rgb(12, 10, 8), true},   // dU = 8
        {rgb(10, 10, 10), rgb(11, 10, 8), false},  // dU = 6
        {rgb(10, 10, 10), rgb(11, 10, 9), false},  // dU = 4
        {rgb(10, 10, 10), rgb(8, 12, 10), false},  // dU = -4, dV = 6
        {rgb(10, 10, 10), rgb(7, 13, 10), true},   // dU = -6, dV = 9
        {rgb(10, 10, 10), rgb(10, 14, 10), true},  // dV = 8
        {rgb(10, 10, 10), rgb(9, 13, 10), true},   // dV = 7
        {rgb(10, 10, 10), rgb(10, 13, 10), false}, // dV = 6
    };
    for (const Case &c : cases) {
        EXPECT_EQ(hq_pixels_differ(c.a, c.b), c.differ) << describe(c.a) << " " << describe(c.b);
        EXPECT_EQ(hq_pixels_differ(c.b, c.a), c.differ) << describe(c.b) << " " << describe(c.a);
        if ((c.a & 0x7FFF) == (c.b & 0x7FFF)) continue; // a flat frame
        EXPECT_EQ(scaler_sees_differ(c.a, c.b), c.differ)
            << "scaler: " << describe(c.a) << " " << describe(c.b);
        EXPECT_EQ(scaler_sees_differ(c.b, c.a), c.differ)
            << "scaler: " << describe(c.b) << " " << describe(c.a);
    }
}

// Random pairs of nearby colours, where the thresholds decide.
TEST_F(HQColour, DifferenceTestMatchesChannelTerms) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> channel(0, 31), step(-9, 9);
    auto clamp = [](int c) { return c < 0 ? 0 : c > 31 ? 31 : c; };
    for (int i = 0; i < 400000; i++) {
        int r = channel(rng), g = channel(rng), b = channel(rng);
        Pixel555 a = rgb(r, g, b);
        Pixel555 c = rgb(clamp(r + step(rng)), clamp(g + step(rng)), clamp(b + step(rng)));
        ASSERT_EQ(hq_pixels_differ(a, c), reference_differ(a, c)) << describe(a) << describe(c);
    }
}

// Each blend over every combination of operand values in each channel: the three channels
// run through all 32^3 value triples in different orders, operands carry random bit 15.
TEST_F(HQColour, BlendsAreExactPerChannelFloors) {
    struct Kind {
        const char *name;
        std::vector<int> weights;
        Pixel555 (*mix)(Pixel555, Pixel555, Pixel555);
        bool clears_bit15; // the result never has bit 15
    } kinds[] = {
        {"1:1", {1, 1}, [](Pixel555 a, Pixel555 b, Pixel555) { return hq_mix_1_1(a, b); }, true},
        {"3:1", {3, 1}, [](Pixel555 a, Pixel555 b, Pixel555) { return hq_mix_3_1(a, b); }, true},
        {"2:1:1 in place",
         {2, 1, 1},
         [](Pixel555 a, Pixel555 b, Pixel555 c) { return hq_mix_2_1_1(a, b, c); },
         true},
        {"2:1:1",
         {2, 1, 1},
         [](Pixel555 a, Pixel555 b, Pixel555 c) {
             Pixel555 o;
             hq_blend_2_1_1(&o, a, b, c);
             return o;
         },
         false},
        {"7:1",
         {7, 1},
         [](Pixel555 a, Pixel555 b, Pixel555) {
             Pixel555 o;
             hq_blend_7_1(&o, a, b);
             return o;
         },
         true},
        {"5:3",
         {5, 3},
         [](Pixel555 a, Pixel555 b, Pixel555) {
             Pixel555 o;
             hq_blend_5_3(&o, a, b);
             return o;
         },
         true},
        {"5:2:1",
         {5, 2, 1},
         [](Pixel555 a, Pixel555 b, Pixel555 c) {
             Pixel555 o;
             hq_blend_5_2_1(&o, a, b, c);
             return o;
         },
         true},
        {"6:1:1",
         {6, 1, 1},
         [](Pixel555 a, Pixel555 b, Pixel555 c) {
             Pixel555 o;
             hq_blend_6_1_1(&o, a, b, c);
             return o;
         },
         true},
        {"2:3:3",
         {2, 3, 3},
         [](Pixel555 a, Pixel555 b, Pixel555 c) { return hq_mix_2_3_3(a, b, c); },
         true},
        {"14:1:1",
         {14, 1, 1},
         [](Pixel555 a, Pixel555 b, Pixel555 c) { return hq_mix_14_1_1(a, b, c); },
         true},
        {"2:7:7",
         {2, 7, 7},
         [](Pixel555 a, Pixel555 b, Pixel555 c) { return hq_mix_2_7_7(a, b, c); },
         true},
    };
    std::mt19937 rng(11);
    for (const Kind &k : kinds) {
        for (uint32_t i = 0; i < 32768; i++) {
            uint32_t tr = i, tg = (i * 5 + 1) & 32767, tb = i ^ 0x5555;
            Pixel555 ops[3];
            for (int j = 0; j < 3; j++) {
                int sh = 5 * j;
                ops[j] = rgb((tr >> sh) & 31, (tg >> sh) & 31, (tb >> sh) & 31);
                if (rng() & 1) ops[j] |= 0x8000;
            }
            std::vector<Pixel555> used(ops, ops + k.weights.size());
            Pixel555 got = k.mix(ops[0], ops[1], ops[2]);
            Pixel555 want = reference_blend(k.weights, used);
            ASSERT_EQ(got & 0x7FFF, want)
                << k.name << " of " << describe(ops[0]) << describe(ops[1]) << describe(ops[2]);
            if (k.clears_bit15) {
                ASSERT_EQ(got & 0x8000, 0) << k.name;
            }
        }
    }
}

// The halving routine's shortcuts return the operand itself when the operands are equal.
TEST_F(HQColour, EqualOperandsShortcut) {
    Pixel555 p = Pixel555(rgb(9, 20, 31) | 0x8000);
    Pixel555 o;
    hq_blend_2_1_1(&o, p, p, p);
    EXPECT_EQ(o, p);
}

} // namespace
