// Helpers of the start-up ROM tests: see machine_runner.h.
#include "tests/cartridges/machine_runner.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>

#include "console/vdp.h"
#include "cpu/z80.h"

namespace runner {

// One frame's picture, row by row, 256 pixels to a row: pixel() finds (x, y) at y * 256 + x, so
// (10, 2) is element 522.
std::vector<Pixel555> picture(256 * 192);
std::vector<int16_t> sound(TESQUIN_SAMPLES_PER_FRAME);

namespace {
// Read through date_source, which power_on_empty installs as the machine's date source; set_date
// changes it between frames without reinstalling anything.
TesquinDate chosen_date = {6, 15};
TesquinDate date_source() { return chosen_date; }
} // namespace

void set_date(int month, int day) { chosen_date = {month, day}; }

// tesquin_init runs only on the first call and aborts the program if it fails. Every call puts the
// date back to the off-season default and clears the controller word before ejecting.
void power_on_empty() {
    static bool ready = false;
    set_date(6, 15);
    tesquin_date_source = date_source;
    if (!ready) {
        if (tesquin_init() != 0) std::abort();
        ready = true;
    }
    tesquin_controller_word = 0;
    tesquin_eject();
}

Bytes read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// An empty or unreadable file gives -2 without calling tesquin_load.
int load(const std::string &path) {
    Bytes image = read_file(path);
    if (image.empty()) return -2;
    return tesquin_load(image.data(), image.size());
}

void frame() { tesquin_frame(picture.data(), sound.data()); }

void frames(int n) {
    for (int i = 0; i < n; i++) frame();
}

// Only the low ten bits select the byte, so RAM repeats every 0x400 bytes: 0x6000 and 0x6400 read
// the same byte.
uint8_t ram(uint16_t address) { return tesquin_ram[address & 0x3FF]; }
// Little-endian: the byte at address is the low half, the next one the high half.
uint16_t ram_word(uint16_t address) {
    return static_cast<uint16_t>(ram(address) | ram(static_cast<uint16_t>(address + 1)) << 8);
}
uint16_t pc() { return z80_context.pc.w.l; }

std::vector<std::string> name_rows() {
    std::vector<std::string> rows;
    for (int row = 0; row < 24; row++) {
        std::string text;
        for (int col = 0; col < 32; col++)
            text += static_cast<char>(vdp_vram[(vdp_name_base + row * 32 + col) & VDP_VRAM_MASK]);
        rows.push_back(text);
    }
    return rows;
}

bool screen_shows(const std::string &text) {
    for (const std::string &row : name_rows())
        if (row.find(text) != std::string::npos) return true;
    return false;
}

Pixel555 pixel(int x, int y) { return picture[static_cast<size_t>(y) * 256 + x]; }

// Counts distinct values over the whole last frame.
size_t distinct_colours() { return std::set<Pixel555>(picture.begin(), picture.end()).size(); }

} // namespace runner
