// Each scaler's time over Plain's at the same size, on full redraws of real game frames.
// The frames come from free cartridges of the outside test material (a few frames of each,
// well after power-on); each frame is drawn alternately as it is and with every pixel
// changed (x ^ 0x0421, which keeps equal pixels equal and leaves no console colour), so
// every call redraws everything.
//
// One run measures every entry of the list, round after round, in the same order each
// round: a sample is the time of drawing the whole frame set twice. Each round's ratio is
// the entry's sample over Plain's sample of the same size in that round; the table shows
// the median ratio over the rounds with its lowest and highest, and Plain's median time.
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
        const auto t0 = std::chrono::steady_clock::now();
        for (int pass = 0; pass < 2; ++pass)
            for (const auto &f : frames)
                draw(f);
        const auto t1 = std::chrono::steady_clock::now();
        return std::chrono::duration<double, std::micro>(t1 - t0).count();
    };

    std::vector<std::vector<double>> times(entries.size());
    for (int r = 0; r < rounds; ++r)
        for (size_t i = 0; i < entries.size(); ++i)
            times[i].push_back(sample(entries[i]));

    const double calls = 2.0 * (double)frames.size();
    std::printf("%zu real frames, each drawn as it is and changed everywhere; %d rounds\n",
                frames.size() / 2, rounds);
    std::printf("%-18s %4s %10s %8s %8s %8s\n", "filter", "size", "us/frame", "ratio", "low",
                "high");
    for (size_t i = 0; i < entries.size(); ++i) {
        const BlitterEntry *e = entries[i];
        size_t pi = 0;
        while (entries[pi] != plain[e->size])
            ++pi;
        std::vector<double> ratios;
        for (int r = 0; r < rounds; ++r)
            ratios.push_back(times[i][r] / times[pi][r]);
        const auto [lo, hi] = std::minmax_element(ratios.begin(), ratios.end());
        std::printf("%-18s %4d %10.1f %8.2f %8.2f %8.2f\n", e->name, e->size,
                    median(times[i]) / calls, median(ratios), *lo, *hi);
    }
    return 0;
}
