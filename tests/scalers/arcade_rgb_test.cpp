// Arcade and RGB Mode: every output pixel from its covering pixel and its place, the Parts'
// own blocks and colours, and RGB Mode's last group of four on a width that is not a
// multiple of 8.
#include <gtest/gtest.h>

#include "scaler_rig.h"

namespace {

// ARCADE_NAMES and ARCADE_LEVELS are read by the same index n. Each filter name is paired with the
// level that pixel_dim gets for that filter's unlit pixels, and plain "Arcade" is paired with 0.
const char *ARCADE_NAMES[] = {"Arcade", "Arcade 25%", "Arcade 50%", "Arcade 75%"};
const int ARCADE_LEVELS[] = {0, 25, 50, 75};

// Reports whether output pixel (X, Y) is lit. The row comes from Y mod 4 and the column from X mod
// 4, shifted by one at odd sizes. Example: size 3 at (3, 0) reads column (3 + 1) & 3 = 0 of
// "#...", which is lit, as the size 3 rows below expect. Size 4 at (2, 1) reads column 2 of
// "#.#.", which is also lit.
bool arcade_dot(int X, int Y, int size) {
    static const char *rows[4] = {"#...", "#.#.", "..#.", "#.#."};
    return rows[Y & 3][(X + (size & 1)) & 3] == '#';
}

// Channel c weighed by k: floor(c * k / 128).
Pixel555 weigh(Pixel555 p, int kr, int kg, int kb) {
    // Each 5-bit channel is taken out, multiplied by its own factor and divided by 128 in integer
    // arithmetic. Factors of at most 128 keep every channel within 0..31, so no channel spills
    // into its neighbour. Example: 31 * 89 / 128 = 21, so white weighed by 89 in each channel is
    // 21 << 10 | 21 << 5 | 21 = 0x56b5.
    return (Pixel555)(((p >> 10 & 31) * kr / 128) << 10 | ((p >> 5 & 31) * kg / 128) << 5 |
                      ((p & 31) * kb / 128));
}
// 'g' weighs twice and so floors twice. White goes to 21 per channel, then to 21 * 111 / 128 = 18,
// 21 and 21 * 74 / 128 = 12, which gives 0x4aac. 'X' and any other letter return the pixel
// unchanged.
Pixel555 rgb_kind(Pixel555 p, char kind) {
    switch (kind) {
    case 'D': return weigh(p, 89, 89, 89);
    case 'R': return weigh(p, 128, 74, 111);
    case 'B': return weigh(p, 74, 111, 128);
    case 'G': return weigh(p, 111, 128, 74);
    case 'g': return weigh(weigh(p, 89, 89, 89), 111, 128, 74);
    default: return p;
    }
}
// Even sizes repeat a 4-row table by Y mod 4. Odd sizes index a 5-row table by Y mod size, so size
// 3 uses only its first three rows. Every size repeats its columns by X mod 8. Example: size 3, Y
// = 0, X = 4 reads 'X', so that pixel keeps the source colour.
char rgb_pattern(int size, int X, int Y) {
    static const char *even[4] = {"DDDDDRBG", "DRBGDRBG", "DRBGDDDD", "DRBGDRBG"};
    static const char *odd[5] = {"DDDDXRBg", "XRBgXRBg", "XRBgDDDD", "XRBgXRBg", "XRBgXRBg"};
    return size & 1 ? odd[Y % size][X & 7] : even[Y & 3][X & 7];
}

// Each output pixel must equal the source pixel covering it, as it is where the dot is lit and
// dimmed by the filter's level where it is not. The ASSERT stops at the first pixel that differs.
TEST(Arcade, LaysTheDotMaskOverTheOutputAtEverySizeAndLevel) {
    const int w = 16, h = 8;
    const auto frame = noise_frame(w, h, 21);
    for (int n = 0; n < 4; ++n)
        for (int size = 2; size <= 5; ++size) {
            const auto pic = draw_once(scaler(ARCADE_NAMES[n], size), w, h, frame);
            for (int Y = 0; Y < h * size; ++Y)
                for (int X = 0; X < w * size; ++X) {
                    // The covering source pixel is at (X / size, Y / size). For example, output
                    // (7, 5) at size 3 reads source (2, 1).
                    const Pixel555 c = frame[(size_t)(Y / size) * w + X / size];
                    ASSERT_EQ(pic[(size_t)Y * w * size + X],
                              arcade_dot(X, Y, size) ? c : pixel_dim(c, ARCADE_LEVELS[n]))
                        << ARCADE_NAMES[n] << " size " << size << " at " << X << "," << Y;
                }
        }
}

// Each case lists a filter at size 4 and the value its unlit pixels must have; plain "Arcade"
// expects 0 there. The output is 16 pixels wide, so block row r starts at r * 16, and only the
// first 4 x 4 block is checked.
TEST(Arcade, WhiteBlocksOfThePartsCases) {
    struct Case {
        const char *name;
        int size;
        Pixel555 dim;
    };
    const Case cases[] = {{"Arcade", 4, 0},
                          {"Arcade 25%", 4, 0x1ce7},
                          {"Arcade 50%", 4, 0x3def},
                          {"Arcade 75%", 4, 0x5ad6}};
    const char *block[4] = {"#...", "#.#.", "..#.", "#.#."};
    for (const Case &c : cases) {
        const auto pic = draw_once(scaler(c.name, c.size), 4, 2, dots_frame(4, 2, {{0, 0}}));
        for (int r = 0; r < 4; ++r)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(pic[(size_t)r * 16 + x], block[r][x] == '#' ? 0x7fff : c.dim)
                    << c.name << " " << r << "," << x;
    }
    // Size 3 on white: row 0 lit at X = 3, 7, 11; row 1 at every odd X; row 2 at X = 1, 5, 9.
    const auto pic = draw_once(scaler("Arcade", 3), 4, 2, flat_frame(4, 2, 0x7fff));
    // The 4 x 2 frame at size 3 draws 12 x 6 pixels, of which five rows are checked. Rows repeat
    // by Y mod 4, so row 4 is the same as row 0.
    const char *rows3[5] = {"...#...#...#", ".#.#.#.#.#.#", ".#...#...#..", ".#.#.#.#.#.#",
                            "...#...#...#"};
    for (int r = 0; r < 5; ++r)
        for (int x = 0; x < 12; ++x)
            EXPECT_EQ(pic[(size_t)r * 12 + x], rows3[r][x] == '#' ? 0x7fff : 0) << r << "," << x;
}

// With a white source at sizes 3 and 5 and heights of 1 to 3 rows, no output pixel may remain
// equal to POISON.
TEST(Arcade, ShortFramesAtOddSizesDrawExactlyTheirRows) {
    for (int size : {3, 5})
        for (int h = 1; h <= 3; ++h) {
            const auto pic = draw_once(scaler("Arcade 50%", size), 8, h, flat_frame(8, h, 0x7fff));
            for (Pixel555 p : pic)
                ASSERT_NE(p, POISON) << "size " << size << " height " << h;
        }
}

TEST(RgbMode, TintsEveryPixelByThePatternAtEverySize) {
    // 12 pixels wide: sizes 3 and 5 also draw the last group of four.
    for (int w : {16, 12}) {
        const int h = 6;
        const auto frame = noise_frame(w, h, 31);
        for (int size = 2; size <= 5; ++size) {
            // A width of 12 gives 36 output pixels at size 3 and 60 at size 5. Each of those
            // leaves 4 beyond the last multiple of 8, while sizes 2 and 4 give 24 and 48, which
            // divide evenly.
            const auto pic = draw_once(scaler("RGB Mode", size), w, h, frame);
            for (int Y = 0; Y < h * size; ++Y)
                for (int X = 0; X < w * size; ++X)
                    ASSERT_EQ(
                        pic[(size_t)Y * w * size + X],
                        rgb_kind(frame[(size_t)(Y / size) * w + X / size], rgb_pattern(size, X, Y)))
                        << "width " << w << " size " << size << " at " << X << "," << Y;
        }
    }
}

TEST(RgbMode, KindsOfWhiteAndRed) {
    struct Case {
        Pixel555 in;
        char kind;
        Pixel555 out;
    };
    // 0x7c00 has only the top channel set, at 31. Weight 128 keeps it at 0x7c00, and weight 74
    // gives 31 * 74 / 128 = 17, which is 0x4400.
    const Case cases[] = {
        {0x7fff, 'D', 0x56b5}, {0x7fff, 'R', 0x7e3a}, {0x7fff, 'B', 0x475f},
        {0x7fff, 'G', 0x6bf1}, {0x7fff, 'g', 0x4aac}, {0x7c00, 'D', 0x5400},
        {0x7c00, 'R', 0x7c00}, {0x7c00, 'B', 0x4400}, {0x7c00, 'G', 0x6800},
    };
    for (const Case &c : cases)
        EXPECT_EQ(rgb_kind(c.in, c.kind), c.out) << c.kind;
    // The first output row of a white frame as the Part gives it.
    const auto two = draw_once(scaler("RGB Mode", 2), 8, 2, flat_frame(8, 2, 0x7fff));
    // At size 2, output row 0 follows "DDDDDRBG". Columns 0 to 4 are dimmed to 0x56b5, and columns
    // 5, 6 and 7 are R, B and G of white.
    const Pixel555 row2[8] = {0x56b5, 0x56b5, 0x56b5, 0x56b5, 0x56b5, 0x7e3a, 0x475f, 0x6bf1};
    const auto three = draw_once(scaler("RGB Mode", 3), 8, 2, flat_frame(8, 2, 0x7fff));
    // At size 3, output row 0 follows "DDDDXRBg", so column 4 keeps white and column 7 is the
    // twice-weighed 0x4aac.
    const Pixel555 row3[8] = {0x56b5, 0x56b5, 0x56b5, 0x56b5, 0x7fff, 0x7e3a, 0x475f, 0x4aac};
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(two[x], row2[x]) << x;
        EXPECT_EQ(three[x], row3[x]) << x;
    }
}

