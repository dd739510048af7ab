// The case tables on single neighbourhoods: the centre pixel of a 3x3 frame has no clamped
// neighbour, so its block shows the rules of its pattern. Expected pixels are written as in the
// tables' own terms ("5:2:1 w5 w4 w2", "w5"), as colours "(r,g,b)", or "-" when not checked.
#include <gtest/gtest.h>
#include <cstdio>
#include <sstream>
#include "tests/scalers/hq/hq_test_support.h"

namespace {

// One case: a 3x3 neighbourhood scaled by factor n, with the centre pixel's n-by-n output block
// checked cell by cell against block.
struct PatternCase {
    const char *name;
    // Scale factor, 2 to 4; it sets the block size and picks kHQScalers[n - 2].
    int n;
    // The pattern reference_pattern must give for w, checked first so a wrong fixture fails as
    // such: bit i is set when the centre differs from the i-th neighbour in reading order, so a
    // differing w2 gives 2, w4 gives 8, w6 gives 16, w8 gives 64, the four corners 1 + 4 + 32 +
    // 128 = 165 and the left column w1, w4, w7 gives 1 + 8 + 32 = 41.
    int pattern;
    // The frame in reading order, w[0] to w[8] standing for w1 to w9; w[4], written w5, is the
    // centre whose block is checked.
    Pixel555 w[9];
    // n * n expected pixels, row by row, in the notation expected_pixel reads.
    std::vector<const char *> block;
};
// Lets gtest show a case by its name when a parameterised test fails.
void PrintTo(const PatternCase &c, std::ostream *os) { *os << c.name; }

// Pure colours: each differs from grey under reference_differ, e.g. grey against red gives a
// red-minus-blue gap of -15 - 16 = -31, far beyond 3.
const Pixel555 kGrey = rgb(16, 16, 16), kBlue = rgb(0, 0, 31), kRed = rgb(31, 0, 0);
const Pixel555 kYellow = rgb(31, 31, 0), kWhite = rgb(31, 31, 31), kBlack = 0;
const Pixel555 kGreen = rgb(0, 31, 0), kCyan = rgb(0, 31, 31), kMagenta = rgb(31, 0, 31);
// Neighbours alike grey and each other but all distinct, so every operand shows.
const Pixel555 a1 = rgb(13, 13, 13), a2 = rgb(24, 23, 24), a3 = rgb(19, 19, 19);
// No a5 exists because w5 is always the grey centre itself.
const Pixel555 a4 = rgb(8, 9, 8), a6 = rgb(21, 21, 21), a7 = rgb(11, 11, 11);
const Pixel555 a8 = rgb(12, 12, 12), a9 = rgb(18, 18, 18);
// Alike blue and each other, different from grey.
const Pixel555 kBlue2 = rgb(0, 1, 29), kBlue3 = rgb(2, 0, 31), kBlue4 = rgb(1, 1, 30);

// Turns one block entry into the pixel to expect, or returns false for "-" so the caller skips
// that cell; e.g. "3:1 w5 w1" with a grey centre and red w1 gives per channel floor((3 * 16 + 31)
// / 4) = 19 red and floor(48 / 4) = 12 green and blue.
bool expected_pixel(const std::string &s, const Pixel555 *w, Pixel555 &out) {
    if (s == "-") return false;
    // A literal colour in 5-bit channels, as rgb() takes them.
    if (s[0] == '(') {
        int r, g, b;
        std::sscanf(s.c_str(), "(%d,%d,%d)", &r, &g, &b);
        out = rgb(r, g, b);
        return true;
    }
    std::istringstream in(s);
    std::string weights, op;
    in >> weights;
    // A lone operand is the neighbourhood pixel unblended; only the digit after 'w' is read, so it
    // must be 1 to 9.
    if (weights[0] == 'w') {
        out = w[weights[1] - '1'];
        return true;
    }
    // The weight token is split on ':', so "5:2:1" becomes {5, 2, 1}.
    std::vector<int> ws;
    std::istringstream win(weights);
    for (std::string part; std::getline(win, part, ':');)
        ws.push_back(std::stoi(part));
    std::vector<Pixel555> ops;
    // reference_blend pairs operands with weights by position, so an entry needs one operand per
    // weight.
    while (in >> op)
        ops.push_back(w[op[1] - '1']);
    out = reference_blend(ws, ops);
    return true;
}

// Runs one case: after checking the fixture it fills a 3x3 frame, scales it in full and compares
// the centre's block, which starts at output (n, n), e.g. cells 3 to 5 of each axis of HQ3X's 9x9
// output.
void check(const PatternCase &c) {
    SCOPED_TRACE(c.name);
    // A pattern number that disagrees with the pixels stops the case here, before the scaler runs.
    ASSERT_EQ(reference_pattern(c.w), c.pattern) << "fixture";
    ASSERT_EQ(int(c.block.size()), c.n * c.n) << "fixture";
    HQRig rig(3, 3, c.n);
    // i % 3 is the column and i / 3 the row, matching the reading order of w.
    for (int i = 0; i < 9; i++)
        rig.at(i % 3, i / 3) = c.w[i];
    // kHQScalers is ordered by factor, so n - 2 picks HQ2X, HQ3X or HQ4X; run_full makes the
    // scaler draw the whole frame.
    rig.run_full(kHQScalers[c.n - 2].func);
    for (int r = 0; r < c.n; r++)
        for (int col = 0; col < c.n; col++) {
            Pixel555 want;
            // Cells marked "-" are left unchecked.
            if (!expected_pixel(c.block[r * c.n + col], c.w, want)) continue;
            Pixel555 got = rig.out_at(c.n + col, c.n + r);
            // Only the 15 colour bits are compared, so a set bit 15 in the output alone does not
            // fail the cell.
            EXPECT_EQ(got & 0x7FFF, want)
                << "r" << r << "c" << col << " " << c.block[r * c.n + col] << ": got "
                << describe(got) << " want " << describe(want);
        }
}

class HQPatterns : public ::testing::TestWithParam<PatternCase> {
  protected:
    // Runs once before each instantiated suite's cases, so hq_build_yuv_table has run before any
    // scaler call.
    static void SetUpTestSuite() { hq_build_yuv_table(); }
};

// Each case of the three tables goes through check.
TEST_P(HQPatterns, BlockFollowsRules) { check(GetParam()); }

// clang-format off
const std::vector<PatternCase> kHQ2XCases = {
    {"2x pattern 0", 2, 0, {a1, a2, a3, a4, kGrey, a6, a7, a8, a9},
     {"2:1:1 w5 w2 w4", "2:1:1 w5 w2 w6", "2:1:1 w5 w4 w8", "2:1:1 w5 w6 w8"}},
    {"2x pattern 1 is pattern 0", 2, 1, {kRed, a2, a3, a4, kGrey, a6, a7, a8, a9},
     {"2:1:1 w5 w2 w4", "2:1:1 w5 w2 w6", "2:1:1 w5 w4 w8", "2:1:1 w5 w6 w8"}},
    {"2x pattern 2", 2, 2, {a1, kRed, a3, a4, kGrey, a6, a7, a8, a9},
     {"3:1 w5 w1", "3:1 w5 w3", "2:1:1 w5 w4 w8", "2:1:1 w5 w6 w8"}},
    {"2x pattern 8", 2, 8, {a1, a2, a3, kYellow, kGrey, a6, a7, a8, a9},
     {"3:1 w5 w1", "2:1:1 w5 w2 w6", "3:1 w5 w7", "2:1:1 w5 w6 w8"}},
    {"2x pattern 16", 2, 16, {a1, a2, a3, a4, kGrey, kCyan, a7, a8, a9},
     {"2:1:1 w5 w2 w4", "3:1 w5 w3", "2:1:1 w5 w4 w8", "3:1 w5 w9"}},
    {"2x pattern 64", 2, 64, {a1, a2, a3, a4, kGrey, a6, a7, kMagenta, a9},
     {"2:1:1 w5 w2 w4", "2:1:1 w5 w2 w6", "3:1 w5 w7", "3:1 w5 w9"}},
    {"2x white dot", 2, 255, {kBlack, kBlack, kBlack, kBlack, kWhite, kBlack, kBlack, kBlack, kBlack},
     {"(27,27,27)", "(27,27,27)", "(27,27,27)", "(27,27,27)"}},
    {"2x 255 pairs differ", 2, 255, {kBlack, kRed, kBlack, kGreen, kWhite, kBlue, kBlack, kBlack, kBlack},
     {"w5", "w5", "w5", "w5"}},
    {"2x 10 alike", 2, 10, {kGrey, kBlue, kGrey, kBlue, kGrey, kGrey, kGrey, kGrey, kGrey},
     {"(8,8,23)", "w5", "w5", "w5"}},
    {"2x 10 differ", 2, 10, {kGrey, kBlue, kGrey, kRed, kGrey, kGrey, kGrey, kGrey, kGrey},
     {"w5", "w5", "w5", "w5"}},
    {"2x 47 alike", 2, 47, {kRed, kBlue, kGreen, kBlue2, kGrey, a6, kMagenta, a8, a9},
     {"14:1:1 w5 w2 w4", "-", "-", "-"}},
    {"2x 47 differ", 2, 47, {kRed, kBlue, kGreen, kYellow, kGrey, a6, kMagenta, a8, a9},
     {"w5", "-", "-", "-"}},
    {"2x 73 alike", 2, 73, {kBlack, kWhite, kWhite, kBlack, kWhite, kWhite, kWhite, kBlack, kWhite},
     {"(23,23,23)", "w5", "(7,7,7)", "w5"}},
    {"2x 73 differ", 2, 73, {kBlack, kWhite, kWhite, kBlack, kWhite, kWhite, kWhite, kRed, kWhite},
     {"w5", "w5", "w5", "w5"}},
    {"2x edge right side", 2, 41, {kBlue, kYellow, kYellow, kBlue, kYellow, kYellow, kBlue, kYellow, kYellow},
     {"w5", "w5", "w5", "w5"}},
    {"2x edge left side", 2, 148, {kBlue, kBlue, kYellow, kBlue, kBlue, kYellow, kBlue, kBlue, kYellow},
     {"w5", "w5", "w5", "w5"}},
};
// clang-format on

// clang-format off
const std::vector<PatternCase> kHQ3XCases = {
    {"3x pattern 0", 3, 0, {a1, a2, a3, a4, kGrey, a6, a7, a8, a9},
     {"2:1:1 w5 w2 w4", "3:1 w5 w2", "2:1:1 w5 w2 w6",
      "3:1 w5 w4", "w5", "3:1 w5 w6",
      "2:1:1 w5 w4 w8", "3:1 w5 w8", "2:1:1 w5 w6 w8"}},
    {"3x pattern 0 values", 3, 0,
     {kGrey, rgb(16, 18, 16), kGrey, rgb(18, 16, 18), kGrey, rgb(14, 16, 14), kGrey, rgb(16, 14, 16), kGrey},
     {"(16,16,16)", "(16,16,16)", "(15,16,15)",
      "(16,16,16)", "(16,16,16)", "(15,16,15)",
      "(16,15,16)", "(16,15,16)", "(15,15,15)"}},
    {"3x corners only", 3, 165, {kRed, a2, kBlue, a4, kGrey, a6, kGreen, a8, kYellow},
     {"2:1:1 w5 w2 w4", "3:1 w5 w2", "2:1:1 w5 w2 w6",
      "3:1 w5 w4", "w5", "3:1 w5 w6",
      "2:1:1 w5 w4 w8", "3:1 w5 w8", "2:1:1 w5 w6 w8"}},
    {"3x white dot", 3, 255, {kBlack, kBlack, kBlack, kBlack, kWhite, kBlack, kBlack, kBlack, kBlack},
     {"(15,15,15)", "w5", "(15,15,15)", "w5", "w5", "w5", "(15,15,15)", "w5", "(15,15,15)"}},
    {"3x black dot", 3, 255, {kWhite, kWhite, kWhite, kWhite, kBlack, kWhite, kWhite, kWhite, kWhite},
     {"(15,15,15)", "w5", "(15,15,15)", "w5", "w5", "w5", "(15,15,15)", "w5", "(15,15,15)"}},
    {"3x 255 pairs differ", 3, 255, {kRed, kBlue, kRed, kYellow, kGrey, kYellow, kRed, kBlue, kRed},
     {"w5", "w5", "w5", "w5", "w5", "w5", "w5", "w5", "w5"}},
    {"3x pattern 2", 3, 2, {a1, kRed, a3, a4, kGrey, a6, a7, a8, a9},
     {"3:1 w5 w1", "w5", "3:1 w5 w3",
      "3:1 w5 w4", "w5", "3:1 w5 w6",
      "2:1:1 w5 w4 w8", "3:1 w5 w8", "2:1:1 w5 w6 w8"}},
    {"3x 10 alike", 3, 10, {kGrey, kBlue, kGrey, kBlue, kGrey, kGrey, kGrey, kGrey, kGrey},
     {"(2,2,29)", "(14,14,17)", "w5", "(14,14,17)", "w5", "w5", "w5", "w5", "w5"}},
    {"3x 10 differ", 3, 10, {kGrey, kBlue, kGrey, kRed, kGrey, kGrey, kGrey, kGrey, kGrey},
     {"w5", "w5", "w5", "w5", "w5", "w5", "w5", "w5", "w5"}},
    {"3x 15", 3, 15, {kRed, kBlue, kRed, kBlue, kGrey, kGrey, kGrey, kGrey, kGrey},
     {"(0,0,31)", "(4,4,27)", "(12,12,19)", "(12,12,19)", "w5", "w5", "w5", "w5", "w5"}},
    {"3x 73 alike", 3, 73, {kRed, kGrey, kGrey, kBlue, kGrey, kGrey, kGrey, kBlue, kGrey},
     {"(12,12,19)", "w5", "w5", "(4,4,27)", "w5", "w5", "(0,0,31)", "(12,12,19)", "w5"}},
    {"3x 73 differ", 3, 73, {kRed, kGrey, kGrey, kBlue, kGrey, kGrey, kGrey, kRed, kGrey},
     {"w5", "w5", "w5", "w5", "w5", "w5", "w5", "w5", "w5"}},
    {"3x edge right side", 3, 41, {kBlue, kYellow, kYellow, kBlue, kYellow, kYellow, kBlue, kYellow, kYellow},
     {"w5", "w5", "w5", "w5", "w5", "w5", "w5", "w5", "w5"}},
    {"3x edge left side", 3, 148, {kBlue, kBlue, kYellow, kBlue, kBlue, kYellow, kBlue, kBlue, kYellow},
     {"w5", "w5", "w5", "w5", "w5", "w5", "w5", "w5", "w5"}},
};
// clang-format on

// clang-format off
const std::vector<PatternCase> kHQ4XCases = {
    {"4x pattern 0", 4, 0, {a1, a2, a3, a4, kGrey, a6, a7, a8, a9},
     {"2:1:1 w5 w2 w4", "5:2:1 w5 w2 w4", "5:2:1 w5 w2 w6", "2:1:1 w5 w2 w6",
      "5:2:1 w5 w4 w2", "6:1:1 w5 w2 w4", "6:1:1 w5 w2 w6", "5:2:1 w5 w6 w2",
      "5:2:1 w5 w4 w8", "6:1:1 w5 w4 w8", "6:1:1 w5 w6 w8", "5:2:1 w5 w6 w8",
      "2:1:1 w5 w8 w4", "5:2:1 w5 w8 w4", "5:2:1 w5 w8 w6", "2:1:1 w5 w8 w6"}},
    {"4x pattern 2", 4, 2, {a1, kRed, a3, a4, kGrey, a6, a7, a8, a9},
     {"5:3 w5 w1", "3:1 w5 w1", "3:1 w5 w3", "5:3 w5 w3",
      "5:2:1 w5 w4 w1", "7:1 w5 w1", "7:1 w5 w3", "5:2:1 w5 w6 w3",
      "5:2:1 w5 w4 w8", "6:1:1 w5 w8 w4", "6:1:1 w5 w8 w6", "5:2:1 w5 w6 w8",
      "2:1:1 w5 w8 w4", "5:2:1 w5 w8 w4", "5:2:1 w5 w8 w6", "2:1:1 w5 w8 w6"}},
    {"4x 255 pairs alike", 4, 255, {kRed, kBlue, kRed, kBlue2, kGrey, kBlue3, kRed, kBlue4, kRed},
     {"2:1:1 w5 w2 w4", "w5", "w5", "2:1:1 w5 w2 w6",
      "w5", "w5", "w5", "w5",
      "w5", "w5", "w5", "w5",
      "2:1:1 w5 w4 w8", "w5", "w5", "2:1:1 w5 w6 w8"}},
    {"4x 255 pairs differ", 4, 255, {kRed, kBlue, kRed, kYellow, kGrey, kYellow, kRed, kBlue, kRed},
     {"w5", "w5", "w5", "w5", "w5", "w5", "w5", "w5",
      "w5", "w5", "w5", "w5", "w5", "w5", "w5", "w5"}},
    {"4x 10 differ", 4, 10, {a1, kBlue, a3, kRed, kGrey, a6, a7, a8, a9},
     {"5:3 w5 w1", "3:1 w5 w1", "-", "-",
      "3:1 w5 w1", "7:1 w5 w1", "-", "-",
      "-", "-", "-", "-", "-", "-", "-", "-"}},
    {"4x 10 alike", 4, 10, {a1, kBlue, a3, kBlue2, kGrey, a6, a7, a8, a9},
     {"1:1 w2 w4", "1:1 w2 w5", "-", "-",
      "1:1 w4 w5", "w5", "-", "-",
      "-", "-", "-", "-", "-", "-", "-", "-"}},
    {"4x 19 r0c3 alike", 4, 19, {kRed, kBlue, a3, a4, kGrey, kBlue3, a7, a8, a9},
     {"-", "-", "-", "1:1 w2 w6", "-", "-", "-", "-",
      "-", "-", "-", "-", "-", "-", "-", "-"}},
    {"4x 19 r0c3 differ", 4, 19, {kRed, kBlue, a3, a4, kGrey, kYellow, a7, a8, a9},
     {"-", "-", "-", "5:3 w5 w3", "-", "-", "-", "-",
      "-", "-", "-", "-", "-", "-", "-", "-"}},
    {"4x one colour", 4, 0, {kCyan, kCyan, kCyan, kCyan, kCyan, kCyan, kCyan, kCyan, kCyan},
     {"w5", "w5", "w5", "w5", "w5", "w5", "w5", "w5",
      "w5", "w5", "w5", "w5", "w5", "w5", "w5", "w5"}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(HQ2X, HQPatterns, ::testing::ValuesIn(kHQ2XCases));
// Each table is its own instantiation, so its prefix names the factor while PrintTo names the
// case.
INSTANTIATE_TEST_SUITE_P(HQ3X, HQPatterns, ::testing::ValuesIn(kHQ3XCases));
INSTANTIATE_TEST_SUITE_P(HQ4X, HQPatterns, ::testing::ValuesIn(kHQ4XCases));

} // namespace
