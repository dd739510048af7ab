/*
 * Implements the HQnX test helpers: channel text for failure messages, the reference blend and
 * difference test the pattern tests compare against, the scaler table indexed by factor minus two,
 * and the rig whose source, delta and output buffers are handed to a blitter.
 */
#include "tests/scalers/hq/hq_test_support.h"
#include <cstdlib>

std::string describe(Pixel555 p) {
    return "(" + std::to_string(red_of(p)) + ", " + std::to_string(green_of(p)) + ", " +
           std::to_string(blue_of(p)) + ")";
}

Pixel555 reference_blend(const std::vector<int> &weights, const std::vector<Pixel555> &ops) {
    int total = 0, r = 0, g = 0, b = 0;
    for (size_t i = 0; i < weights.size(); i++) {
        total += weights[i];
        r += weights[i] * red_of(ops[i]);
        g += weights[i] * green_of(ops[i]);
        b += weights[i] * blue_of(ops[i]);
    }
    // Channels are non-negative, so integer division floors; e.g. 3:1 of 16 and 31 gives 79 / 4 =
    // 19.
    return rgb(r / total, g / total, b / total);
}

bool reference_differ(Pixel555 a, Pixel555 b) {
    int dr = red_of(a) - red_of(b), dg = green_of(a) - green_of(b), db = blue_of(a) - blue_of(b);
    return std::abs(dr + dg + db) > 24 || std::abs(dr - db) > 3 || std::abs(2 * dg - dr - db) > 6;
}

int reference_pattern(const Pixel555 *w) {
    // Indices 0 to 8 without the centre 4, so neighbour i sets bit i.
    static const int order[8] = {0, 1, 2, 3, 5, 6, 7, 8};
    int p = 0;
    for (int i = 0; i < 8; i++)
        if (reference_differ(w[4], w[order[i]])) p |= 1 << i;
    return p;
}

const HQScaler kHQScalers[3] = {
    {"HQ2X", 2, blit_hq_2x},
    {"HQ3X", 3, blit_hq_3x},
    {"HQ4X", 4, blit_hq_4x},
};

HQRig::HQRig(int w, int h, int size, int padding)
    : width(w), height(h), n(size), pad(padding), src(size_t(w) * h + 1, 0),
      delta(size_t(w) * h + 1, 0), out(size_t(w * size + padding) * h * size, 0) {
    // Only the pad columns past out_width() get poison; the drawn area starts at 0.
    if (pad)
        for (int y = 0; y < h * n; y++)
            for (int x = out_width(); x < out_pitch(); x++)
                out[size_t(y) * out_pitch() + x] = kPoison;
}

void HQRig::run(BlitterFunc f) {
    f(src.data(), uint32_t(width * 2), delta.data(), out.data(), uint32_t(out_pitch() * 2), width,
      height);
}

void HQRig::run_full(BlitterFunc f) {
    for (Pixel555 &d : delta)
        d = kPoison;
    run(f);
}
