// Frames per second of the console machine on real cartridges from the outside test
// material, after a warm-up that brings each to the screen being measured:
//   Frame/<name>    whole frames: CPU, picture and 735 samples;
//   NoVideo/<name>  the same frames without a picture (the machine alone);
//   Picture/<name>  the picture alone: the 192 lines drawn again and again from the video
//                   state the warm-up left.
// bench/machine_compare.sh runs two builds of this program side by side.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/console/file_bytes.h"
#include "console/tesquin.h"

namespace {

struct Cartridge {
    const char *name;
    const char *file; // in the test material
    int warm_up;      // frames before measuring
};

const Cartridge cartridges[] = {
    {"LibcvStars", "cartridges/libcv/stars.rom", 120},
    {"240pMenu", "cartridges/240p/suitecv.rom", 300},
    {"MegablastTitle", "cartridges/os7/cruise_ch20_megablast.rom", 300},
    {"Diamond", "cartridges/os7/pvcollib_games_diamond.rom", 300},
    {"TmsDemo", "cartridges/os7/cruise_ch16_tmsdemo.rom", 400},
    {"Os7Sprite", "cartridges/os7/os7lib_sprite.rom", 300},
};

enum Kind { FRAME, NO_VIDEO, PICTURE };

std::vector<Pixel555> video(VDP_SCREEN_WIDTH *VDP_SCREEN_HEIGHT);
std::vector<int16_t> sound(TESQUIN_SAMPLES_PER_FRAME);

void run(benchmark::State &state, const Cartridge &c, Kind kind) {
    static bool ready = tesquin_init() == 0;
    const std::vector<uint8_t> rom = read_file(std::string(OMBREL_TESTDATA_DIR) + "/" + c.file);
    if (!ready || rom.empty() || tesquin_load(rom.data(), rom.size()) != 0) {
        state.SkipWithError("cartridge missing or refused");
        return;
    }
    for (int i = 0; i < c.warm_up; i++)
        tesquin_frame(video.data(), sound.data());
    for (auto _ : state) {
        switch (kind) {
        case FRAME: tesquin_frame(video.data(), sound.data()); break;
        case NO_VIDEO: tesquin_frame(nullptr, sound.data()); break;
        case PICTURE:
            for (int line = 0; line < VDP_SCREEN_HEIGHT; line++)
                vdp_render(video.data(), line);
            break;
        }
        benchmark::DoNotOptimize(video.data());
        benchmark::DoNotOptimize(sound.data());
    }
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

const int registered = [] {
    const struct {
        const char *prefix;
        Kind kind;
    } kinds[] = {{"Frame/", FRAME}, {"NoVideo/", NO_VIDEO}, {"Picture/", PICTURE}};
    for (const auto &k : kinds)
        for (const Cartridge &c : cartridges)
            benchmark::RegisterBenchmark((std::string(k.prefix) + c.name).c_str(),
                                         [&c, kind = k.kind](benchmark::State &s) { run(s, c, kind); })
                ->Unit(benchmark::kMicrosecond)
                ->MinTime(0.5);
    return 0;
}();

} // namespace

BENCHMARK_MAIN();
