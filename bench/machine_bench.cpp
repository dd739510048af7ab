// Whole frames per second of the console machine (picture plus 735 samples) on real
// cartridges from the outside test material, after a warm-up that brings each to the screen
// being measured.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/console/file_bytes.h"
#include "console/tesquin.h"

static void run_cartridge(benchmark::State &state, const char *relative, int warm_up) {
    static bool ready = tesquin_init() == 0;
    const std::vector<uint8_t> rom = read_file(std::string(OMBREL_TESTDATA_DIR) + "/" + relative);
    if (!ready || rom.empty() || tesquin_load(rom.data(), rom.size()) != 0) {
        state.SkipWithError("cartridge missing or refused");
        return;
    }
    std::vector<Pixel555> video(VDP_SCREEN_WIDTH * VDP_SCREEN_HEIGHT);
    std::vector<int16_t> sound(TESQUIN_SAMPLES_PER_FRAME);
    for (int i = 0; i < warm_up; i++)
        tesquin_frame(video.data(), sound.data());
    for (auto _ : state) {
        tesquin_frame(video.data(), sound.data());
        benchmark::DoNotOptimize(video.data());
        benchmark::DoNotOptimize(sound.data());
    }
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

static void BM_LibcvStars(benchmark::State &state) {
    run_cartridge(state, "cartridges/libcv/stars.rom", 120);
}
static void BM_240pMenu(benchmark::State &state) {
    run_cartridge(state, "cartridges/240p/suitecv.rom", 300);
}

BENCHMARK(BM_LibcvStars)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_240pMenu)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK_MAIN();
