// Runs free cartridges from the outside test material on the console and keeps its frames.
#include "game_frames.h"

#include "console/tesquin.h"
#include "tests/console/file_bytes.h"

namespace {

// Title screens, menus and demonstrations with text, tiles and sprites in all four modes.
const char *const CARTRIDGES[] = {
    "cartridges/240p/suitecv.rom",
    "cartridges/libcv/stars.rom",
    "cartridges/libcv/cursorsmooth.rom",
    "cartridges/os7/cruise_ch20_megablast.rom",
    "cartridges/os7/cruise_ch16_tmsdemo.rom",
    "cartridges/os7/pvcollib_games_diamond.rom",
    "cartridges/os7/os7lib_mobile_object.rom",
    "cartridges/os7/pvcollib_helloworld.rom",
};

} // namespace

// Each cartridge is loaded in turn and run from where the load leaves it. warmUp frames are
// discarded first. Then, for each kept frame, stride - 1 frames are discarded and the next one is
// kept. A stride of 1 or less keeps consecutive frames. push_back copies the reused video buffer,
// so each kept frame keeps its own pixels.
std::vector<GameFrames> game_frames(int warmUp, int count, int stride) {
    std::vector<GameFrames> all;
    // The static is initialised on the first call only, so tesquin_init runs once per process. If
    // it fails, every call returns an empty list.
    static const bool ready = tesquin_init() == 0;
    if (!ready) return all;
    std::vector<Pixel555> video((size_t)GAME_WIDTH * GAME_HEIGHT);
    std::vector<int16_t> sound(TESQUIN_SAMPLES_PER_FRAME);
    for (const char *relative : CARTRIDGES) {
        const std::vector<uint8_t> rom =
            read_file(std::string(OMBREL_TESTDATA_DIR) + "/" + relative);
        // A missing or empty file, or a load that returns nonzero, drops that cartridge and moves
        // on to the next one.
        if (rom.empty() || tesquin_load(rom.data(), rom.size()) != 0) continue;
        GameFrames g;
        g.cartridge = relative;
        for (int i = 0; i < warmUp; ++i)
            tesquin_frame(video.data(), sound.data());
        for (int k = 0; k < count; ++k) {
            for (int i = 1; i < stride; ++i)
                tesquin_frame(video.data(), sound.data());
            tesquin_frame(video.data(), sound.data());
            g.frames.push_back(video);
        }
        all.push_back(std::move(g));
    }
    // tesquin_eject runs once, after the last cartridge in the list.
    tesquin_eject();
    return all;
}
