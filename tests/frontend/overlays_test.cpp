// The overlays the scaling thread draws: the frame-rate digits (values, clamping, a change in
// their number) and the placard (timing and fade with an injected clock, clipping, the
// preference), and fSetFrameRate.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qb_framerate.h"
#include "qb_main.h"
#include "qb_main_loop.h"
#include "qb_placard.h"
#include "qb_prefs.h"
#include "qb_render.h"
#include "video_fakes.h"

namespace {

constexpr Pixel555 LIT = 0x37E1, BACK = 0x2222;

// The digits' glyph rows 1-7, '#' lit.
const char *const GLYPHS[10][7] = {
    {"..##..", ".#..#.", ".#..#.", ".#..#.", ".#..#.", ".#..#.", "..##.."},
    {"...#..", "..##..", "...#..", "...#..", "...#..", "...#..", "...#.."},
    {"..##..", ".#..#.", "....#.", "...#..", "..#...", ".#....", ".####."},
    {"..##..", ".#..#.", "....#.", "...#..", "....#.", ".#..#.", "..##.."},
    {"....#.", "...##.", "..#.#.", ".#..#.", ".####.", "....#.", "....#."},
    {".####.", ".#....", ".###..", "....#.", "....#.", ".#..#.", "..##.."},
    {"..##..", ".#....", ".###..", ".#..#.", ".#..#.", ".#..#.", "..##.."},
    {".####.", "....#.", "...#..", "...#..", "..#...", "..#...", "..#..."},
    {"..##..", ".#..#.", ".#..#.", "..##..", ".#..#.", ".#..#.", "..##.."},
    {"..##..", ".#..#.", ".#..#.", ".#..#.", "..###.", "....#.", "..##.."},
};

// A front image with a frame of its own around it, to catch writes outside.
struct Front {
    int32_t w, h;
    std::vector<Pixel555> pixels; // (h + 2) rows of (w + 2), the image at (1, 1)
    Front(int32_t w_, int32_t h_) : w(w_), h(h_), pixels(size_t(w_ + 2) * (h_ + 2), BACK) {}
    Pixel555 *image() { return &pixels[size_t(w + 2) + 1]; }
    Pixel555 at(int32_t x, int32_t y) { return pixels[size_t(y + 1) * (w + 2) + x + 1]; }
    bool borderIntact() {
        for (int32_t x = -1; x <= w; x++)
            if (at(x, -1) != BACK || at(x, h) != BACK) return false;
        for (int32_t y = 0; y < h; y++)
            if (at(-1, y) != BACK || at(w, y) != BACK) return false;
        return true;
    }
};

// A front image of pitch w with a guard row above and below. A write past the right edge
// would wrap into the next row's first columns, which a placard (from column 10) never covers.
struct Image {
    int32_t w, h;
    std::vector<Pixel555> pixels;
    Image(int32_t w_, int32_t h_, Pixel555 fill)
        : w(w_), h(h_), pixels(size_t(w_) * (h_ + 2), BACK) {
        for (size_t i = size_t(w); i < size_t(w) * (h + 1); i++)
            pixels[i] = fill;
    }
    Pixel555 *image() { return &pixels[size_t(w)]; }
    Pixel555 at(int32_t x, int32_t y) { return pixels[size_t(y + 1) * w + x]; }
    bool outsideIntact(Pixel555 fill) {
        for (int32_t x = 0; x < w; x++)
            if (at(x, -1) != BACK || at(x, h) != BACK) return false;
        for (int32_t y = 0; y < h; y++)
            for (int32_t x = 0; x < w && x < 10; x++)
                if (at(x, y) != fill) return false;
        return true;
    }
};

// The expected 9 rows of the digits of text, '#' lit, '.' black.
std::vector<std::string> expected_rows(const std::string &digits) {
    std::vector<std::string> rows(9, std::string(6 * digits.size(), '.'));
    for (size_t d = 0; d < digits.size(); d++)
        for (int r = 0; r < 7; r++)
            rows[r + 1].replace(6 * d, 6, GLYPHS[digits[d] - '0'][r]);
    return rows;
}

// The last n columns of rows 0-8 as text.
std::vector<std::string> drawn_rows(Front &f, int32_t n) {
    std::vector<std::string> rows;
    for (int32_t y = 0; y < 9; y++) {
        std::string row;
        for (int32_t x = f.w - n; x < f.w; x++) {
            const Pixel555 p = f.at(x, y);
            row += p == LIT ? '#' : p == 0 ? '.' : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

class Overlays : public ::testing::Test {
  protected:
    void SetUp() override { fakes_reset(); }
    void TearDown() override {
        // End any placard, so later tests start without one.
        gFakes.ints[QB_PREF_DISPLAY_PLACARDS] = 0;
        Image f(16, 16, 0);
        fPlacardDraw(f.image(), f.w, f.h);
    }
};

TEST_F(Overlays, FrameRateDigits) {
    struct {
        int32_t value;
        const char *shown;
    } cases[] = {{60, "60"},     {7, "7"}, {1000, "1000"},
                 {9999, "9999"}, {0, "0"}, {12345, "9999"}, // clamped: four digits at most
                 {-5, "0"}};
    for (auto &c : cases) {
        fFrameRateUpdate(c.value);
        Front f(64, 12);
        fFrameRateDraw(f.image(), 2 * (f.w + 2), f.w);
        const std::string s = c.shown;
        EXPECT_EQ(drawn_rows(f, int32_t(6 * s.size())), expected_rows(s)) << c.value;
        // Nothing left of the digits, nor outside the image.
        EXPECT_EQ(f.at(f.w - int32_t(6 * s.size()) - 1, 4), BACK) << c.value;
        EXPECT_TRUE(f.borderIntact()) << c.value;
    }
}

TEST_F(Overlays, FewerDigitsClearTheOldOnes) {
    gBackVideoWidth = 256;
    gBackVideoHeight = 192;
    fRenderAllocBuffers();
    fRenderSelectBlitter();
    Pixel555 *front = gFrontVideoBuffer[0];
    const int32_t w = int32_t(gFrontVideoWidth);
    fFrameRateUpdate(1000);
    fFrameRateDraw(front, 2 * w, w);
    gForceClear[0] = 0;
    fFrameRateUpdate(60);
    fFrameRateDraw(front, 2 * w, w);
    // The two columns of digits that 60 no longer covers are black, and the set is redrawn
    // in full at its next scale.
    for (int32_t y = 0; y < 9; y++)
        for (int32_t x = w - 24; x < w - 12; x++)
            ASSERT_EQ(front[y * w + x], 0) << x << "," << y;
    EXPECT_EQ(gForceClear[0].load(), 1);
    fRenderFreeBuffers();
}

TEST_F(Overlays, PlacardShowsFadesAndEnds) {
    gFakes.placardW = 20;
    gFakes.placardH = 10;
    gFakes.placardColour = 0x7C1F; // red 31, green 0, blue 31
    const double t0 = gFakes.now;
    fDisplayPlacard("Quick Freeze");
    ASSERT_TRUE(fPlacardActive());
    struct {
        double at;       // seconds after the placard began
        bool active;     // still showing after the draw
        Pixel555 inside; // a pixel of the placard area, over a front of 0x03E0 (green 31)
    } cases[] = {
        {0.5, true, 0x7C1F},  {1.99, true, 0x7C1F},
        {2.25, true, 0x3DEF}, // half of each: 31 and 0 give 15 either way
        {2.5, true, 0x03E0},  // faded out: the front pixel, still drawn over
        {2.6, false, 0x03E0}, // ended: the front is left alone
    };
    for (auto &c : cases) {
        gFakes.now = t0 + c.at;
        Image f(256, 192, 0x03E0);
        fPlacardDraw(f.image(), f.w, f.h);
        EXPECT_EQ(f.at(10 + 5, 192 - 30 + 5), c.inside) << c.at;
        EXPECT_EQ(f.at(10, 192 - 30 + 5), c.inside) << c.at; // the placard's left column
        EXPECT_EQ(f.at(9, 192 - 30 + 5), 0x03E0) << c.at;    // left of the placard
        EXPECT_EQ(bool(fPlacardActive()), c.active) << c.at;
    }
}

TEST_F(Overlays, SameTextRestartsTheTimeWithoutANewBitmap) {
    const double t0 = gFakes.now;
    fDisplayPlacard("Emulator Reset");
    const int renders = gFakes.renders;
    gFakes.now = t0 + 1.0;
    fDisplayPlacard("Emulator Reset");
    EXPECT_EQ(gFakes.renders, renders);
    gFakes.now = t0 + 3.4; // 2.4 s after the second call
    Image f(256, 192, 0);
    fPlacardDraw(f.image(), f.w, f.h);
    EXPECT_TRUE(fPlacardActive());
    gFakes.now = t0 + 3.6;
    fPlacardDraw(f.image(), f.w, f.h);
    EXPECT_FALSE(fPlacardActive());
}

TEST_F(Overlays, PlacardPreferenceOff) {
    gFakes.ints[QB_PREF_DISPLAY_PLACARDS] = 0;
    const int renders = gFakes.renders;
    fDisplayPlacard("Quick Defrost");
    EXPECT_EQ(gFakes.renders, renders);
    EXPECT_FALSE(fPlacardActive());
    // A placard already showing ends at the next draw once the preference is off.
    gFakes.ints[QB_PREF_DISPLAY_PLACARDS] = 1;
    fDisplayPlacard("Quick Defrost");
    ASSERT_TRUE(fPlacardActive());
    gFakes.ints[QB_PREF_DISPLAY_PLACARDS] = 0;
    Image f(64, 64, 0x0421);
    fPlacardDraw(f.image(), f.w, f.h);
    EXPECT_FALSE(fPlacardActive());
    EXPECT_EQ(f.at(12, 40), 0x0421);
}

TEST_F(Overlays, PlacardIsClippedToTheFrontImage) {
    struct {
        int32_t pw, ph, fw, fh;
    } cases[] = {
        {40, 20, 30, 10}, // wider and taller than the image
        {20, 50, 64, 64}, // taller than 30 rows: its lower rows fall below the image
        {20, 10, 8, 8},   // an image narrower than the left margin
    };
    const char *texts[] = {"Clip A", "Clip B", "Clip C"};
    for (int i = 0; i < 3; i++) {
        gFakes.placardW = cases[i].pw;
        gFakes.placardH = cases[i].ph;
        fDisplayPlacard(texts[i]);
        Image f(cases[i].fw, cases[i].fh, 0x0421);
        fPlacardDraw(f.image(), f.w, f.h);
        EXPECT_TRUE(f.outsideIntact(0x0421)) << texts[i];
    }
}

TEST_F(Overlays, SetFrameRate) {
    gFakes.windowExists = true;
    fSetFrameRateBuiltIn(0); // refused: the tick interval would divide by zero
    EXPECT_EQ(gFakes.asserts.size(), 1u);
    EXPECT_EQ(gConfigParameters->framerate, 60u);
    EXPECT_TRUE(gFakes.timerStarts.empty());
    fSetFrameRateBuiltIn(60); // unchanged: nothing
    EXPECT_EQ(gFakes.timerStops, 0);
    fSetFrameRateBuiltIn(50);
    EXPECT_EQ(gConfigParameters->framerate, 50u);
    ASSERT_EQ(gFakes.timerStarts.size(), 1u);
    EXPECT_DOUBLE_EQ(gFakes.timerStarts[0], 1.0 / 50);
    EXPECT_EQ(gFakes.soundStarts, 1);
    gFakes.windowExists = false; // without a window only the rate changes
    fSetFrameRateBuiltIn(30);
    EXPECT_EQ(gFakes.timerStarts.size(), 1u);
    EXPECT_EQ(gConfigParameters->framerate, 30u);
}

} // namespace
