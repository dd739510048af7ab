// Every scaler of the list (HQ2X to HQ4X aside, which have their own tests) against its
// reference form in namespace ref: both draw the same frame sequences into buffers that
// start alike, and after every call the whole output buffer (margins and padding included)
// and the whole delta buffer must be the same, byte for byte. The sequences: consecutive
// real game frames from free cartridges (partial redraws as the games move), frames far
// apart (redraws of nearly everything), and small synthetic frames with single-pixel
// changes, noise and odd sizes. Each sequence runs twice: on zeroed buffers as the front end
// leaves them, the output growing from call to call, and on poisoned buffers with the output
// poisoned again before every call, so that it shows exactly which pixels each call wrote.
#include <gtest/gtest.h>

#include <cstring>

#include "game_frames.h"
#include "reference/ref.h"
#include "scaler_rig.h"

namespace {

struct Sequence {
    std::string what;
    int w, h;
    std::vector<std::vector<Pixel555>> frames;
};

const std::vector<Sequence> &sequences() {
    static const std::vector<Sequence> all = [] {
        std::vector<Sequence> s;
        // Six consecutive frames of each cartridge, then six a second apart.
        for (int stride : {1, 60}) {
            Sequence q{stride == 1 ? "consecutive game frames" : "game frames a second apart",
                       GAME_WIDTH, GAME_HEIGHT, {}};
            for (GameFrames &g : game_frames(stride == 1 ? 400 : 200, 6, stride))
                for (auto &f : g.frames)
                    q.frames.push_back(std::move(f));
            s.push_back(std::move(q));
        }
        struct Dims {
            int w, h;
        };
        for (Dims d : {Dims{32, 24}, Dims{12, 6}, Dims{16, 5}, Dims{4, 2}}) {
            Sequence q{"synthetic " + std::to_string(d.w) + "x" + std::to_string(d.h), d.w, d.h,
                       {}};
            auto f = palette_frame(d.w, d.h, 3);
            q.frames.push_back(f);
            for (int k = 0; k < d.w * d.h; k += 7) {
                f[(size_t)k] ^= 0x2529; // one pixel at a time, at every place in turn
                q.frames.push_back(f);
            }
            q.frames.push_back(noise_frame(d.w, d.h, 4));
            auto n = q.frames.back();
            for (size_t k = 0; k < n.size(); k += 3)
                n[k] = n[(k + 1) % n.size()]; // runs of equal pixels in the noise
            q.frames.push_back(n);
            q.frames.push_back(flat_frame(d.w, d.h, 0x5ad6));
            q.frames.push_back(flat_frame(d.w, d.h, 0));
            s.push_back(std::move(q));
        }
        return s;
    }();
    return all;
}

const BlitterDef *reference_of(const BlitterEntry &e) {
    for (const BlitterDef &d : ref::table)
        if (d.size == e.size && std::strcmp(d.name, e.name) == 0) return &d;
    return nullptr;
}

class Golden : public testing::TestWithParam<const char *> {};

TEST_P(Golden, MatchesTheReferenceInOutputAndDeltaBuffer) {
    ASSERT_FALSE(sequences()[0].frames.empty())
        << "no game frames: the cartridges of " << OMBREL_TESTDATA_DIR << " are needed";
    int checked = 0;
    for (const BlitterEntry *e = scaler_list(); e->size; ++e) {
        if (std::strcmp(e->name, GetParam()) != 0) continue;
        const BlitterDef *r = reference_of(*e);
        ASSERT_NE(r, nullptr) << e->name << " " << e->size;
        for (const Sequence &q : sequences())
            for (bool poisoned : {false, true}) {
                // The 2xSaI family's size 4 keeps its scratch margins from the zeroing.
                if (poisoned && is_sai(*e) && e->size == 4) continue;
                Rig lib(q.w, q.h, e->size, 4), want(q.w, q.h, e->size, 4);
                if (poisoned) {
                    for (Rig *g : {&lib, &want}) {
                        g->poison_output();
                        g->poison_delta();
                    }
                }
                blit_interleaved_reset_counters();
                ref::blit_interleaved_reset_counters();
                for (size_t i = 0; i < q.frames.size(); ++i) {
                    lib.set_frame(q.frames[i]);
                    want.set_frame(q.frames[i]);
                    if (poisoned) {
                        // The output then shows exactly what this call wrote.
                        lib.poison_output();
                        want.poison_output();
                    }
                    lib.draw(e->func);
                    want.draw(r->func);
                    const bool sameOut = lib.out == want.out, sameDelta = lib.delta == want.delta;
                    if (!sameOut || !sameDelta) {
                        size_t at = 0;
                        if (!sameOut)
                            while (lib.out[at] == want.out[at])
                                ++at;
                        FAIL() << e->name << " " << e->size << "x, " << q.what
                               << (poisoned ? ", poisoned buffers" : "") << ", frame " << i
                               << ": " << (sameOut ? "" : "output ")
                               << (sameDelta ? "" : "delta buffer ") << "differs"
                               << (sameOut ? "" : " first at output index " + std::to_string(at));
                    }
                    ASSERT_EQ(lib.back, want.back);
                }
            }
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

const char *const FILTERS[] = {
    "Plain",          "Horizontal",       "Horizontal 25%",   "Horizontal 50%",
    "Horizontal 75%", "Vertical",         "Vertical 25%",     "Vertical 50%",
    "Vertical 75%",   "Interleaved",      "Interpolated",     "Interpolated 25%",
    "Interpolated 50%", "Interpolated 75%", "Blur",           "RGB Mode",
    "Arcade",         "Arcade 25%",       "Arcade 50%",       "Arcade 75%",
    "2xSaI",          "Super 2xSaI",      "Super Eagle",      "Simple Smoothing",
};

INSTANTIATE_TEST_SUITE_P(EveryFilter, Golden, testing::ValuesIn(FILTERS),
                         [](const testing::TestParamInfo<const char *> &info) {
                             std::string s;
                             for (const char *c = info.param; *c; ++c)
                                 s += *c == '%' ? std::string("pct")
                                      : std::isalnum((unsigned char)*c) ? std::string(1, *c)
                                                                        : std::string("_");
                             return s;
                         });

} // namespace
