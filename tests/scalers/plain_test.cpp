// Plain, Horizontal, Vertical and Interleaved: the output rule at every size, the Parts'
// own values, and Interleaved's phases.
#include <gtest/gtest.h>

#include "scaler_rig.h"

namespace {

enum Lines { PLAIN, HORIZONTAL, VERTICAL };
struct LineScaler {
    const char *name;
    Lines lines;
    // Dim level for odd lines; at 0 a Horizontal scaler leaves those rows unwritten.
    int level;
};
const LineScaler LINE_SCALERS[] = {
    {"Plain", PLAIN, 0},
    {"Horizontal", HORIZONTAL, 0},
    {"Horizontal 25%", HORIZONTAL, 25},
    {"Horizontal 50%", HORIZONTAL, 50},
    {"Horizontal 75%", HORIZONTAL, 75},
    {"Vertical", VERTICAL, 0},
    {"Vertical 25%", VERTICAL, 25},
    {"Vertical 50%", VERTICAL, 50},
    {"Vertical 75%", VERTICAL, 75},
};

// Output (X, Y) over covering pixel c: POISON where the scaler never writes.
Pixel555 line_rule(const LineScaler &s, Pixel555 c, int X, int Y) {
    // Parity is of the output coordinate, not the place in the block, so at size 3 stripes cross
    // blocks: odd row 3 is the first row of source row 1's block.
    if (s.lines == HORIZONTAL && (Y & 1)) return s.level ? pixel_dim(c, s.level) : POISON;
    // Vertical always writes its odd columns; at level 0 pixel_dim gives black, hence the 0 in the
    // plain Vertical case.
    if (s.lines == VERTICAL && (X & 1)) return pixel_dim(c, s.level);
    return c;
}

TEST(LineScalers, FollowTheOutputRuleAtEverySize) {
    const int w = 16, h = 8;
    const auto frame = noise_frame(w, h, 11);
    for (const LineScaler &s : LINE_SCALERS)
        for (int size = 1; size <= 5; ++size) {
            const auto pic = draw_once(scaler(s.name, size), w, h, frame);
            // Every output pixel is checked against the rule applied to the source pixel covering
            // it.
            for (int Y = 0; Y < h * size; ++Y)
                for (int X = 0; X < w * size; ++X)
                    ASSERT_EQ(pic[(size_t)Y * w * size + X],
                              line_rule(s, frame[(size_t)(Y / size) * w + X / size], X, Y))
                        << s.name << " size " << size << " at " << X << "," << Y;
        }
}

TEST(LineScalers, WhiteBlocksOfThePartsCases) {
    struct Case {
        const char *name;
        int size;
        std::vector<std::vector<Pixel555>> block; // rows of the top-left block
    };
    const Case cases[] = {
        {"Horizontal 50%", 2, {{0x7fff, 0x7fff}, {0x3def, 0x3def}}},
        {"Vertical 75%",
         4,
         {{0x7fff, 0x5ad6, 0x7fff, 0x5ad6},
          {0x7fff, 0x5ad6, 0x7fff, 0x5ad6},
          {0x7fff, 0x5ad6, 0x7fff, 0x5ad6},
          {0x7fff, 0x5ad6, 0x7fff, 0x5ad6}}},
        {"Horizontal 25%", 3, {{0x7fff}, {0x1ce7}, {0x7fff}, {0x1ce7}, {0x7fff}, {0x1ce7}}},
        {"Vertical", 2, {{0x7fff, 0}, {0x7fff, 0}}},
    };
    for (const Case &c : cases) {
        // A flat white 4x2 frame; output row r starts at r * 4 * size.
        const auto pic = draw_once(scaler(c.name, c.size), 4, 2, flat_frame(4, 2, 0x7fff));
        for (size_t r = 0; r < c.block.size(); ++r)
            for (size_t x = 0; x < c.block[r].size(); ++x)
                EXPECT_EQ(pic[r * 4 * c.size + x], c.block[r][x]) << c.name << " " << r << "," << x;
    }
}

TEST(Interleaved, AlternatesItsRowsEveryTwoCallsFromStart) {
    // Expected phase per call: it flips every two calls, so calls 1 and 2 write odd rows and calls
    // 0, 3 and 4 even ones.
    const bool odd[] = {false, true, true, false, false};
    for (int size = 1; size <= 5; ++size) {
        // The phase counter persists between calls, so each size restarts it at call 0.
        blit_interleaved_reset_counters();
        const BlitterEntry &e = scaler("Interleaved", size);
        Rig rig(8, 4, size);
        rig.set_frame(flat_frame(8, 4, 0x7fff));
        for (int call = 0; call < 5; ++call) {
            // Poisoning before each call shows the rows that call alone wrote; any row it skips
            // stays POISON.
            rig.poison_output();
            rig.poison_delta();
            rig.draw(e.func);
            for (int Y = 0; Y < rig.outH(); ++Y)
                EXPECT_EQ(rig.px(0, Y), (Y & 1) == odd[call] ? 0x7fff : POISON)
                    << "size " << size << " call " << call << " row " << Y;
        }
    }
    // Reset again so later tests do not inherit this test's phase.
    blit_interleaved_reset_counters();
}

} // namespace
