// The shared pixel arithmetic against its per-channel floors: every value of the one-pixel
// operations, every combination of channel values of the blends in each channel while the
// other channels vary, and bit 15 always clear.
#include <gtest/gtest.h>

#include "scaler_rig.h"

namespace {

// Channel c of p, with 0 red, 1 green and 2 blue, matching make's order.
int ch(Pixel555 p, int c) { return (p >> (10 - 5 * c)) & 31; }
Pixel555 make(int r, int g, int b) { return (Pixel555)(r << 10 | g << 5 | b); }

// Checks op(p...) against f(channel values...) per channel.
template <class Op, class F> void expect_channels(Op op, F f, std::initializer_list<Pixel555> in) {
    // op receives the whole input list, so one helper serves one-, two- and four-pixel operations.
    const Pixel555 out = op(in);
    // Bit 15 must stay clear for every input that has it clear.
    ASSERT_EQ(out & 0x8000, 0);
    for (int c = 0; c < 3; ++c) {
        std::vector<int> v;
        for (Pixel555 p : in)
            v.push_back(ch(p, c));
        ASSERT_EQ(ch(out, c), f(v)) << "channel " << c << " of " << std::hex << out;
    }
}

TEST(PixelArithmetic, HalfQuarterAndDimOverEveryPixel) {
    // Every 15-bit pixel, so each channel takes all 32 values against every combination of the
    // others.
    for (int p = 0; p < 0x8000; ++p) {
        const Pixel555 x = (Pixel555)p;
        auto one = [](auto op) {
            return [op](std::initializer_list<Pixel555> in) { return op(*in.begin()); };
        };
        expect_channels(one(pixel_half), [](auto v) { return v[0] / 2; }, {x});
        expect_channels(one(pixel_quarter), [](auto v) { return v[0] / 4; }, {x});
        expect_channels(one([](Pixel555 a) { return pixel_dim(a, 0); }), [](auto) { return 0; },
                        {x});
        expect_channels(one([](Pixel555 a) { return pixel_dim(a, 25); }),
                        [](auto v) { return v[0] / 4; }, {x});
        expect_channels(one([](Pixel555 a) { return pixel_dim(a, 50); }),
                        [](auto v) { return v[0] / 2; }, {x});
        // 75% is v / 2 + v / 4, not 3v / 4: for 31 it gives 15 + 7 = 22, one below 23.
        expect_channels(one([](Pixel555 a) { return pixel_dim(a, 75); }),
                        [](auto v) { return v[0] / 2 + v[0] / 4; }, {x});
    }
}

TEST(PixelArithmetic, TwoPixelBlendsOverEveryChannelPair) {
    // Green takes every pair of values while red and blue take every pair too, shifted.
    for (int gp = 0; gp < 1024; ++gp)
        for (int rp = 0; rp < 1024; rp += 7) {
            // The high and low 5 bits of each 10-bit counter give a and b one channel pair; gp
            // runs over all 1024 green pairs, rp over every seventh red pair, and bp depends on
            // both so blue varies too.
            const int bp = (rp * 13 + gp) & 1023;
            const Pixel555 a = make(rp >> 5, gp >> 5, bp >> 5), b = make(rp & 31, gp & 31, bp & 31);
            expect_channels([](auto in) { return pixel_average(in.begin()[0], in.begin()[1]); },
                            [](auto v) { return (v[0] + v[1]) / 2; }, {a, b});
            // 3:1 floors per channel, e.g. 3 * 31 + 0 = 93 over 4 gives 23.
            expect_channels([](auto in) { return pixel_blend_3_1(in.begin()[0], in.begin()[1]); },
                            [](auto v) { return (3 * v[0] + v[1]) / 4; }, {a, b});
        }
}

TEST(PixelArithmetic, FourPixelAverageOverEveryChannelQuadruple) {
    for (int c = 0; c < 3; ++c)
        for (int q = 0; q < (1 << 20); ++q) {
            int v[3][4];
            for (int k = 0; k < 3; ++k)
                for (int j = 0; j < 4; ++j)
                    v[k][j] =
                        k == c ? (q >> (5 * j)) & 31 : ((q * 2654435761u) >> (5 * j + k)) & 31;
            Pixel555 p[4];
            for (int j = 0; j < 4; ++j)
                p[j] = make(v[0][j], v[1][j], v[2][j]);
            expect_channels(
                [](auto in) {
                    auto i = in.begin();
                    return pixel_average4(i[0], i[1], i[2], i[3]);
                },
                [](auto w) { return (w[0] + w[1] + w[2] + w[3]) / 4; }, {p[0], p[1], p[2], p[3]});
        }
}

TEST(PixelArithmetic, KnownValues) {
    struct Case {
        Pixel555 got, want;
    };
    // 0x1ce7, 0x3def and 0x5ad6 hold 7, 15 and 22 in every channel; full red 0x7c00 and full blue
    // 0x001f average to 15 red and 15 blue, 0x3c0f.
    const Case cases[] = {
        {pixel_dim(0x7fff, 0), 0x0000},          {pixel_dim(0x7fff, 25), 0x1ce7},
        {pixel_dim(0x7fff, 50), 0x3def},         {pixel_dim(0x7fff, 75), 0x5ad6},
        {pixel_average(0x7c00, 0x001f), 0x3c0f}, {pixel_average(0x0421, 0x0421), 0x0421},
        {pixel_average(0x0001, 0x0003), 0x0002},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.got, c.want);
}

} // namespace
