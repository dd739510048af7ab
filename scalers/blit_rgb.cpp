// RGB Mode at sizes 2 to 5: every output pixel is its covering pixel tinted by a kind
// taken from a fixed pattern of eight-pixel runs. Walks of blit_units.h; runs on the
// scaling thread.
#include "scalers/blit_units.h"

namespace {

// D dimmed, R red, B blue, G green, X full, g dimmed green (the G weights over D).
enum Kind : uint8_t { D, R, B, G, X, g };

// Per-channel weights k: a channel c becomes floor(c * k / 128).
constexpr uint8_t KIND_WEIGHTS[5][3] = {
    /* D */ {89, 89, 89},
    /* R */ {128, 74, 111},
    /* B */ {74, 111, 128},
    /* G */ {111, 128, 74},
    /* X */ {128, 128, 128},
};

constexpr Pixel555 weigh(Pixel555 c, const uint8_t k[3]) {
    const unsigned r = ((c >> 10) & 31) * k[0] >> 7;
    const unsigned gr = ((c >> 5) & 31) * k[1] >> 7;
    const unsigned b = (c & 31) * k[2] >> 7;
    return (Pixel555)(r << 10 | gr << 5 | b);
}

constexpr Pixel555 tint(Pixel555 c, Kind kind) {
    return kind == g ? weigh(weigh(c, KIND_WEIGHTS[D]), KIND_WEIGHTS[G])
                     : weigh(c, KIND_WEIGHTS[kind]);
}

// Sizes 2 and 4: by output row Y mod 4 and column X mod 8, on the output grid.
constexpr Kind PATTERN_EVEN[4][8] = {
    /* row 0 */ {D, D, D, D, D, R, B, G},
    /* row 1 */ {D, R, B, G, D, R, B, G},
    /* row 2 */ {D, R, B, G, D, D, D, D},
    /* row 3 */ {D, R, B, G, D, R, B, G},
};
// Sizes 3 and 5: by the row inside each source row's block and column X mod 8.
constexpr Kind PATTERN_ODD[5][8] = {
    /* row 0 */ {D, D, D, D, X, R, B, g},
    /* row 1 */ {X, R, B, g, X, R, B, g},
    /* row 2 */ {X, R, B, g, D, D, D, D},
    /* row 3 */ {X, R, B, g, X, R, B, g},
    /* row 4 */ {X, R, B, g, X, R, B, g},
};

// The kinds are per channel, so the kinds of a pixel are the sum of those of its three
// channels. For each channel and value: the four kinds of one run as the lanes of a word,
// D R B G (sizes 2 and 4) and D R B g (sizes 3 and 5, whose run starts with X, the pixel
// itself). A run of four output pixels whose kinds follow that order then takes lane j from
// the word of lane j's covering pixel.
constexpr int CHANNEL_SHIFT[3] = {10, 5, 0};
struct KindWords {
    uint64_t w[3][32];
};
constexpr KindWords kind_words(const Kind (&run)[4]) {
    KindWords t{};
    for (int ch = 0; ch < 3; ++ch)
        for (int v = 0; v < 32; ++v)
            for (int j = 0; j < 4; ++j)
                t.w[ch][v] |= (uint64_t)tint((Pixel555)(v << CHANNEL_SHIFT[ch]), run[j]) << (16 * j);
    return t;
}
constexpr Kind RUN_EVEN[4] = {D, R, B, G};
constexpr Kind RUN_ODD[4] = {D, R, B, g};
constexpr KindWords KINDS_EVEN = kind_words(RUN_EVEN);
constexpr KindWords KINDS_ODD = kind_words(RUN_ODD);

constexpr uint64_t LANE0 = 0xffffull, LANE1 = LANE0 << 16, LANE2 = LANE0 << 32,
                   LANE3 = LANE0 << 48;

// The patterns are made of those two kinds of run only.
constexpr bool runs_hold(const Kind (*pattern)[8], int rows, bool odd) {
    for (int row = 0; row < rows; ++row)
        for (int x = 0; x < 8; x += 4) {
            const bool dimmed = (row % (odd ? 5 : 4) == 0 && x == 0) || (row == 2 && x == 4);
            for (int j = 0; j < 4; ++j) {
                const Kind want = dimmed ? D : (odd && j == 0) ? X : (odd ? RUN_ODD : RUN_EVEN)[j];
                if (pattern[row][x + j] != want) return false;
            }
        }
    return true;
}
static_assert(runs_hold(PATTERN_EVEN, 4, false) && runs_hold(PATTERN_ODD, 5, true));

template <int Size> struct RgbRule {
    static constexpr const KindWords &K = (Size & 1) ? KINDS_ODD : KINDS_EVEN;
    // A pixel's two runs as whole words, all dimmed and coloured; a run of four output
    // pixels takes lane j from the run word of lane j's covering pixel.
    struct Prep {
        uint64_t dimmed, coloured;
    };
    static Prep prep(Pixel555 c) {
        const uint64_t kinds = K.w[0][(c >> 10) & 31] | K.w[1][(c >> 5) & 31] | K.w[2][c & 31];
        return {(kinds & LANE0) * 0x0001000100010001ull,
                (Size & 1) ? (kinds & ~LANE0) | c : kinds};
    }
    // Runs from an output column that is a multiple of 4: all dimmed (pattern rows 0 and 2,
    // one half each), or coloured.
    static uint64_t word(const Prep &a, const Prep &b, const Prep &c, const Prep &d, int X, int Y,
                         int r) {
        const int row = (Size & 1) ? r : (Y & 3);
        const bool dimmed = (row == 0 && !(X & 4)) || (row == 2 && (X & 4));
        auto run = [dimmed](const Prep &p) { return dimmed ? p.dimmed : p.coloured; };
        return (run(a) & LANE0) | (run(b) & LANE1) | (run(c) & LANE2) | (run(d) & LANE3);
    }
    static bool row(int) { return true; }
};

} // namespace

// Size 2 takes its source rows in pairs. Sizes 3 and 5 walk groups of four, so a width
// that is a multiple of 4 but not of 8 still gets its last group drawn.
void blit_rgb_mode_2x(BLITTER_ARGS) {
    units_2x<RgbRule<2>, true>(src, srcPitch, delta, dst, dstPitch, width, height);
}
void blit_rgb_mode_3x(BLITTER_ARGS) {
    units_groups<3, RgbRule<3>, false, false>(src, srcPitch, delta, dst, dstPitch, width, height);
}
void blit_rgb_mode_4x(BLITTER_ARGS) {
    units_4x<RgbRule<4>, false>(src, srcPitch, delta, dst, dstPitch, width, height);
}
void blit_rgb_mode_5x(BLITTER_ARGS) {
    units_groups<5, RgbRule<5>, false, false>(src, srcPitch, delta, dst, dstPitch, width, height);
}
