// tests/console/tesquin_runner.cpp: headless runner for debugging: runs a cartridge for N
// frames through the machine's own frame function and dumps the last picture (PPM) and the
// whole sound (raw signed 16-bit mono, 44,100 Hz).
//
//   tesquin_runner <cartridge> <frames> [picture.ppm] [sound.raw]
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tests/console/file_bytes.h"
#include "console/tesquin.h"
#include "cpu/z80.h"

// Writes a binary PPM header, then three bytes per pixel: bits 10-14 as red, 5-9 green, 0-4 blue,
// each scaled by 255/31 (16 becomes 131). Returns false if the file cannot be opened or its final
// close fails.
static bool write_ppm(const char *path, const std::vector<Pixel555> &frame) {
    FILE *f = fopen(path, "wb");
    if (!f) return false;
    fprintf(f, "P6\n%d %d\n255\n", VDP_SCREEN_WIDTH, VDP_SCREEN_HEIGHT);
    for (Pixel555 p : frame) {
        const uint8_t rgb[3] = {uint8_t(((p >> 10) & 31) * 255 / 31),
                                uint8_t(((p >> 5) & 31) * 255 / 31), uint8_t((p & 31) * 255 / 31)};
        fwrite(rgb, 1, 3, f);
    }
    return fclose(f) == 0;
}

int main(int argc, char **argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: %s <cartridge> <frames> [picture.ppm] [sound.raw]\n", argv[0]);
        return 2;
    }
    const std::vector<uint8_t> rom = read_file(argv[1]);
    // Text that is not a number gives 0 here, so it fails the frame count check below.
    const long frames = strtol(argv[2], nullptr, 10);
    if (rom.empty() || frames < 1) {
        fprintf(stderr, "cannot read %s or bad frame count\n", argv[1]);
        return 2;
    }
    if (tesquin_init() != 0 || tesquin_load(rom.data(), rom.size()) != 0) {
        fprintf(stderr, "%s: refused\n", argv[1]);
        return 1;
    }
    // Only a fourth argument opens a sound file; if the open fails, no sound is written.
    FILE *sound_file = argc > 4 ? fopen(argv[4], "wb") : nullptr;
    std::vector<Pixel555> video(VDP_SCREEN_WIDTH * VDP_SCREEN_HEIGHT);
    std::vector<int16_t> sound(TESQUIN_SAMPLES_PER_FRAME);
    for (long i = 0; i < frames; i++) {
        // Each frame overwrites the picture, so only the last frame is kept, while sound is
        // appended per frame.
        tesquin_frame(video.data(), sound.data());
        if (sound_file) fwrite(sound.data(), sizeof(int16_t), sound.size(), sound_file);
    }
    if (sound_file) fclose(sound_file);
    // FNV-1a over whole 16-bit pixel values, not their bytes; `lit` counts non-zero pixels.
    uint32_t hash = 2166136261u;
    size_t lit = 0;
    for (Pixel555 p : video) {
        hash = (hash ^ p) * 16777619u;
        lit += p != 0;
    }
    printf("frames %ld  nmis %u  pc %04X  lit pixels %zu  picture hash %08X\n", frames,
           tesquin_nmi_count, z80_read_register(Z80_REG_PC), lit, hash);
    // The summary is already printed, so a failed picture write still returns 1 after it.
    if (argc > 3 && !write_ppm(argv[3], video)) {
        fprintf(stderr, "cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
