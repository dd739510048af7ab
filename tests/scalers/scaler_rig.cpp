// The scaler list lookup and the test frames of scaler_rig.h.
#include "scaler_rig.h"

#include <gtest/gtest.h>

namespace {

// The console's 16 colours.
constexpr Pixel555 PALETTE[16] = {
    0x0000, 0x0000, 0x1304, 0x338C, 0x109C, 0x219C, 0x5084, 0x231C,
    0x7084, 0x718C, 0x6304, 0x6310, 0x1204, 0x6114, 0x5294, 0x739C,
};

} // namespace

// The function-local static calls blitter_init only on the first call; every later call returns
// the same list pointer.
const BlitterEntry *scaler_list() {
    static const BlitterEntry *list = blitter_init();
    return list;
}

// Walks the list up to the entry whose size is zero, matching both size and name. On a miss it
// records a non-fatal test failure and returns a value-initialised static entry, so the test keeps
// running.
const BlitterEntry &scaler(const char *name, int size) {
    for (const BlitterEntry *e = scaler_list(); e->size; ++e)
        if (e->size == size && std::strcmp(e->name, name) == 0) return *e;
    ADD_FAILURE() << "no scaler " << name << " at size " << size;
    static const BlitterEntry none{};
    return none;
}

bool is_sai(const BlitterEntry &e) {
    // strstr accepts any name containing "SaI", while Super Eagle must match exactly.
    return std::strstr(e.name, "SaI") || std::strcmp(e.name, "Super Eagle") == 0;
}
bool is_first_three(const BlitterEntry &e) {
    return std::strcmp(e.name, "Simple Smoothing") == 0 || std::strncmp(e.name, "HQ", 2) == 0;
}

std::string entry_label(const BlitterEntry &e) {
    std::string s;
    for (const char *c = e.name; *c; ++c) {
        // A '%' becomes "pct" and any other non-alphanumeric becomes '_', so the label is a valid
        // test name; a name "Horizontal 25%" at size 3 gives "Horizontal_25pct_3x".
        if (*c == '%')
            s += "pct";
        else if (std::isalnum((unsigned char)*c))
            s += *c;
        else
            s += '_';
    }
    return s + "_" + std::to_string(e.size) + "x";
}

std::vector<Pixel555> palette_frame(int w, int h, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<Pixel555> f((size_t)w * h);
    for (int ty = 0; ty < h; ty += 8)
        for (int tx = 0; tx < w; tx += 8) {
            // Each tile picks two colours, which may coincide. Each row draws 8 random bits, and
            // bit x - tx selects fg. The min() clips tiles at the right and bottom edges.
            const Pixel555 fg = PALETTE[rng() & 15], bg = PALETTE[rng() & 15];
            for (int y = ty; y < std::min(h, ty + 8); ++y) {
                const unsigned bits = rng() & 0xff;
                for (int x = tx; x < std::min(w, tx + 8); ++x)
                    f[(size_t)y * w + x] = (bits >> (x - tx)) & 1 ? fg : bg;
            }
        }
    // One sprite plus one per 2048 pixels: 32 x 24 gives 1 sprite. The origin may lie anywhere, so
    // sprites are clipped at the edges.
    const int sprites = 1 + (w * h) / 2048;
    for (int s = 0; s < sprites; ++s) {
        const Pixel555 colour = PALETTE[2 + rng() % 14];
        const int sx = (int)(rng() % w), sy = (int)(rng() % h);
        for (int y = sy; y < std::min(h, sy + 16); ++y) {
            const unsigned bits = rng() & 0xffff;
            for (int x = sx; x < std::min(w, sx + 16); ++x)
                if ((bits >> (x - sx)) & 1) f[(size_t)y * w + x] = colour;
        }
    }
    return f;
}

std::vector<Pixel555> noise_frame(int w, int h, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<Pixel555> f((size_t)w * h);
    for (Pixel555 &p : f)
        p = (Pixel555)(rng() & 0x7fff);
    return f;
}

std::vector<Pixel555> flat_frame(int w, int h, Pixel555 colour) {
    return std::vector<Pixel555>((size_t)w * h, colour);
}

std::vector<Pixel555> dots_frame(int w, int h, std::initializer_list<std::pair<int, int>> dots,
                                 Pixel555 colour) {
    std::vector<Pixel555> f((size_t)w * h, 0);
    for (auto [x, y] : dots)
        f[(size_t)y * w + x] = colour;
    return f;
}

std::vector<Pixel555> draw_once(const BlitterEntry &e, int w, int h,
                                const std::vector<Pixel555> &frame, bool cleanDelta) {
    Rig rig(w, h, e.size);
    rig.set_frame(frame);
    rig.poison_output();
    // A poisoned delta buffer matches no pixel, so the scaler redraws every pixel.
    if (!cleanDelta) rig.poison_delta();
    rig.draw(e.func);
    // EXPECT rather than ASSERT, so the picture is still returned when a guard is hit.
    EXPECT_TRUE(rig.margins_intact());
    return rig.picture();
}
