// Blur: blocks towards the right, lower and lower-right neighbours with exact floors per
// channel (size 3 included, so flat areas keep their colour), the Part's own blocks, and
// the carried pixel of size 1.
#include <gtest/gtest.h>

#include "scaler_rig.h"

namespace {

int ch(Pixel555 p, int s) { return (p >> s) & 31; }
// floor((a + 2b) / 3) and floor((4n + 3s + 3t + 2f) / 12), per channel.
Pixel555 edge(Pixel555 a, Pixel555 b) {
    int out = 0;
    for (int s = 0; s <= 10; s += 5)
        out |= ((ch(a, s) + 2 * ch(b, s)) / 3) << s;
    return (Pixel555)out;
}
Pixel555 centre(Pixel555 n, Pixel555 f, Pixel555 s1, Pixel555 t) {
    int out = 0;
    for (int s = 0; s <= 10; s += 5)
        out |= ((4 * ch(n, s) + 3 * ch(s1, s) + 3 * ch(t, s) + 2 * ch(f, s)) / 12) << s;
    return (Pixel555)out;
}

TEST(Blur, SizeThreeBlendsAreExactFloorsOfTheirWeights) {
    const int w = 12, h = 6;
    const auto f = noise_frame(w, h, 51);
    const auto pic = draw_once(scaler("Blur", 3), w, h, f);
    auto at = [&](int x, int y) -> Pixel555 {
        const size_t i = (size_t)y * w + x; // R follows in memory; below the frame is black
        return i < f.size() ? f[i] : 0;
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Pixel555 P = at(x, y), R = at(x + 1, y), B = at(x, y + 1), BR = at(x + 1, y + 1);
            const Pixel555 want[9] = {P,          edge(R, P),          edge(P, R),
                                      edge(B, P), centre(P, BR, R, B), centre(R, B, P, BR),
                                      edge(P, B), centre(B, R, P, BR), centre(BR, P, R, B)};
            for (int k = 0; k < 9; ++k)
                ASSERT_EQ(pic[(size_t)(3 * y + k / 3) * 3 * w + 3 * x + k % 3], want[k])
                    << x << "," << y << " pixel " << k;
        }
}

TEST(Blur, WhiteBesideBlackBlocks) {
    struct Case {
        int size;
        std::vector<Pixel555> block;
    };
    const Case cases[] = {
        {2, {0x7fff, 0x3def, 0x3def, 0x1ce7}},
        {3, {0x7fff, 0x5294, 0x294a, 0x5294, 0x294a, 0x1ce7, 0x294a, 0x1ce7, 0x14a5}},
        {4,
         {0x7fff, 0x5ef7, 0x3def, 0x1ce7, 0x5ef7, 0x4631, 0x2d6b, 0x14a5, 0x3def, 0x2d6b, 0x1ce7,
          0x0c63, 0x1ce7, 0x14a5, 0x0c63, 0x0421}},
    };
    for (const Case &c : cases) {
        const auto pic = draw_once(scaler("Blur", c.size), 8, 4, dots_frame(8, 4, {{2, 1}}));
        for (int k = 0; k < c.size * c.size; ++k)
            EXPECT_EQ(pic[(size_t)(c.size + k / c.size) * 8 * c.size + 2 * c.size + k % c.size],
                      c.block[k])
                << "size " << c.size << " pixel " << k;
    }
}

TEST(Blur, FlatAreasKeepTheirColourAtEverySize) {
    const int w = 8, h = 4;
    for (Pixel555 colour : {0x7fff, 0x18c6, 0x0c63, 0x4210, 0x5294})
        for (int size = 2; size <= 4; ++size) {
            const auto pic = draw_once(scaler("Blur", size), w, h, flat_frame(w, h, colour));
            // The last source row blends with the black guard row below, and so does the
            // last pixel of the row above it through its lower-right neighbour.
            for (int Y = 0; Y < (h - 2) * size; ++Y)
                for (int X = 0; X < w * size; ++X)
                    ASSERT_EQ(pic[(size_t)Y * w * size + X], colour)
                        << std::hex << colour << " size " << std::dec << size << " at " << X << ","
                        << Y;
        }
}

TEST(Blur, SizeOneBlendsEachPixelWithTheOneBeforeIt) {
    const int w = 8, h = 2;
    const auto f = noise_frame(w, h, 52);
    const auto pic = draw_once(scaler("Blur", 1), w, h, f);
    for (size_t i = 0; i < f.size(); ++i)
        ASSERT_EQ(pic[i], pixel_average(i ? f[i - 1] : 0, f[i])) << i;
    EXPECT_EQ(draw_once(scaler("Blur", 1), w, h, flat_frame(w, h, 0x7fff))[0], 0x3def);
}

} // namespace