// After a full draw the output is poisoned, one pixel of source row 1 is changed and the frame is
// drawn again. Only that row's output rows may then hold written pixels, 4 per 4-pixel word.
// Example, size 3: pixel 4 + j covers output X from 3(4 + j) to 3(4 + j) + 2. For j = 0 that is
// 12..14, inside word 3, so 1 word. For j = 1 it is 15..17, across words 3 and 4, so 2 words.
TEST(GroupWalks, AChangedPixelRewritesOnlyTheWordsThatShowIt) {
    struct Case {
        const char *name;
        int size;
        int words[4]; // 4-pixel words rewritten per output row, by the pixel's place in its group
    };
    const Case cases[] = {
        {"Arcade", 3, {1, 2, 2, 1}},       {"Arcade 75%", 5, {2, 2, 2, 2}},
        {"RGB Mode", 3, {1, 2, 2, 1}},     {"RGB Mode", 5, {2, 2, 2, 2}},
        {"Vertical 50%", 3, {1, 2, 2, 1}}, {"Plain", 3, {2, 2, 2, 2}}, // Plain compares pairs
    };
    const int w = 16, h = 4;
    for (const Case &c : cases)
        for (int j = 0; j < 4; ++j) {
            Rig rig(w, h, c.size);
            auto frame = palette_frame(w, h, 71);
            rig.set_frame(frame);
            rig.draw(scaler(c.name, c.size).func);
            rig.poison_output();
            // XOR with 0x7fff flips every bit of the 15, so the pixel always differs from before.
            frame[(size_t)1 * w + 4 + j] ^= 0x7fff;
            rig.set_frame(frame);
            rig.draw(scaler(c.name, c.size).func);
            for (int Y = 0; Y < rig.outH(); ++Y) {
                int written = 0;
                for (int X = 0; X < rig.outW(); ++X)
                    written += rig.px(X, Y) != POISON;
                // Source row 1 covers output rows size to 2 * size - 1.
                const bool own = Y / c.size == 1;
                EXPECT_EQ(written, own ? 4 * c.words[j] : 0)
                    << c.name << " size " << c.size << " pixel " << j << " row " << Y;
            }
        }
}

} // namespace
