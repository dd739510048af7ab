// Whole frames through the three scalers: the symmetries of the case tables, redrawing through
// the delta buffer against full redraws, which pixels an unchanged or slightly changed frame
// redraws, and what the scalers may touch.
#include <gtest/gtest.h>
#include <random>
#include <set>
#include "tests/scalers/hq/hq_test_support.h"

namespace {

class HQFrames : public ::testing::TestWithParam<HQScaler> {
  protected:
    static void SetUpTestSuite() { hq_build_yuv_table(); }
};

// Colours chosen so that neighbours are sometimes alike without being equal, so that both
// outcomes of every edge-pair condition occur.
const Pixel555 kPalette[] = {
    rgb(0, 0, 0),    rgb(3, 3, 3),    rgb(31, 31, 31), rgb(27, 28, 27),
    rgb(16, 16, 16), rgb(19, 18, 19), rgb(0, 0, 31),   rgb(1, 1, 29),
    rgb(31, 0, 0),   rgb(31, 31, 0),  rgb(10, 24, 6),  rgb(12, 22, 8),
};

void random_frame(HQRig &rig, std::mt19937 &rng, int colours = 12) {
    std::uniform_int_distribution<int> pick(0, colours - 1);
    // Runs of one colour, so flat areas, edges and lone pixels all occur.
    Pixel555 c = kPalette[pick(rng)];
    for (int y = 0; y < rig.height; y++)
        for (int x = 0; x < rig.width; x++) {
            if (rng() % 3 == 0) c = kPalette[pick(rng)];
            rig.at(x, y) = (rng() % 4 == 0 && y > 0) ? rig.at(x, y - 1) : c;
        }
}

// The patterns that occur at the pixels of a frame that have a full neighbourhood.
void collect_patterns(HQRig &rig, std::set<int> &seen) {
    for (int y = 1; y + 1 < rig.height; y++)
        for (int x = 1; x + 1 < rig.width; x++) {
            Pixel555 w[9];
            for (int i = 0; i < 9; i++)
                w[i] = rig.at(x - 1 + i % 3, y - 1 + i / 3);
            seen.insert(reference_pattern(w));
        }
}

enum Symmetry { kLeftRight, kTopBottom, kTranspose };

TEST_P(HQFrames, MirroringTheFrameMirrorsTheOutput) {
    const HQScaler &s = GetParam();
    const int size = 14;
    std::mt19937 rng(1234);
    std::set<int> seen;
    for (int round = 0; round < 60; round++) {
        HQRig a(size, size, s.n), b(size, size, s.n);
        random_frame(a, rng);
        collect_patterns(a, seen);
        a.run_full(s.func);
        for (Symmetry sym : {kLeftRight, kTopBottom, kTranspose}) {
            for (int y = 0; y < size; y++)
                for (int x = 0; x < size; x++)
                    b.at(x, y) = sym == kLeftRight   ? a.at(size - 1 - x, y)
                                 : sym == kTopBottom ? a.at(x, size - 1 - y)
                                                     : a.at(y, x);
            b.run_full(s.func);
            const int m = size * s.n;
            for (int y = 0; y < m; y++)
                for (int x = 0; x < m; x++) {
                    Pixel555 want = sym == kLeftRight   ? a.out_at(m - 1 - x, y)
                                    : sym == kTopBottom ? a.out_at(x, m - 1 - y)
                                                        : a.out_at(y, x);
                    ASSERT_EQ(b.out_at(x, y), want) << s.name << " symmetry " << sym << " round "
                                                    << round << " at " << x << "," << y;
                }
        }
    }
    // The frames must exercise most of the table for the check to mean anything.
    EXPECT_GE(seen.size(), 200u);
}

// A scripted sequence of frames, each drawn through the delta buffer, equals each drawn in full.
TEST_P(HQFrames, DeltaRedrawEqualsFullRedraw) {
    const HQScaler &s = GetParam();
    struct Size {
        int w, h;
    } sizes[] = {{16, 10}, {8, 8}, {12, 2}, {4, 1}, {1, 6}, {1, 1}, {7, 3}};
    for (Size sz : sizes) {
        SCOPED_TRACE(std::to_string(sz.w) + "x" + std::to_string(sz.h));
        std::mt19937 rng(uint32_t(sz.w * 100 + sz.h));
        HQRig live(sz.w, sz.h, s.n, 3), full(sz.w, sz.h, s.n, 3);
        auto step = [&](const char *what) {
            SCOPED_TRACE(what);
            live.run(s.func);
            full.src = live.src;
            full.run_full(s.func);
            ASSERT_EQ(live.out, full.out);
            // The delta buffer now holds the frame (position 0 is never used) and the slot
            // after it holds the pixel found there.
            for (size_t i = 1; i < live.src.size(); i++)
                ASSERT_EQ(live.delta[i], live.src[i]) << i;
        };
        auto frame_size = live.src.size() - 1;
        step("black frame");
        random_frame(live, rng);
        step("first picture");
        for (int i = 0; i < 40; i++) {
            int x = int(rng() % sz.w), y = int(rng() % sz.h);
            // Single pixels anywhere, the corners and edges included, and whole small areas.
            if (i % 5 == 0) x = 0;
            if (i % 7 == 0) y = sz.h - 1;
            if (i % 11 == 0) x = sz.w - 1, y = 0;
            if (i == 3) x = 0, y = 0;
            live.at(x, y) = kPalette[rng() % 12];
            if (i % 4 == 0)
                for (int k = 0; k < 3; k++)
                    live.at(int(rng() % sz.w), int(rng() % sz.h)) = kPalette[rng() % 12];
            step("changed pixels");
        }
        live.src[frame_size] = rgb(5, 9, 30);
        step("the pixel after the frame");
        step("unchanged frame");
        random_frame(live, rng);
        step("new picture");
        for (size_t i = 0; i < frame_size; i++)
            live.src[i] = 0;
        step("black again");
    }
}

// With the delta buffer up to date, a frame changed at column 4 of row 3 redraws rows 2 to 4
// from column 0 to 5 and every other row's first three columns.
TEST_P(HQFrames, RedrawsExactlyTheChangedNeighbourhood) {
    const HQScaler &s = GetParam();
    std::mt19937 rng(99);
    HQRig rig(8, 6, s.n);
    random_frame(rig, rng);
    rig.run_full(s.func);
    struct Change {
        int x, y;
    } changes[] = {{-1, -1}, {4, 3}};
    for (Change ch : changes) {
        if (ch.x >= 0) rig.at(ch.x, ch.y) = Pixel555(rig.at(ch.x, ch.y) ^ 0x1234);
        std::fill(rig.out.begin(), rig.out.end(), kPoison);
        rig.run(s.func);
        for (int y = 0; y < 6; y++)
            for (int x = 0; x < 8; x++) {
                bool near =
                    ch.x >= 0 && y >= ch.y - 1 && y <= ch.y + 1 && x >= ch.x - 1 && x <= ch.x + 1;
                bool drawn = x < 3 || near;
                for (int r = 0; r < s.n; r++)
                    for (int c = 0; c < s.n; c++)
                        ASSERT_EQ(rig.out_at(x * s.n + c, y * s.n + r) != kPoison, drawn)
                            << s.name << " change " << ch.x << "," << ch.y << " block " << x << ","
                            << y;
            }
    }
}

// Every block of every pattern is written in full, and nothing outside the output rectangle
// (the padding of each row is poison that must survive). The rig's source and delta buffer end
// right after the slot past the frame, so the address sanitizer sees any access beyond it.
TEST_P(HQFrames, WritesWholeBlocksAndNothingElse) {
    const HQScaler &s = GetParam();
    std::mt19937 rng(5);
    for (int round = 0; round < 20; round++) {
        HQRig rig(12, 8, s.n, 5);
        random_frame(rig, rng);
        std::fill(rig.out.begin(), rig.out.end(), kPoison);
        std::vector<Pixel555> before = rig.src;
        rig.run_full(s.func);
        EXPECT_EQ(rig.src, before);
        for (int y = 0; y < rig.height * s.n; y++)
            for (int x = 0; x < rig.out_pitch(); x++)
                ASSERT_EQ(rig.out_at(x, y) == kPoison, x >= rig.out_width()) << x << "," << y;
    }
}

TEST_P(HQFrames, EmptyFramesDrawNothing) {
    const HQScaler &s = GetParam();
    Pixel555 src[2] = {1, 2}, delta[2] = {3, 4}, out[16] = {};
    for (auto [w, h] : {std::pair{0, 4}, {4, 0}, {-4, 2}, {2, -1}}) {
        s.func(src, 8, delta, out, 16, w, h);
        EXPECT_EQ(delta[0], 3);
        EXPECT_EQ(delta[1], 4);
        for (Pixel555 p : out)
            EXPECT_EQ(p, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(HQ, HQFrames, ::testing::ValuesIn(kHQScalers),
                         [](const ::testing::TestParamInfo<HQScaler> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
