// What every scaler of the list keeps: black stays black, nothing is written outside the
// output rectangle or into the source, drawing through the delta buffer equals drawing each
// frame in full, and an unchanged frame writes only what the scaler always writes.
#include <gtest/gtest.h>

#include "scaler_rig.h"

namespace {

class EveryScaler : public testing::TestWithParam<int> {
  protected:
    const BlitterEntry &e = scaler_list()[GetParam()];
    void SetUp() override { blit_interleaved_reset_counters(); }
    bool interleaved() const { return std::strcmp(e.name, "Interleaved") == 0; }
};

uint8_t &counter_of(int size) {
    uint8_t *c[6] = {nullptr,
                     &gInterleaveCounter1x,
                     &gInterleaveCounter2x,
                     &gInterleaveCounter3x,
                     &gInterleaveCounter4x,
                     &gInterleaveCounter5x};
    return *c[size];
}

// The frames drawn in sequence through one delta buffer: tiles, then single pixels changed
// at a row's start and end, the frame's end and inside, a moved sprite, an unchanged frame,
// a return to the first frame, noise, noise with one pixel changed back, black.
std::vector<std::vector<Pixel555>> script(int w, int h) {
    std::vector<std::vector<Pixel555>> frames;
    frames.push_back(palette_frame(w, h, 1));
    auto f = frames.back();
    for (auto [x, y] : {std::pair{0, 5}, {w - 1, 7}, {w - 1, h - 1}, {10, 10}, {0, 0}, {3, 1}})
        f[(size_t)std::min(y, h - 1) * w + std::min(x, w - 1)] ^= 0x5294;
    frames.push_back(f);
    for (int y = std::min(8, h / 2); y < std::min(16, h); ++y)
        for (int x = 4; x < std::min(12, w); ++x)
            f[(size_t)y * w + x] = 0x739c;
    frames.push_back(f);
    frames.push_back(f);
    frames.push_back(frames[0]);
    frames.push_back(noise_frame(w, h, 2));
    f = frames.back();
    f[(size_t)(h / 2) * w + w / 2 + 1] = 0;
    f[(size_t)(h - 1) * w] = 0x7fff;
    frames.push_back(f);
    frames.push_back(flat_frame(w, h, 0));
    return frames;
}

TEST_P(EveryScaler, TurnsBlackIntoBlack) {
    for (bool poisonedDelta : {false, true}) {
        // The 2xSaI family's scratch margins must be black; a poisoned delta buffer elsewhere
        // makes every scaler that keeps a copy draw everything.
        if (poisonedDelta && is_sai(e) && e.size == 4) continue;
        Rig rig(32, 24, e.size);
        rig.poison_output();
        if (poisonedDelta) rig.poison_delta();
        rig.draw(e.func);
        int black = 0;
        for (Pixel555 p : rig.picture()) {
            ASSERT_TRUE(p == 0 || p == POISON) << std::hex << p;
            black += p == 0;
        }
        if (poisonedDelta || e.size == 1) {
            EXPECT_GT(black, 0) << "nothing was drawn";
        }
    }
}

TEST_P(EveryScaler, WritesOnlyItsOutputAndLeavesTheSourceAlone) {
    struct Dims {
        int w, h, pad;
    };
    // 12 x 5 lies outside the contract (odd height) and must still stay inside the output.
    for (Dims d : {Dims{32, 24, 0}, Dims{32, 24, 8}, Dims{12, 6, 4}, Dims{12, 5, 4}}) {
        Rig rig(d.w, d.h, e.size, d.pad);
        const auto frames = script(d.w, d.h);
        for (size_t i = 0; i < frames.size(); ++i) {
            rig.set_frame(frames[i]);
            const std::vector<Pixel555> before = rig.back;
            rig.draw(e.func);
            ASSERT_TRUE(rig.margins_intact()) << d.w << "x" << d.h << " frame " << i;
            ASSERT_EQ(rig.back, before) << "source or guard rows written, frame " << i;
        }
    }
}

TEST_P(EveryScaler, DrawsThroughTheDeltaBufferAsItWouldInFull) {
    const int w = 32, h = 24;
    Rig rig(w, h, e.size);
    const auto frames = script(w, h);
    // Interleaved draws one phase per call: each frame twice, so both phases see every frame.
    const int calls = interleaved() ? 2 : 1;
    for (size_t i = 0; i < frames.size(); ++i)
        for (int c = 0; c < calls; ++c) {
            const uint8_t counter = counter_of(e.size);
            rig.set_frame(frames[i]);
            rig.draw(e.func);
            Rig full(w, h, e.size);
            full.set_frame(frames[i]);
            counter_of(e.size) = counter;
            full.draw(e.func);
            const int phaseRows = (counter + 1) % 4 >= 2 ? 1 : 0; // phase B: the odd rows
            for (int Y = 0; Y < rig.outH(); ++Y) {
                if (interleaved() && (Y & 1) != phaseRows) continue;
                for (int X = 0; X < rig.outW(); ++X)
                    ASSERT_EQ(rig.px(X, Y), full.px(X, Y))
                        << "frame " << i << " call " << c << " at " << X << "," << Y;
            }
        }
}

TEST_P(EveryScaler, RedrawsOfAnUnchangedFrameAreOnlyTheAlwaysDrawnOnes) {
    const int w = 32, h = 24;
    const auto frame = palette_frame(w, h, 7);
    Rig rig(w, h, e.size);
    rig.set_frame(frame);
    for (int i = 0; i < 4; ++i)
        rig.draw(e.func); // both Interleaved phases draw the frame
    const std::vector<Pixel555> full = rig.picture();
    // What a draw over a poisoned output writes at all.
    Rig fresh(w, h, e.size);
    fresh.set_frame(frame);
    fresh.poison_output();
    counter_of(e.size) = 0;
    fresh.draw(e.func);
    const std::vector<Pixel555> written = fresh.picture();

    for (int call = 0; call < 2; ++call) {
        counter_of(e.size) = (uint8_t)(call * 2); // one phase-A and one phase-B call
        rig.poison_output();
        rig.draw(e.func);
        const std::vector<Pixel555> again = rig.picture();
        for (int Y = 0; Y < rig.outH(); ++Y)
            for (int X = 0; X < rig.outW(); ++X) {
                const size_t i = (size_t)Y * rig.outW() + X;
                Pixel555 expected = POISON;
                if (e.size == 1 || is_sai(e)) {
                    // No delta buffer: everything is drawn again.
                    if (interleaved() && call == 1)
                        expected = Y > 0 ? written[i - rig.outW()] : POISON;
                    else
                        expected = written[i];
                } else if (is_first_three(e) && X / e.size < 3) {
                    expected = full[i];
                }
                ASSERT_EQ(again[i], expected) << "call " << call << " at " << X << "," << Y;
            }
    }
}

INSTANTIATE_TEST_SUITE_P(List, EveryScaler, testing::Range(0, NUM_BLITTERS),
                         [](const testing::TestParamInfo<int> &info) {
                             return entry_label(scaler_list()[info.param]);
                         });

} // namespace
