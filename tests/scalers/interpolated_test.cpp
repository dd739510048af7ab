// Interpolated: bright values fading into the next pixel in memory (across row ends and
// into the black guard rows after the frame), dim rows, and the Part's own values.
#include <gtest/gtest.h>

#include "scaler_rig.h"

namespace {

// NAMES[n] pairs with LEVELS[n], the dim level that variant applies to odd output rows.
const char *NAMES[] = {"Interpolated", "Interpolated 25%", "Interpolated 50%", "Interpolated 75%"};
const int LEVELS[] = {0, 25, 50, 75};

// Sub-column i of p's block, where n is the next pixel in memory: the block fades from p toward
// their average m, at size 4 through 31, 23, 15, 7 for white before black; size 5 keeps p for four
// columns and ends on m.
Pixel555 bright(Pixel555 p, Pixel555 n, int size, int i) {
    const Pixel555 m = pixel_average(p, n);
    switch (size) {
    case 2: return i == 0 ? p : m;
    case 3: return i < 2 ? p : m;
    case 4: return i == 0 ? p : i == 1 ? pixel_average(p, m) : i == 2 ? m : pixel_average(m, n);
    default: return i < 4 ? p : m;
    }
}

// The expected picture, POISON where nothing is written.
std::vector<Pixel555> model(const std::vector<Pixel555> &f, int w, int h, int size, int level) {
    const int W = w * size, H = h * size;
    std::vector<Pixel555> out((size_t)W * H, POISON);
    // Odd output rows are dimmed, or left unwritten (POISON) at level 0; even rows take the bright
    // value.
    auto dimmed = [&](Pixel555 v, int Y) {
        return (Y & 1) ? (level ? pixel_dim(v, level) : POISON) : v;
    };
    if (size == 1) {
        // Size 1 averages with the previous pixel instead, starting from black and carrying across
        // row ends; a row skipped at level 0 does not update left.
        Pixel555 left = 0;
        for (int y = 0; y < h; ++y) {
            if (level == 0 && (y & 1)) continue;
            for (int x = 0; x < w; ++x) {
                const Pixel555 p = f[(size_t)y * w + x];
                out[(size_t)y * W + x] = dimmed(pixel_average(left, p), y);
                left = p;
            }
        }
        return out;
    }
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X) {
            const size_t i = (size_t)(Y / size) * w + X / size;
            // At a row end i + 1 is the next row's first pixel; past the frame's last pixel it is
            // black.
            const Pixel555 n = i + 1 < f.size() ? f[i + 1] : 0; // black guard after the frame
            out[(size_t)Y * W + X] = dimmed(bright(f[i], n, size, X % size), Y);
        }
    return out;
}

TEST(Interpolated, FadesIntoTheNextPixelAtEverySizeAndLevel) {
    const int w = 16, h = 6;
    const auto frame = noise_frame(w, h, 41);
    for (int n = 0; n < 4; ++n)
        for (int size = 1; size <= 5; ++size) {
            const auto pic = draw_once(scaler(NAMES[n], size), w, h, frame);
            const auto want = model(frame, w, h, size, LEVELS[n]);
            for (size_t i = 0; i < pic.size(); ++i)
                ASSERT_EQ(pic[i], want[i]) << NAMES[n] << " size " << size << " at "
                                           << i % (w * size) << "," << i / (w * size);
        }
}

TEST(Interpolated, WhiteBeforeBlackAndTheFramesLastPixel) {
    struct Case {
        int size;
        std::vector<Pixel555> values;
    };
    // 0x7fff is white and 0x3def is (15,15,15), its average with black.
    const Case cases[] = {{2, {0x7fff, 0x3def}},
                          {3, {0x7fff, 0x7fff, 0x3def}},
                          {4, {0x7fff, 0x5ef7, 0x3def, 0x1ce7}},
                          {5, {0x7fff, 0x7fff, 0x7fff, 0x7fff, 0x3def}}};
    const int w = 8, h = 2;
    for (const Case &c : cases) {
        // A white pixel before black, and a white last pixel before the guard rows.
        const auto pic = draw_once(scaler("Interpolated", c.size), w, h,
                                   dots_frame(w, h, {{2, 0}, {w - 1, h - 1}}));
        const int W = w * c.size;
        for (int i = 0; i < c.size; ++i) {
            EXPECT_EQ(pic[(size_t)2 * c.size + i], c.values[i]) << "size " << c.size;
            // With h = 2, h * size - 2 is even and inside the last source row's block, so it is a
            // row Interpolated writes at level 0.
            EXPECT_EQ(pic[(size_t)(h * c.size - 2) * W + (w - 1) * c.size + i], c.values[i])
                << "last pixel, size " << c.size;
        }
    }
    const auto dim = draw_once(scaler("Interpolated 25%", 2), w, h, dots_frame(w, h, {{0, 0}}));
    // Output row 1 is odd and so dimmed to a quarter: white gives 7 (0x1ce7) and the white-black
    // average 15 gives 3 (0x0c63).
    EXPECT_EQ(dim[(size_t)2 * w], 0x1ce7);
    EXPECT_EQ(dim[(size_t)2 * w + 1], 0x0c63);
    const auto one = draw_once(scaler("Interpolated", 1), w, h, flat_frame(w, h, 0x7fff));
    EXPECT_EQ(one[0], 0x3def) << "the frame's first pixel blends with black";
    EXPECT_EQ(one[1], 0x7fff);
}

} // namespace
