// tests/console/cartridge_check.cpp: runs one real cartridge from the outside test material
// and checks what it must show; one ctest per cartridge.
//
//   cartridge_check demo <rom>  boots, draws a picture that is not blank within 120 frames and
//                               keeps receiving NMIs (one per frame while it runs on)
//   cartridge_check sound <rom> the same for a demo that only plays music (its screen is the
//                               black backdrop of an empty VRAM): sound that is not silent
//   cartridge_check menu <rom>  reaches its menu, text on screen, within 300 frames
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/console/file_bytes.h"
#include "console/tesquin.h"

static size_t lit_pixels(const std::vector<Pixel555> &frame) {
    size_t lit = 0;
    for (Pixel555 p : frame)
        lit += p != 0;
    return lit;
}

// Text on screen: a run of at least five letters in a row of the name table that is shown.
static bool name_table_holds_text() {
    const int columns = vdp_mode == VDP_MODE_TEXT ? 40 : 32;
    for (int row = 0; row < 24; row++) {
        int run = 0;
        for (int c = 0; c < columns; c++) {
            const uint8_t ch =
                vdp_vram[(vdp_name_base + uint64_t(row * columns + c)) & VDP_VRAM_MASK];
            const bool letter = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
            run = letter ? run + 1 : 0;
            if (run >= 5) return true;
        }
    }
    return false;
}

int main(int argc, char **argv) {
    if (argc != 3 ||
        (strcmp(argv[1], "demo") && strcmp(argv[1], "sound") && strcmp(argv[1], "menu"))) {
        fprintf(stderr, "usage: %s demo|sound|menu <cartridge>\n", argv[0]);
        return 2;
    }
    const std::string kind = argv[1];
    const std::vector<uint8_t> rom = read_file(argv[2]);
    if (rom.empty()) {
        fprintf(stderr, "FAIL: cannot read %s (test material missing?)\n", argv[2]);
        return 1;
    }
    if (tesquin_init() != 0 || tesquin_load(rom.data(), rom.size()) != 0) {
        fprintf(stderr, "FAIL: %s refused\n", argv[2]);
        return 1;
    }
    std::vector<Pixel555> video(VDP_SCREEN_WIDTH * VDP_SCREEN_HEIGHT);
    std::vector<int16_t> sound(TESQUIN_SAMPLES_PER_FRAME);
    const int limit = kind == "menu" ? 300 : 120;
    const char *what = kind == "demo" ? "picture" : kind == "sound" ? "sound" : "menu text";
    int shown = -1;
    for (int frame = 1; frame <= limit && shown < 0; frame++) {
        tesquin_frame(video.data(), sound.data());
        bool ok;
        if (kind == "sound") {
            ok = false;
            for (int16_t s : sound)
                ok = ok || s != 0;
        } else {
            ok = lit_pixels(video) > 0 && (kind == "demo" || name_table_holds_text());
        }
        if (ok) shown = frame;
    }
    if (shown < 0) {
        fprintf(stderr, "FAIL: %s: no %s within %d frames (nmis %u, lit pixels %zu)\n", argv[2],
                what, limit, tesquin_nmi_count, lit_pixels(video));
        return 1;
    }
    printf("%s: %s at frame %d\n", argv[2], what, shown);
    if (kind != "menu") {
        // The frame interrupt keeps coming: at least 110 NMIs over the next 120 frames.
        const uint32_t before = tesquin_nmi_count;
        for (int frame = 0; frame < 120; frame++)
            tesquin_frame(video.data(), sound.data());
        const uint32_t nmis = tesquin_nmi_count - before;
        printf("%s: %u NMIs over 120 frames\n", argv[2], nmis);
        if (nmis < 110) {
            fprintf(stderr, "FAIL: %s: only %u NMIs over 120 frames\n", argv[2], nmis);
            return 1;
        }
    }
    return 0;
}
