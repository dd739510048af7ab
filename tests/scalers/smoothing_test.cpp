// Simple Smoothing: the EPX and Scale3x cases, and redraws after a change of any input of
// the Scale3x rule, diagonal neighbours included.
#include <gtest/gtest.h>

#include "scaler_rig.h"

namespace {

constexpr int W = 10, H = 5, EX = 5, EY = 2; // the pixel E under test
constexpr Pixel555 WHITE = 0x7fff;

// Black frame, white at the named neighbours of E.
std::vector<Pixel555> around_e(const char *whites) {
    std::vector<Pixel555> f((size_t)W * H, 0);
    for (const char *c = whites; *c; ++c) {
        const int k = *c - 'A'; // A B C / D E F / G H I
        f[(size_t)(EY - 1 + k / 3) * W + EX - 1 + k % 3] = WHITE;
    }
    return f;
}

// E's output block, row by row, as '#' for white and '.' for black.
std::string block_of_e(const std::vector<Pixel555> &pic, int size) {
    std::string s;
    for (int r = 0; r < size; ++r)
        for (int c = 0; c < size; ++c) {
            const Pixel555 p = pic[(size_t)(EY * size + r) * W * size + EX * size + c];
            s += p == WHITE ? '#' : p == 0 ? '.' : '?';
        }
    return s;
}

TEST(SimpleSmoothing, BlocksOfThePartsCases) {
    struct Case {
        int size;
        const char *whites;
        const char *block;
    };
    const Case cases[] = {
        {2, "BD", "#..."},       {2, "", "...."},         {2, "BF", ".#.."},
        {2, "DH", "..#."},       {2, "FH", "...#"},       {2, "BDFH", "...."},
        {3, "BD", "#........"},  {3, "BDC", "##......."}, {3, "BDG", "#..#....."},
        {3, "DHA", "...#..#.."}, {3, "BH", "........."},
    };
    for (const Case &c : cases) {
        const auto pic = draw_once(scaler("Simple Smoothing", c.size), W, H, around_e(c.whites));
        EXPECT_EQ(block_of_e(pic, c.size), c.block) << "size " << c.size << " white " << c.whites;
    }
    const auto flat = draw_once(scaler("Simple Smoothing", 3), W, H, flat_frame(W, H, 0x2b5a));
    for (int Y = 3; Y < 3 * H - 3; ++Y)
        for (int X = 0; X < 3 * W; ++X)
            ASSERT_EQ(flat[(size_t)Y * 3 * W + X], 0x2b5a);
}

TEST(SimpleSmoothing, AChangeOfADiagonalNeighbourAloneRedrawsTheBlock) {
    // Each case: the frame before, the one diagonal neighbour then turned white, and the
    // block it must show afterwards.
    struct Case {
        const char *whites, *added, *block;
    };
    const Case cases[] = {
        {"BF", "A", ".##......"}, // E1 = B once E differs from A
        {"BD", "C", "##......."}, // E1 = B once E differs from C
        {"BD", "G", "#..#....."}, // E3 = D once E differs from G
        {"BF", "I", "..#..#..."}, // E5 = F once E differs from I
        {"FH", "C", ".....#..#"}, // E5 = F once E differs from C
    };
    for (const Case &c : cases) {
        Rig rig(W, H, 3);
        rig.set_frame(around_e(c.whites));
        rig.draw(scaler("Simple Smoothing", 3).func);
        const std::string both = std::string(c.whites) + c.added;
        rig.set_frame(around_e(both.c_str()));
        rig.draw(scaler("Simple Smoothing", 3).func);
        EXPECT_EQ(block_of_e(rig.picture(), 3), c.block) << c.whites << " + " << c.added;
        EXPECT_EQ(
            block_of_e(draw_once(scaler("Simple Smoothing", 3), W, H, around_e(both.c_str())), 3),
            c.block);
    }
}

TEST(SimpleSmoothing, TheFramesLastPixelFollowsItsUpperRightNeighbourAcrossTheRowEnd) {
    // With linear addressing C of the frame's last pixel is the first pixel of its own row.
    std::vector<Pixel555> f((size_t)W * H, 0);
    f[(size_t)(H - 2) * W + W - 1] = WHITE; // B
    f[(size_t)(H - 1) * W + W - 2] = WHITE; // D
    Rig rig(W, H, 3);
    rig.set_frame(f);
    rig.draw(scaler("Simple Smoothing", 3).func);
    for (Pixel555 c : {WHITE, Pixel555(0), WHITE}) {
        f[(size_t)(H - 1) * W] = c; // C
        rig.set_frame(f);
        rig.draw(scaler("Simple Smoothing", 3).func);
        const Pixel555 e1 = rig.px(3 * W - 2, 3 * H - 3);
        EXPECT_EQ(e1, c == WHITE ? WHITE : 0) << "E1 = B once E differs from C";
    }
}

} // namespace
