// 2xSaI, Super 2xSaI and Super Eagle: a lone pixel, a diagonal line, flat areas, and the
// scratch picture of the size-4 functions inside the delta buffer.
#include <gtest/gtest.h>

#include "scaler_rig.h"

namespace {

const char *NAMES[] = {"2xSaI", "Super 2xSaI", "Super Eagle"};

TEST(SaI, LoneWhitePixelOnBlack) {
    struct Case {
        const char *name;
        std::vector<std::tuple<int, int, Pixel555>> lit; // output X, Y, colour; all else black
    };
    // The pixel at source (4, 4): its block starts at output (8, 8).
    const Case cases[] = {
        {"2xSaI", {{8, 8, 0x7fff}, {9, 8, 0x3def}, {8, 9, 0x3def}, {7, 8, 0x3def}, {8, 7, 0x3def}}},
        {"Super 2xSaI", {{8, 8, 0x7fff}, {8, 7, 0x7fff}}},
        {"Super Eagle", {{7, 7, 0x1ce7}, {8, 7, 0x1ce7}, {7, 8, 0x1ce7}, {8, 8, 0x1ce7}}},
    };
    const int w = 12, h = 10;
    for (const Case &c : cases) {
        const auto pic = draw_once(scaler(c.name, 2), w, h, dots_frame(w, h, {{4, 4}}));
        std::vector<Pixel555> want((size_t)4 * w * h, 0);
        for (auto [X, Y, p] : c.lit)
            want[(size_t)Y * 2 * w + X] = p;
        for (size_t i = 0; i < want.size(); ++i)
            ASSERT_EQ(pic[i], want[i]) << c.name << " at " << i % (2 * w) << "," << i / (2 * w);
    }
}

TEST(SaI, DiagonalLineOnBlack) {
    const int n = 8;
    std::vector<Pixel555> f((size_t)n * n, 0);
    for (int i = 0; i < n; ++i)
        f[(size_t)i * n + i] = 0x7fff;
    for (const char *name : NAMES) {
        const auto pic = draw_once(scaler(name, 2), n, n, f);
        const bool staircase = std::strcmp(name, "Super 2xSaI") == 0;
        // Rows clear of the black guard rows below the frame.
        for (int Y = 0; Y < 2 * n - 4; ++Y)
            for (int X = 0; X < 2 * n; ++X) {
                Pixel555 want = 0;
                if (staircase)
                    want = X == Y || X == Y + 1 ? 0x7fff : 0;
                else
                    want = X == Y ? 0x7fff : (X == Y - 1 || X == Y + 1) ? 0x3def : 0;
                ASSERT_EQ(pic[(size_t)Y * 2 * n + X], want) << name << " at " << X << "," << Y;
            }
    }
}

TEST(SaI, FlatAreasStayFlatAwayFromTheBlackEdges) {
    const int w = 12, h = 10;
    for (const char *name : NAMES)
        for (int size : {2, 4}) {
            const auto pic = draw_once(scaler(name, size), w, h, flat_frame(w, h, 0x4a52), true);
            const int W = w * size, margin = 2 * size;
            for (int Y = margin; Y < h * size - margin; ++Y)
                for (int X = margin; X < W - margin; ++X)
                    ASSERT_EQ(pic[(size_t)Y * W + X], 0x4a52) << name << " size " << size;
        }
}

TEST(SaI, SizeFourKeepsItsIntermediatePictureInTheDeltaBuffer) {
    const int w = 8, h = 6;
    const auto frame = noise_frame(w, h, 61);
    for (const char *name : NAMES) {
        Rig rig(w, h, 4);
        rig.set_frame(frame);
        rig.draw(scaler(name, 4).func);
        const auto twice = draw_once(scaler(name, 2), w, h, frame);
        const size_t start = (size_t)w * 8, pitch = (size_t)w * 4 + 8;
        for (size_t i = 0; i < rig.deltaBytes(); ++i) {
            const bool inPicture =
                i >= start && i < start + pitch * 2 * h && (i - start) % pitch < (size_t)w * 4;
            if (!inPicture) {
                ASSERT_EQ(rig.delta[i], 0) << name << " wrote byte " << i;
                continue;
            }
            const size_t row = (i - start) / pitch, col = (i - start) % pitch / 2;
            Pixel555 p;
            std::memcpy(&p, &rig.delta[i & ~(size_t)1], 2);
            ASSERT_EQ(p, twice[row * 2 * w + col]) << name << " at " << col << "," << row;
        }
    }
}

} // namespace
