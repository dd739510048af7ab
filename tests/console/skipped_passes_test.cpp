// Repeating passes skipped past a scan line's end, and passes that read the controllers:
// whole programs must run exactly as with the skip kept inside each line and every port
// access taken for a touch. Every frame's picture, sound, memories, video chip, processor
// context and carried cycles are compared, frame by frame, with such a run.
#include "console_fixture.h"

#include <cstdint>
#include <cstring>

namespace {

using SkippedPassesTest = ConsoleTest;

struct Speedups {
    bool across_lines;
    bool quiet_ports; // controller reads and side choices may be in a repeating pass
};

uint64_t fold(uint64_t hash, const void *data, size_t size) {
    const uint8_t *bytes = static_cast<const uint8_t *>(data);
    for (size_t i = 0; i < size; i++)
        hash = (hash ^ bytes[i]) * 0x100000001B3ull;
    return hash;
}

struct ProgramRun {
    std::vector<uint64_t> frames;
    uint64_t skipped = 0;
};

// What both controllers give in frame f: nothing, then now and then a direction, a key and
// fire, held for a few frames each, on either controller and either side.
uint32_t controllers_in_frame(int f) {
    if (f < 150) return 0;
    static const uint32_t inputs[] = {0x40404040u, 0, 0x00000001u, 0x00000004u, 0,
                                      0x0000000Cu, 0x00400000u, 0,          0x40000000u};
    return inputs[(f / 6) % (sizeof inputs / sizeof inputs[0])];
}

// The frames of a program from power-on. The sound chip keeps its state through a reset, so
// every run starts it from the same one.
ProgramRun run_program(const std::vector<uint8_t> &rom, Speedups speedups, int frames,
                       const PsgState &sound_chip) {
    tesquin_skip_across_lines = speedups.across_lines;
    uint8_t quiet_ports[sizeof z80_quiet_ports];
    std::memcpy(quiet_ports, z80_quiet_ports, sizeof quiet_ports);
    if (!speedups.quiet_ports) std::memset(z80_quiet_ports, 0, sizeof z80_quiet_ports);
    ProgramRun run;
    EXPECT_EQ(tesquin_load(rom.data(), rom.size()), 0);
    psg_state = sound_chip;
    std::vector<Pixel555> video(VDP_SCREEN_WIDTH * VDP_SCREEN_HEIGHT);
    std::vector<int16_t> sound(TESQUIN_SAMPLES_PER_FRAME);
    const uint64_t skipped_before = z80_skipped_passes;
    const uint32_t nmi_before = tesquin_nmi_count;
    for (int f = 0; f < frames; f++) {
        tesquin_controller_word = controllers_in_frame(f);
        tesquin_frame(video.data(), sound.data());
        uint64_t h = 0xCBF29CE484222325ull;
        h = fold(h, video.data(), video.size() * sizeof(Pixel555));
        h = fold(h, sound.data(), sound.size() * sizeof(int16_t));
        h = fold(h, tesquin_ram, TESQUIN_RAM_SIZE);
        h = fold(h, vdp_vram, VDP_VRAM_SIZE);
        h = fold(h, vdp_registers, sizeof vdp_registers);
        h = fold(h, &vdp_status, sizeof vdp_status);
        h = fold(h, &tesquin_controller_mode, sizeof tesquin_controller_mode);
        h = fold(h, &z80_context, offsetof(Z80Context, devices));
        h = fold(h, &z80_context.extra_cycles, sizeof z80_context.extra_cycles);
        h = fold(h, &tesquin_cycle_carry, sizeof tesquin_cycle_carry);
        const uint32_t nmis = tesquin_nmi_count - nmi_before;
        h = fold(h, &nmis, sizeof nmis);
        run.frames.push_back(h);
    }
    run.skipped = z80_skipped_passes - skipped_before;
    tesquin_skip_across_lines = true;
    std::memcpy(z80_quiet_ports, quiet_ports, sizeof quiet_ports);
    return run;
}

TEST_F(SkippedPassesTest, ProgramsRunAsWithSkipsInsideEachLineAndNoQuietPort) {
    const struct {
        const char *file;
        bool skips_more_across; // its waits are passes longer than a line
        bool skips_more_quiet;  // its main loop reads the controllers
    } programs[] = {
        {"cartridges/os7/os7lib_sprite.rom", true, false},
        {"cartridges/os7/cruise_ch20_megablast.rom", false, true},
        {"cartridges/os7/pvcollib_games_diamond.rom", false, false},
        {"cartridges/os7/cruise_ch16_tmsdemo.rom", false, false},
        {"cartridges/libcv/stars.rom", false, false},
        {"cartridges/240p/suitecv.rom", false, false},
    };
    const Speedups reference = {false, false}, across = {true, false}, quiet = {true, true};
    for (const auto &p : programs) {
        SCOPED_TRACE(p.file);
        const std::vector<uint8_t> rom = read_file(std::string(OMBREL_TESTDATA_DIR) + "/" + p.file);
        ASSERT_FALSE(rom.empty());
        const PsgState sound_chip = psg_state;
        const ProgramRun slow = run_program(rom, reference, 400, sound_chip);
        const ProgramRun runs[] = {run_program(rom, across, 400, sound_chip),
                                   run_program(rom, quiet, 400, sound_chip)};
        for (const ProgramRun &run : runs) {
            SCOPED_TRACE(&run == &runs[0] ? "across lines" : "across lines, quiet ports");
            int first_difference = -1;
            for (size_t f = 0; f < slow.frames.size() && first_difference < 0; f++)
                if (slow.frames[f] != run.frames[f]) first_difference = int(f);
            EXPECT_EQ(first_difference, -1) << "frames differ from this one on";
        }
        EXPECT_GE(runs[0].skipped, slow.skipped);
        EXPECT_GE(runs[1].skipped, runs[0].skipped);
        if (p.skips_more_across) {
            EXPECT_GT(runs[0].skipped, slow.skipped + 1000);
        }
        if (p.skips_more_quiet) {
            EXPECT_GT(runs[1].skipped, runs[0].skipped + 1000);
        }
    }
}

} // namespace
