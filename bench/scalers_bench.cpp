// Frames per second of every entry of the scaler list on a 256 x 192 frame drawn from the
// console's palette (8 x 8 tiles of two colours and 16 x 16 sprites), in the front end's
// buffers. "full": two frames that differ in every pixel alternate, so every call redraws
// everything; "unchanged": the same frame again, after it has been drawn.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "scalers/blitter.h"

namespace {

constexpr int W = 256, H = 192;

constexpr Pixel555 PALETTE[16] = {
    0x0000, 0x0000, 0x1304, 0x338C, 0x109C, 0x219C, 0x5084, 0x231C,
    0x7084, 0x718C, 0x6304, 0x6310, 0x1204, 0x6114, 0x5294, 0x739C,
};

std::vector<Pixel555> console_frame(unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<Pixel555> f((size_t)W * H);
    for (int ty = 0; ty < H; ty += 8)
        for (int tx = 0; tx < W; tx += 8) {
            const Pixel555 fg = PALETTE[rng() & 15], bg = PALETTE[rng() & 15];
            for (int y = ty; y < ty + 8; ++y) {
                const unsigned bits = rng() & 0xff;
                for (int x = tx; x < tx + 8; ++x)
                    f[(size_t)y * W + x] = (bits >> (x - tx)) & 1 ? fg : bg;
            }
        }
    for (int s = 0; s < 32; ++s) {
        const Pixel555 colour = PALETTE[2 + rng() % 14];
        const int sx = (int)(rng() % (W - 16)), sy = (int)(rng() % (H - 16));
        for (int y = sy; y < sy + 16; ++y) {
            const unsigned bits = rng() & 0xffff;
            for (int x = sx; x < sx + 16; ++x)
                if ((bits >> (x - sx)) & 1) f[(size_t)y * W + x] = colour;
        }
    }
    return f;
}

// One buffer set as the front end allocates it, with a second back buffer to alternate with.
struct Buffers {
    std::vector<Pixel555> back[2] = {std::vector<Pixel555>((size_t)(H + 128) * W, 0),
                                     std::vector<Pixel555>((size_t)(H + 128) * W, 0)};
    std::vector<uint8_t> delta = std::vector<uint8_t>((size_t)16 * W * (H + 128), 0);
    std::vector<Pixel555> front = std::vector<Pixel555>((size_t)25 * W * H, 0);
    Pixel555 *frame(int i) { return back[i].data() + 16 * W; }
};

void run(benchmark::State &state, const BlitterEntry *e, bool full) {
    static const std::vector<Pixel555> a = console_frame(1);
    static const std::vector<Pixel555> b = [] {
        auto f = a;
        for (Pixel555 &p : f)
            p ^= 0x0421; // every pixel differs from frame a
        return f;
    }();
    Buffers buf;
    const uint32_t dstPitch = 2 * W * e->size;
    std::memcpy(buf.frame(0), a.data(), a.size() * 2);
    std::memcpy(buf.frame(1), b.data(), b.size() * 2);
    for (int i = 0; i < 4; ++i)
        e->func(buf.frame(0), 2 * W, buf.delta.data(), buf.front.data(), dstPitch, W, H);
    int which = 0;
    for (auto _ : state) {
        if (full) which ^= 1;
        e->func(buf.frame(which), 2 * W, buf.delta.data(), buf.front.data(), dstPitch, W, H);
        benchmark::ClobberMemory();
    }
    state.counters["fps"] =
        benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}

} // namespace

int main(int argc, char **argv) {
    const BlitterEntry *list = blitter_init();
    if (!list) return 1;
    for (const BlitterEntry *e = list; e->size; ++e)
        for (bool full : {true, false}) {
            const std::string name = std::string(full ? "full/" : "unchanged/") + e->name + "/" +
                                     std::to_string(e->size) + "x";
            benchmark::RegisterBenchmark(name.c_str(), run, e, full);
        }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
