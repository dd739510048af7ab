// Each scaler's time over Plain's at the same size, on full redraws of real game frames.
// The frames come from free cartridges of the outside test material (a few frames of each,
// well after power-on); each frame is drawn alternately as it is and with every pixel
// changed (x ^ 0x0421, which keeps equal pixels equal and leaves no console colour), so
// every call redraws everything.
//
// One run measures every entry of the list, round after round, in the same order each
// round, each entry right after Plain of its size: a sample is the shortest of three draws
// of the whole frame set. Each round's ratio is the entry's sample over the Plain sample
// just before it; the table shows the median ratio over the rounds with its lowest and
// highest, and the entry's median time per frame.
//   scalers_ratio [rounds]      (default 15)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "scalers/blitter.h"
#include "tests/scalers/game_frames.h"

namespace {

constexpr int W = GAME_WIDTH, H = GAME_HEIGHT;

struct Buffers {
    std::vector<Pixel555> back; // 16 guard rows, the frame, 112 guard rows
    std::vector<uint8_t> delta; // 16 bytes per back-buffer pixel
    std::vector<Pixel555> front;
    Buffers()
        : back((size_t)(H + 128) * W, 0), delta((size_t)16 * W * (H + 128), 0),
          front((size_t)25 * W * H, 0) {}
    Pixel555 *frame() { return back.data() + 16 * W; }
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

int main(int argc, char **argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    const BlitterEntry *list = blitter_init();
    if (!list) return 1;
    std::vector<std::vector<Pixel555>> frames;
    for (GameFrames &g : game_frames(600, 2, 90))
        for (auto &f : g.frames) {
            frames.push_back(f);
            for (Pixel555 &p : f)
                p ^= 0x0421;
            frames.push_back(f);
        }
    if (frames.empty()) {
        std::fprintf(stderr, "no cartridges found under %s\n", OMBREL_TESTDATA_DIR);
        return 1;
    }
    std::vector<const BlitterEntry *> entries;
    for (const BlitterEntry *e = list; e->size; ++e)
        entries.push_back(e);
    const BlitterEntry *plain[6] = {};
    for (const BlitterEntry *e : entries)
        if (std::strcmp(e->name, "Plain") == 0) plain[e->size] = e;

    Buffers buf;
    auto sample = [&](const BlitterEntry *e) {
        std::memset(buf.delta.data(), 0, buf.delta.size());
        const uint32_t dstPitch = 2 * W * e->size;
        auto draw = [&](const std::vector<Pixel555> &f) {
            std::memcpy(buf.frame(), f.data(), f.size() * 2);
            e->func(buf.frame(), 2 * W, buf.delta.data(), buf.front.data(), dstPitch, W, H);
        };
        draw(frames.back()); // warm: the first timed frame differs from it everywhere
        double best = 1e300;
        for (int pass = 0; pass < 3; ++pass) {
            const auto t0 = std::chrono::steady_clock::now();
            for (const auto &f : frames)
                draw(f);
            const auto t1 = std::chrono::steady_clock::now();
            best = std::min(best, std::chrono::duration<double, std::micro>(t1 - t0).count());
        }
        return best;
    };

    std::vector<std::vector<double>> times(entries.size()), ratios(entries.size());
    for (int r = 0; r < rounds; ++r)
        for (size_t i = 0; i < entries.size(); ++i) {
            const double base = sample(plain[entries[i]->size]);
            times[i].push_back(sample(entries[i]));
            ratios[i].push_back(times[i].back() / base);
        }

    const double calls = (double)frames.size();
    std::printf("%zu real frames, each drawn as it is and changed everywhere; %d rounds\n",
                frames.size() / 2, rounds);
    std::printf("%-18s %4s %10s %8s %8s %8s\n", "filter", "size", "us/frame", "ratio", "low",
                "high");
    for (size_t i = 0; i < entries.size(); ++i) {
        const BlitterEntry *e = entries[i];
        const auto [lo, hi] = std::minmax_element(ratios[i].begin(), ratios[i].end());
        std::printf("%-18s %4d %10.1f %8.2f %8.2f %8.2f\n", e->name, e->size,
                    median(times[i]) / calls, median(ratios[i]), *lo, *hi);
    }
    return 0;
}
