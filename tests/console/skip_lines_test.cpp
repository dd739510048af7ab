// Repeating passes skipped past a scan line's end: whole programs must run exactly as with the
// skip kept inside each line. Every frame's picture, sound, memories, video chip, processor
// context and carried cycles are compared, frame by frame, with a run that never skips past a
// line.
#include "console_fixture.h"

#include <cstdint>

namespace {

using SkipLinesTest = ConsoleTest;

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

// The frames of a program from power-on, with fire held from frame 150 to 170. The sound
// chip keeps its state through a reset, so both runs start it from the same one.
ProgramRun run_program(const std::vector<uint8_t> &rom, bool across_lines, int frames,
                       const PsgState &sound_chip) {
    tesquin_skip_across_lines = across_lines;
    ProgramRun run;
    EXPECT_EQ(tesquin_load(rom.data(), rom.size()), 0);
    psg_state = sound_chip;
    std::vector<Pixel555> video(VDP_SCREEN_WIDTH * VDP_SCREEN_HEIGHT);
    std::vector<int16_t> sound(TESQUIN_SAMPLES_PER_FRAME);
    const uint64_t skipped_before = z80_skipped_passes;
    const uint32_t nmi_before = tesquin_nmi_count;
    for (int f = 0; f < frames; f++) {
        tesquin_controller_word = (f >= 150 && f < 170) ? 0x40404040u : 0;
        tesquin_frame(video.data(), sound.data());
        uint64_t h = 0xCBF29CE484222325ull;
        h = fold(h, video.data(), video.size() * sizeof(Pixel555));
        h = fold(h, sound.data(), sound.size() * sizeof(int16_t));
        h = fold(h, tesquin_ram, 1024);
        h = fold(h, vdp_vram, 16384);
        h = fold(h, vdp_registers, sizeof vdp_registers);
        h = fold(h, &vdp_status, sizeof vdp_status);
        h = fold(h, &z80_context, offsetof(Z80Context, devices));
        h = fold(h, &z80_context.extra_cycles, sizeof z80_context.extra_cycles);
        h = fold(h, &tesquin_cycle_carry, sizeof tesquin_cycle_carry);
        const uint32_t nmis = tesquin_nmi_count - nmi_before;
        h = fold(h, &nmis, sizeof nmis);
        run.frames.push_back(h);
    }
    run.skipped = z80_skipped_passes - skipped_before;
    tesquin_skip_across_lines = true;
    return run;
}

TEST_F(SkipLinesTest, ProgramsRunAsWithSkipsInsideEachLine) {
    const struct {
        const char *file;
        bool skips_more; // its waits are passes longer than a line
    } programs[] = {
        {"cartridges/os7/os7lib_sprite.rom", true},
        {"cartridges/os7/cruise_ch20_megablast.rom", false},
        {"cartridges/os7/pvcollib_games_diamond.rom", false},
        {"cartridges/os7/cruise_ch16_tmsdemo.rom", false},
        {"cartridges/libcv/stars.rom", false},
        {"cartridges/240p/suitecv.rom", false},
    };
    for (const auto &p : programs) {
        SCOPED_TRACE(p.file);
        const std::vector<uint8_t> rom = read_file(std::string(OMBREL_TESTDATA_DIR) + "/" + p.file);
        ASSERT_FALSE(rom.empty());
        const PsgState sound_chip = psg_state;
        const ProgramRun inside = run_program(rom, false, 400, sound_chip);
        const ProgramRun across = run_program(rom, true, 400, sound_chip);
        int first_difference = -1;
        for (size_t f = 0; f < inside.frames.size() && first_difference < 0; f++)
            if (inside.frames[f] != across.frames[f]) first_difference = int(f);
        EXPECT_EQ(first_difference, -1) << "frames differ from this one on";
        EXPECT_GE(across.skipped, inside.skipped);
        if (p.skips_more) {
            EXPECT_GT(across.skipped, inside.skipped + 1000);
        }
    }
}

} // namespace
