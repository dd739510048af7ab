// Frames per second of HQ2X, HQ3X and HQ4X on a 256 x 192 frame like the console's: 8 x 8
// tiles in two colours per row of pixels and 16 x 16 sprites, all from its 16-colour palette,
// in the front end's buffers. "Full" redraws every pixel (a delta buffer that matches nothing,
// refilled before each call and counted in the time); "Unchanged" draws the same frame again.
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstring>
#include <random>
#include <vector>
#include "scalers/hq/hq.h"

namespace {

constexpr int kWidth = 256, kHeight = 192;

Pixel555 rgb8(int r, int g, int b) { return Pixel555((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3)); }

// The video chip's colours 0 to 15 (0, transparent, shows as black).
const Pixel555 kPalette[16] = {
    rgb8(0, 0, 0),     rgb8(0, 0, 0),       rgb8(33, 200, 66),   rgb8(94, 220, 120),
    rgb8(84, 85, 237), rgb8(125, 118, 252), rgb8(212, 82, 77),   rgb8(66, 235, 245),
    rgb8(252, 85, 84), rgb8(255, 121, 120), rgb8(212, 193, 84),  rgb8(230, 206, 128),
    rgb8(33, 176, 59), rgb8(201, 91, 186),  rgb8(204, 204, 204), rgb8(255, 255, 255),
};

struct Buffers {
    std::vector<Pixel555> back;  // 16 guard rows, the frame, 112 guard rows
    std::vector<uint8_t> delta;  // 16 bytes per back-buffer pixel
    std::vector<Pixel555> front; // five-fold output
    Pixel555 *frame() { return back.data() + 16 * kWidth; }
};

Buffers make_buffers() {
    Buffers b;
    b.back.assign(size_t(kHeight + 128) * kWidth, 0);
    b.delta.assign(size_t(kHeight + 128) * kWidth * 16, 0);
    b.front.assign(size_t(kWidth * 5) * kHeight * 5, 0);
    std::mt19937 rng(2026);
    Pixel555 *f = b.frame();
    // Tiles: a third blank, the rest from 48 patterns made of two to four filled rectangles
    // (bricks, platforms, strokes of letters), two colours per tile.
    uint8_t patterns[48][8] = {};
    for (auto &p : patterns)
        for (int k = 2 + int(rng() % 3); k > 0; k--) {
            int x0 = int(rng() % 8), y0 = int(rng() % 8);
            int x1 = x0 + 1 + int(rng() % (8 - x0)), y1 = y0 + 1 + int(rng() % (8 - y0));
            for (int y = y0; y < y1; y++)
                for (int x = x0; x < x1; x++)
                    p[y] |= uint8_t(0x80 >> x);
        }
    Pixel555 backdrop = kPalette[4];
    for (int ty = 0; ty < 24; ty++)
        for (int tx = 0; tx < 32; tx++) {
            unsigned cell = rng() % 72;
            Pixel555 fg = kPalette[2 + (cell + ty) % 14], bg = (ty & 4) ? backdrop : kPalette[1];
            for (int y = 0; y < 8; y++) {
                uint8_t bits = cell < 48 ? patterns[cell][y] : 0;
                for (int x = 0; x < 8; x++)
                    f[(ty * 8 + y) * kWidth + tx * 8 + x] = (bits & (0x80 >> x)) ? fg : bg;
            }
        }
    // Sprites: 16 x 16 discs and rings in one colour each.
    for (int s = 0; s < 24; s++) {
        int sx = int(rng() % (kWidth - 16)), sy = int(rng() % (kHeight - 16));
        Pixel555 c = kPalette[2 + rng() % 14];
        bool ring = s & 1;
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 16; x++) {
                int dx = 2 * x - 15, dy = 2 * y - 15, d = dx * dx + dy * dy;
                if (d < 225 && (!ring || d > 100)) f[(sy + y) * kWidth + sx + x] = c;
            }
    }
    return b;
}

// The share of pixels whose 3 x 3 neighbourhood is one colour, printed with the figures so
// that they can be compared with other frames.
double flat_share(const Pixel555 *f) {
    int flat = 0;
    for (int y = 0; y < kHeight; y++)
        for (int x = 0; x < kWidth; x++) {
            bool same = true;
            for (int dy = -1; dy <= 1; dy++)
                for (int dx = -1; dx <= 1; dx++) {
                    int xx = std::clamp(x + dx, 0, kWidth - 1),
                        yy = std::clamp(y + dy, 0, kHeight - 1);
                    same = same && f[yy * kWidth + xx] == f[y * kWidth + x];
                }
            flat += same;
        }
    return double(flat) / (kWidth * kHeight);
}

void run(benchmark::State &state, BlitterFunc func, int n, bool full) {
    hq_build_yuv_table();
    Buffers b = make_buffers();
    const uint32_t srcPitch = kWidth * 2, dstPitch = uint32_t(kWidth * 2 * n);
    func(b.frame(), srcPitch, b.delta.data(), b.front.data(), dstPitch, kWidth, kHeight);
    const size_t deltaUsed = (size_t(kWidth) * kHeight + 1) * 2;
    for (auto _ : state) {
        if (full) std::memset(b.delta.data(), 0xFF, deltaUsed);
        func(b.frame(), srcPitch, b.delta.data(), b.front.data(), dstPitch, kWidth, kHeight);
        benchmark::DoNotOptimize(b.front.data());
        benchmark::ClobberMemory();
    }
    state.counters["flat"] = flat_share(b.frame());
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(run, HQ2X_Full, blit_hq_2x, 2, true);
BENCHMARK_CAPTURE(run, HQ3X_Full, blit_hq_3x, 3, true);
BENCHMARK_CAPTURE(run, HQ4X_Full, blit_hq_4x, 4, true);
BENCHMARK_CAPTURE(run, HQ2X_Unchanged, blit_hq_2x, 2, false);
BENCHMARK_CAPTURE(run, HQ3X_Unchanged, blit_hq_3x, 3, false);
BENCHMARK_CAPTURE(run, HQ4X_Unchanged, blit_hq_4x, 4, false);

} // namespace

BENCHMARK_MAIN();
