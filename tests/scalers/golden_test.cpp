// Every scaler of the list (HQ2X to HQ4X aside, which have their own tests) against recorded
// expectations: for each filter, size and frame sequence, one 64-bit hash of the whole output
// buffer (margins and padding included), the whole delta buffer and the source after every
// call. The sequences: 256 x 192 screens built like the console's (tiles, text, sprites and
// large flat areas), moving from frame to frame (partial redraws) or new in every frame
// (redraws of nearly everything), and small synthetic frames with single-pixel changes, noise
// and odd sizes. Each sequence runs twice: on zeroed buffers as the front end leaves them,
// the output growing from call to call, and on poisoned buffers with the output poisoned
// again before every call, so that the hash also holds exactly which pixels each call wrote.
// The frames have their own hashes, so that a change in how they are made is told apart from
// a change in a scaler.
//
// When a filter's output is meant to change, OMBREL_GOLDEN_PRINT=1 makes the tests print the
// rows of both tables from the live code instead of checking them.
#include <gtest/gtest.h>

#include <bit>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "scaler_rig.h"

namespace {

// ---- The hash ----
// Four lanes, each taking 16 bytes at a time through a 64 x 64 -> 128-bit multiply folded to
// 64 bits, with the lane's value in one factor so that order counts. Words are read
// little-endian from the elements' values, so a hash is the same on every machine.
constexpr uint64_t K[5] = {0xa0761d6478bd642f, 0xe7037ed1a0b428db, 0x8ebc6af09c88c6e3,
                           0x589965cc75374cc3, 0x1d8e4e27c47d124f};

// Takes the full 128-bit product and XORs its low and high halves together. A zero factor gives 0
// whatever the other factor is, which is why the callers XOR constants or running values into both
// inputs. unsigned __int128 is a GCC and Clang extension.
inline uint64_t fold(uint64_t a, uint64_t b) {
    const unsigned __int128 r = (unsigned __int128)a * b;
    return (uint64_t)r ^ (uint64_t)(r >> 64);
}
// Every step is invertible on 64-bit values. A right shift XORed back in can be undone, and both
// multipliers are odd, so the mix is a bijection and two different inputs never give the same
// result.
constexpr uint64_t avalanche(uint64_t h) {
    h ^= h >> 33;
    h *= 0xc2b2ae3d27d4eb4f;
    h ^= h >> 29;
    h *= 0x165667b19e3779f9;
    return h ^ (h >> 32);
}

// The 64-bit word of the next 8 / sizeof(T) elements, the first one in the lowest bits.
template <class T> uint64_t word_at(const T *p) {
    // Reads 8 bytes from p, so the caller must have that many in bounds. Example with 16-bit
    // elements a, b, c, d: both branches give a | b << 16 | c << 32 | d << 48.
    uint64_t w = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&w, p, 8);
    } else {
        for (size_t k = 0; k < 8 / sizeof(T); ++k)
            w |= (uint64_t)p[k] << (8 * sizeof(T) * k);
    }
    return w;
}

// The hash of n elements of 8 or 16 bits, as a little-endian byte string.
template <class T> uint64_t hash_of(const T *p, size_t n) {
    // Only 8-bit and 16-bit element types are allowed, because word_at and the tail loop assume
    // that 8 / sizeof(T) elements fill a word.
    static_assert(sizeof(T) == 1 || sizeof(T) == 2);
    // A word holds 4 pixels or 8 bytes, and a stripe is 8 words, that is 64 bytes, with two words
    // going to each of the four lanes.
    constexpr size_t PER_WORD = 8 / sizeof(T), PER_STRIPE = 8 * PER_WORD;
    uint64_t lane[4] = {K[0], K[1], K[2], K[3]};
    size_t i = 0;
    // Only whole stripes go through the lanes. With 16-bit pixels, lane l reads elements i + 8l
    // and i + 8l + 4. Its second factor carries the lane's running value, so the same stripes in
    // another order give different lanes.
    for (; i + PER_STRIPE <= n; i += PER_STRIPE)
        for (int l = 0; l < 4; ++l)
            lane[l] = fold(word_at(p + i + 2 * l * PER_WORD) ^ K[l],
                           word_at(p + i + (2 * l + 1) * PER_WORD) ^ lane[l]);
    // Mixing in the length in bytes makes buffers of different lengths start from different
    // values.
    uint64_t h = K[4] ^ ((uint64_t)n * sizeof(T));
    // The lanes are folded in a fixed order, one after another.
    for (uint64_t v : lane)
        h = fold(h ^ v, K[4]);
    // The fewer than one stripe's worth of elements left over are taken one at a time, by value.
    // Example: a 4 x 2 frame has 8 pixels, fewer than 32, so all 8 go through here and the lanes
    // stay at K[0..3].
    for (; i < n; ++i)
        h = fold(h ^ p[i], K[0]);
    return avalanche(h);
}
// Hashes exactly the vector's size() elements.
template <class T> uint64_t hash_of(const std::vector<T> &v) { return hash_of(v.data(), v.size()); }

// A running hash that takes the hash of each buffer in turn.
struct Chain {
    // Each add folds the previous state with the new hash and then mixes it, so the result depends
    // on the order of the adds as well as their values.
    uint64_t h = K[4];
    void add(uint64_t v) { h = avalanche(fold(h ^ v, K[1])); }
};

// ---- The sequences ----
// Pictures built the way the console builds them, from its 16 colours: a backdrop, a screen of
// 8 x 8 tiles with two colours each (empty, solid, text-like glyphs, stripes and checks, each
// kind in its own part of the screen as in a game's playfield, score line and ground) and
// 16 x 16 sprites over it. They are made here rather than taken from the console running
// cartridges, so that they stay the same whatever the emulator and its start-up ROM do.
constexpr Pixel555 COLOURS[16] = {
    0x0000, 0x0000, 0x1304, 0x338C, 0x109C, 0x219C, 0x5084, 0x231C,
    0x7084, 0x718C, 0x6304, 0x6310, 0x1204, 0x6114, 0x5294, 0x739C,
};
// A 256 x 192 screen gives 32 columns and 24 rows of 8 x 8 tiles.
constexpr int SCENE_W = 256, SCENE_H = 192, COLS = SCENE_W / 8, ROWS = SCENE_H / 8;

// tile holds a pattern index for each cell. fg and bg are indexes into COLOURS, where 0 lets the
// backdrop show. Each pattern row is 8 bits, with the leftmost pixel in the top bit. Sprites are
// 16 x 16 bit masks with one colour each, drawn over the tiles.
struct Scene {
    struct Sprite {
        int x, y, dx, dy;
        uint8_t colour;
        uint16_t rows[16];
    };
    uint8_t backdrop;
    uint8_t patterns[64][8];
    uint8_t tile[ROWS][COLS];
    uint8_t fg[ROWS][COLS], bg[ROWS][COLS];
    std::vector<Sprite> sprites;
};

// Pattern 0 is empty, 1 solid, 2 to 5 stripes and checks, 6 to 63 glyphs.
Scene make_scene(std::mt19937 &rng) {
    // Value-initialising c leaves every array zeroed, so pattern 0 stays empty and glyph rows 0
    // and 7 stay blank.
    Scene c{};
    // One scene in three draws its backdrop from colours 4 to 15. Otherwise the backdrop is colour
    // 1.
    c.backdrop = (uint8_t)(rng() % 3 == 0 ? 4 + rng() % 12 : 1);
    std::memset(c.patterns[1], 0xff, 8);
    for (int r = 0; r < 8; ++r) {
        c.patterns[2][r] = r & 1 ? 0x00 : 0xff; // lines
        c.patterns[3][r] = 0xaa;                // columns
        c.patterns[4][r] = r & 1 ? 0x55 : 0xaa; // checks
        // 0xf0 >> (r & 4) gives 0xf0 for rows 0 to 3 and 0x0f for rows 4 to 7, which makes a check
        // of 4 x 4 squares.
        c.patterns[5][r] = (uint8_t)(0xf0 >> (r & 4));
    }
    // The AND of two draws sets each bit about a quarter of the time. The mask 0x7e clears the
    // outer bits, so every glyph keeps a one-pixel border on all four sides.
    for (int p = 6; p < 64; ++p)
        for (int r = 1; r < 7; ++r)
            c.patterns[p][r] = (uint8_t)(rng() & rng() & 0x7e);
    for (int y = 0; y < ROWS; ++y) {
        // The score line, the playfield and the ground.
        const int part = y < 2 ? 0 : y < ROWS - 3 ? 1 : 2;
        // Both colours are drawn once per row and used across the score line and the ground.
        // Playfield cells draw their own foreground colour instead.
        const uint8_t fgColour = (uint8_t)(2 + rng() % 14), bgColour = (uint8_t)(rng() % 16);
        for (int x = 0; x < COLS; ++x) {
            uint8_t t = 0;
            // On the score line, three cells in four get a glyph from 6 to 63. On the playfield,
            // one cell in five gets any non-empty pattern. On the ground, every cell gets pattern
            // 1 to 5: solid, stripes or checks.
            if (part == 0) t = (uint8_t)(rng() % 4 ? 6 + rng() % 58 : 0);
            if (part == 1) t = (uint8_t)(rng() % 5 == 0 ? 1 + rng() % 63 : 0);
            if (part == 2) t = (uint8_t)(1 + rng() % 5);
            c.tile[y][x] = t;
            c.fg[y][x] = part == 1 ? (uint8_t)(2 + rng() % 14) : fgColour;
            // Three playfield cells in four get bg 0, so the backdrop shows behind them.
            c.bg[y][x] = part == 1 && rng() % 4 ? 0 : bgColour;
        }
    }
    // Each scene has 4 to 15 sprites. A sprite may start up to 8 pixels beyond the left or top
    // edge, and moves by -3..3 in x and -2..2 in y per frame.
    const int count = 4 + (int)(rng() % 12);
    for (int k = 0; k < count; ++k) {
        Scene::Sprite sp{(int)(rng() % SCENE_W) - 8, (int)(rng() % SCENE_H) - 8,
                         (int)(rng() % 7) - 3,       (int)(rng() % 5) - 2,
                         (uint8_t)(2 + rng() % 14),  {}};
        const bool diamond = rng() & 1;
        for (int r = 0; r < 16; ++r) {
            // d is the row's distance from the middle pair of rows, 7 at the top and bottom and 0
            // at rows 7 and 8.
            const int d = r < 8 ? 7 - r : r - 8; // a diamond, or a random shape
            // The row sets 16 - 2d bits starting at bit d. At r = 0, d = 7 gives 3 << 7, the two
            // middle pixels. At r = 7, d = 0 gives all 16 bits, and 1u << 16 still fits in an
            // unsigned int.
            sp.rows[r] = diamond ? (uint16_t)(((1u << (16 - 2 * d)) - 1) << d)
                               : (uint16_t)(rng() & 0xffff);
        }
        c.sprites.push_back(sp);
    }
    return c;
}

std::vector<Pixel555> draw_scene(const Scene &c) {
    std::vector<Pixel555> f((size_t)SCENE_W * SCENE_H);
    for (int y = 0; y < SCENE_H; ++y)
        for (int x = 0; x < SCENE_W; ++x) {
            const int ty = y / 8, tx = x / 8;
            // The pattern row is chosen by y & 7, and the pixel by bit 7 - (x & 7), so the top bit
            // is drawn leftmost.
            const bool on = (c.patterns[c.tile[ty][tx]][y & 7] >> (7 - (x & 7))) & 1;
            const uint8_t colour = on ? c.fg[ty][tx] : c.bg[ty][tx];
            // Colour index 0 from the tile is replaced by the scene's backdrop.
            f[(size_t)y * SCENE_W + x] = COLOURS[colour ? colour : c.backdrop];
        }
    for (const Scene::Sprite &sp : c.sprites)
        for (int r = 0; r < 16; ++r)
            for (int b = 0; b < 16; ++b) {
                const int x = sp.x + b, y = sp.y + r;
                // Sprite pixels outside the screen are clipped, and bit 15 - b puts bit 15
                // leftmost. Sprites later in the list overwrite earlier ones where they overlap.
                if (x >= 0 && x < SCENE_W && y >= 0 && y < SCENE_H && (sp.rows[r] >> (15 - b)) & 1)
                    f[(size_t)y * SCENE_W + x] = COLOURS[sp.colour];
            }
    return f;
}

// Eight scenes of six frames each. Moving: from frame to frame the sprites move, a digit of
// the score line changes and now and then a tile of the playfield, as a game's screen does;
// otherwise each frame is a new scene, redrawn nearly everywhere.
std::vector<std::vector<Pixel555>> scene_frames(bool moving) {
    // std::mt19937's output is fixed by the standard, so a fixed seed yields the same draws
    // everywhere. Each kind has its own seed.
    std::mt19937 rng(moving ? 11 : 12);
    std::vector<std::vector<Pixel555>> frames;
    for (int s = 0; s < 8; ++s) {
        Scene c = make_scene(rng);
        for (int k = 0; k < 6; ++k) {
            if (!moving && k) c = make_scene(rng);
            frames.push_back(draw_scene(c));
            // These changes are made after the frame is drawn, so they first show in the next
            // frame. The changes made after the sixth frame are never drawn.
            for (Scene::Sprite &sp : c.sprites) {
                sp.x += sp.dx;
                sp.y += sp.dy;
            }
            // A glyph changes on score line row 0 or 1. Half the time a playfield cell in rows 2
            // to 20 also gets any pattern, the empty one included.
            c.tile[rng() % 2][rng() % COLS] = (uint8_t)(6 + rng() % 58);
            if (rng() % 2) c.tile[2 + rng() % (ROWS - 5)][rng() % COLS] = (uint8_t)(rng() % 64);
        }
    }
    return frames;
}

// what names the sequence in failure messages. Every frame in frames is w x h pixels.
struct Sequence {
    std::string what;
    int w, h;
    std::vector<std::vector<Pixel555>> frames;
};

// The list is built on the first call, which the function-local static makes safe to run once, and
// every later call returns the same vector. Its order fixes the columns of EXPECTED and FRAMES.
const std::vector<Sequence> &sequences() {
    static const std::vector<Sequence> all = [] {
        std::vector<Sequence> s;
        s.push_back({"moving screens", SCENE_W, SCENE_H, scene_frames(true)});
        s.push_back({"new screens", SCENE_W, SCENE_H, scene_frames(false)});
        struct Dims {
            int w, h;
        };
        for (Dims d : {Dims{32, 24}, Dims{12, 6}, Dims{16, 5}, Dims{4, 2}}) {
            Sequence q{"synthetic " + std::to_string(d.w) + "x" + std::to_string(d.h), d.w, d.h,
                       {}};
            // Each synthetic sequence goes: the palette frame; one frame per change, with every
            // 7th pixel flipped cumulatively; noise; the noise with runs; white-ish flat; and
            // black. Example, 4 x 2: k = 0 and 7 give two changed frames, so there are 7 frames in
            // all.
            auto f = palette_frame(d.w, d.h, 3);
            q.frames.push_back(f);
            // f keeps each flip, so every frame carries all the changes before it.
            for (int k = 0; k < d.w * d.h; k += 7) {
                f[(size_t)k] ^= 0x2529; // one pixel at a time, at every place in turn
                q.frames.push_back(f);
            }
            q.frames.push_back(noise_frame(d.w, d.h, 4));
            auto n = q.frames.back();
            // Each third pixel copies its right neighbour, and the last index wraps around to
            // pixel 0.
            for (size_t k = 0; k < n.size(); k += 3)
                n[k] = n[(k + 1) % n.size()]; // runs of equal pixels in the noise
            q.frames.push_back(n);
            q.frames.push_back(flat_frame(d.w, d.h, 0x5ad6));
            q.frames.push_back(flat_frame(d.w, d.h, 0));
            s.push_back(std::move(q));
        }
        return s;
    }();
    return all;
}
// This must equal sequences().size(), which GoldenFrames asserts before using it as an index into
// FRAMES.
constexpr int SEQUENCES = 6;

// The hash of a sequence's frames, worked out once.
uint64_t frames_hash(const Sequence &q) {
    // The cache is keyed by the Sequence's address. This holds because sequences() returns one
    // static vector whose elements never move, so each sequence is hashed once per process.
    static std::vector<std::pair<const Sequence *, uint64_t>> known;
    for (auto [at, h] : known)
        if (at == &q) return h;
    Chain c;
    for (const auto &f : q.frames)
        c.add(hash_of(f));
    known.push_back({&q, c.h});
    return c.h;
}

// Both passes of one scaler over one sequence: after every call the output, delta and source
// buffers go into the running hash.
uint64_t run_hash(const BlitterEntry &e, const Sequence &q) {
    // Both passes feed one Chain, so a single value covers the zeroed pass followed by the
    // poisoned one.
    Chain c;
    for (bool poisoned : {false, true}) {
        // The 2xSaI family's size 4 keeps its scratch margins from the zeroing.
        if (poisoned && is_sai(e) && e.size == 4) continue;
        // Each pass gets a new Rig, so the poisoned pass starts with none of the first pass's
        // output.
        Rig rig(q.w, q.h, e.size, 4);
        if (poisoned) {
            rig.poison_output();
            rig.poison_delta();
        }
        // The counters are reset before every pass, so each pass starts alike whatever ran earlier
        // in the process.
        blit_interleaved_reset_counters();
        for (const auto &f : q.frames) {
            rig.set_frame(f);
            if (poisoned) rig.poison_output(); // the output then shows what this call wrote
            rig.draw(e.func);
            // Three hashes are added per frame: output, then delta, then source. Example: the 7
            // frames of 4 x 2 give 21 adds per pass, or 42 for both passes.
            c.add(hash_of(rig.out));
            c.add(hash_of(rig.delta));
            c.add(hash_of(rig.back));
        }
    }
    return c.h;
}

// ---- The expectations ----
// Recorded from the filters before their SIMD and whole-word forms; a change of any pixel,
// delta byte or source pixel after any call changes them.
// Columns: moving screens, new screens, synthetic 32x24;
//          synthetic 12x6, synthetic 16x5, synthetic 4x2.
struct Expected {
    // name and size pick the scaler list entry. hash[s] is the run_hash of sequences()[s].
    const char *name;
    int size;
    uint64_t hash[SEQUENCES];
};
// clang-format off
const Expected EXPECTED[] = {
    {"Plain",            1, {0x9048d678bd27c2f1, 0xd147582dffdc6664, 0x2055a5747afc6538,
                             0x0b361d1a8beedea2, 0x98e90d532488d7ac, 0x46eb7f5b220cb52d}},
    {"Plain",            2, {0xb0da3dde5a8524e4, 0xa0e32dab8a7080ac, 0x4dbdaf52946f6637,
                             0x10c099b06ead913d, 0x7ceaa19c74383a30, 0x10bc5371dafa5e7a}},
    {"Plain",            3, {0x8c366eb73186afd6, 0x5fe6d6d4f4b9334d, 0x75125c4c804884a5,
                             0x4022432b3f2344df, 0xc2741b4e38689918, 0x91759cad383d3592}},
    {"Plain",            4, {0x013e44a8d8c173ec, 0x421cc10d9f535cc5, 0x32069723a224381f,
                             0xe7251eb7c2c9cb71, 0x91a0ede0cb2cec04, 0x68799e49d2436941}},
    {"Plain",            5, {0x5d232814b5bf0043, 0xe1627c544ed914f9, 0xd0c899c95dc82968,
                             0x6e5875e64fa6ceac, 0x08a7081008f1b8ae, 0x04eb32e1b446256b}},
    {"Horizontal",       1, {0xba5b30e331a1fda4, 0x1da510c3ec321117, 0xe0dec4da4fec7ad3,
                             0x2418ec98be843ac4, 0x2f56ef3baf63f250, 0x16bd649bfce24181}},
    {"Horizontal",       2, {0xf5a42f01485ee6fb, 0x9bd01c95f97682c9, 0x0b95dc6a8e2fa518,
                             0x29787c37b96beeaf, 0x98c9c358f724b142, 0xc57c4d5a1146b437}},
    {"Horizontal",       3, {0x1991224f1af0711c, 0xfd7a78da8ed10462, 0xccd69542e86b3c77,
                             0x75d16c648d8e3351, 0x7c183a6eb4fdaa8c, 0xc835898ea36401bc}},
    {"Horizontal",       4, {0x4eddb2a7c278b56c, 0xfb142740faf88076, 0xc5a28ee50be6cd56,
                             0x055b258331660dd3, 0x89650891fe272ca8, 0x8dd21fb9bbb085ab}},
    {"Horizontal",       5, {0xaf7a21c56570269f, 0x31859542d4b409d8, 0xa01aa6dc8883cf1d,
                             0xb06ff54d30ca8552, 0x049e47dccf20ba4c, 0x2d6481a619a332ea}},
    {"Horizontal 25%",   1, {0x5fbfdb9e460ad895, 0xb7326bf05cc0b286, 0x1771616977d055b4,
                             0x00e36c77799490ae, 0x649f319edb3632e8, 0x9a12c2c1f19bd4a9}},
    {"Horizontal 25%",   2, {0x03fa874bcd43e5cd, 0x9e998e91e3d87bf7, 0x6f205afcc88f781d,
                             0x7f4f4aa57b84c04c, 0xd99a915b6bd86cd6, 0xb0d920a8c280d19c}},
    {"Horizontal 25%",   3, {0xad24eaae87f19d4b, 0x26e6eac1ea64eb0f, 0xfd1440b76a946fa4,
                             0xacdaf861339d0b5b, 0x4d5b2d91ec6215fd, 0x6c0a7c364b112be5}},
    {"Horizontal 25%",   4, {0xbea9634ee4693eb1, 0x78776ba87bbd8d75, 0x50c7e47ece28e24a,
                             0x27b59b73eceb840c, 0x684409fc20c1933b, 0xf45adadad9c8fa9b}},
    {"Horizontal 25%",   5, {0xd58906bc847062e7, 0xb34900a9aa0d7a04, 0xca4b149c0e1752dc,
                             0xe8131564713bb78a, 0x6ecb16f8dd1330f9, 0x09cb19e9f4be7736}},
    {"Horizontal 50%",   1, {0x66564ce612541d6c, 0x65071974410fbf27, 0xeb05c7bc302ac87c,
                             0xffe367a75111efdf, 0x0b411b1c9dfda1c5, 0xcdaff48e2dc308d3}},
    {"Horizontal 50%",   2, {0xe686c00a2206696c, 0x6e9e90e206c67524, 0x4845766900c17f78,
                             0xa2793d185204c2ef, 0x02328a76db74545e, 0x82bb2f774b69be5d}},
    {"Horizontal 50%",   3, {0x11a29f853d0cda20, 0xa0dfaa7abb3237a3, 0x39a71102c52c4a11,
                             0x7d9a09c19b8ee985, 0x386e3acbb3f54f0b, 0xc8bfc884a59abe56}},
    {"Horizontal 50%",   4, {0xc2dfd0c3a680edc8, 0x91184ae86208c852, 0x1c5a06e2c81f81c0,
                             0x5e5c9ae4fb98dc00, 0x78e5ad193f0e453b, 0xe056af73928f9d3a}},
    {"Horizontal 50%",   5, {0x4f655f818a7c9314, 0x46db1e8171dbd194, 0x0764fd9240e473bf,
                             0x7959ae61c57671a8, 0xda4da74636659058, 0x34a3c5fa9ad43013}},
    {"Horizontal 75%",   1, {0xf904d554bc656e45, 0xe1f33b2b892cc962, 0xf2b74f3c051e2f0c,
                             0x9be644b71a64cfd2, 0x6502542e3b8e2b6b, 0x2e1dfc011bb85d92}},
    {"Horizontal 75%",   2, {0x8297f6f5dca149c4, 0x7c4a15ac17a345bf, 0xf81d7f798b7b7629,
                             0xa78c21144d4cd7b8, 0xe016fd64fb241355, 0xff2e1185070258ca}},
    {"Horizontal 75%",   3, {0x113459ee0267eb59, 0xe7e11c7779c2046d, 0x785dfb9056b788f0,
                             0x82a110cb03778cda, 0x95e9d6e496b6a985, 0x5d443a75134adfda}},
    {"Horizontal 75%",   4, {0x084e3e3aae017226, 0x42b52966c307a54f, 0xb9e7b9bd6f3f3788,
                             0x6f46dbc791993b59, 0x7a854d04b22c54c7, 0x383b025e8f0e3ac3}},
    {"Horizontal 75%",   5, {0xbb613d5266c841f6, 0x1fef5d72722d3813, 0x5fd3406cd3a6bb1f,
                             0xc2d90e9e5598d272, 0x820465198304143b, 0xecb91cf6071fbfc7}},
    {"Vertical",         1, {0x4a7de5c6ccdf1a32, 0x4db3b4813ea15aa8, 0xda2174fa0d6b6675,
                             0x1193eaa0675e14ab, 0x7a47b368d484dc1a, 0xefea8592a8be032f}},
    {"Vertical",         2, {0xbfec8fd01eb4ca27, 0xb5bac4ad8c9b79ab, 0x4441f7845e51c58f,
                             0x1f67e203e870b0a5, 0x59f89b17888bbd6e, 0xc7d300fa9031e7a6}},
    {"Vertical",         3, {0x89cedaf75239aef1, 0x444636adb8221a3a, 0xa4ab73f52491893a,
                             0x74cb4d46e89c6d67, 0x62c4f62b888901f4, 0xd91e1ef091392c54}},
    {"Vertical",         4, {0xc921c1e1ea34c83f, 0x85de5406d77f417e, 0xcb914687fca46c7d,
                             0xb1b4c260eb985e49, 0xb8fa5a60473ea8d3, 0xb4c4ffbb14b9031b}},
    {"Vertical",         5, {0x3cf6577a85e43e8d, 0xca5266e1a0cc6cb0, 0xecf7908042533875,
                             0xe125aa57db372a81, 0xd4ac62d7d57cb746, 0x5113694724ee318b}},
    {"Vertical 25%",     1, {0xa6cc6495b8fda2f2, 0x909cd184be2b6607, 0x9d38461f87d0a307,
                             0x6d94bcc1526fa040, 0x20ea0a8d1c1bc767, 0x47df5c097f0c9da1}},
    {"Vertical 25%",     2, {0x8327b1622000457e, 0x5198ac076ca3ff70, 0x9e880a75c8317a10,
                             0x1171f18c5daa7fcc, 0x64adc942c38528be, 0x8a9680bff771d15a}},
    {"Vertical 25%",     3, {0x3888797726086803, 0x798b608c7845c401, 0xeb65fb47b807dc56,
                             0x8f6bcc7301587711, 0xe18d4b2ed87886bf, 0xc7c07f4171418e45}},
    {"Vertical 25%",     4, {0x3db0775dd02d1b28, 0xacbbdecafc88913d, 0xdebd0d4c06c5efb0,
                             0x9165de086a8a6e7a, 0x21e2e983e4e1c031, 0xba7060578bd0bfae}},
    {"Vertical 25%",     5, {0x6048781020ddb657, 0x3966ca81fcb1d9a7, 0x47a3ec87cee05ada,
                             0xa4a3cb720b811bfd, 0xa5cbe18035ae427f, 0xaa91552837f4bbf6}},
    {"Vertical 50%",     1, {0x4292e47e6c5da887, 0x148866d774fc48ce, 0x5c144a6a4c0d994c,
                             0xb05abe2c7d3f84b1, 0xe81e7b5cfe248563, 0x34b2340b2bd96317}},
    {"Vertical 50%",     2, {0x6674645ee958ed85, 0x1734f1a64c357283, 0x0c5a10636df49ad7,
                             0x511182b445430476, 0x1b57c1d01152fec7, 0x64fdcd0f3c2664de}},
    {"Vertical 50%",     3, {0xa465593cf3aa7e72, 0x4703245d91f875a6, 0x4c66a26503b63a88,
                             0x207b8b9f305c026c, 0x35f5acabf38c04da, 0x2d5bbb8ce9b00680}},
    {"Vertical 50%",     4, {0x0e4eb5d7c80aeb2f, 0x0b7f45b2e359b108, 0x5c0a183dd52081de,
                             0xc3b19db178c0c05e, 0x963963582e3c6b95, 0x15de3eeb712055d4}},
    {"Vertical 50%",     5, {0x6e29fc909a77eed9, 0x563a9408d4a912e8, 0xb2541157740b59cd,
                             0x235f33bbb4badf2f, 0x72cc534fc64679a5, 0xaac371e7b7d96356}},
    {"Vertical 75%",     1, {0xc546566a0f153bbd, 0x0660ebb8e2730cba, 0x7e4d8d64ae96ab96,
                             0x6ec409dfd4f78298, 0x9c9b34354bc922d4, 0x5c0d43321bcf354b}},
    {"Vertical 75%",     2, {0x1ac56fb5e106746e, 0xecc6eceda24a716f, 0x34785648fbe947f7,
                             0x1a79fb40b3aa0d61, 0x509c337979d85932, 0x884811ac13e34a41}},
    {"Vertical 75%",     3, {0xf2194e5e316c2305, 0xacc0f4313825094e, 0x5eab101768e76a1a,
                             0x16b42a5f23e3a50f, 0x22ce42712b53bdfb, 0xcd6ce14e55eea14b}},
    {"Vertical 75%",     4, {0xaf46c346386c4f58, 0x2f5a741811ea2ea7, 0x8e08b17850af566a,
                             0x7a152b1d77aede3f, 0xf05944887f371f7a, 0x6074225215a6b7a2}},
    {"Vertical 75%",     5, {0xa79b6a0bbebdcafc, 0xae0db505ea9779a3, 0x2b6b94bc825841a3,
                             0x2283131e1569f646, 0xfad904656b44299c, 0xd76e285b47140b46}},
    {"Interleaved",      1, {0x3989bb34c97debef, 0x2aac12e67927e67d, 0x7da2e7e62aab4c93,
                             0xd68f27a49c476c3f, 0x9b4eafdf0c775a52, 0xd6955420c6921c1b}},
    {"Interleaved",      2, {0xd705d47b03b01358, 0x474b925a3b4e9117, 0x3456a3411f176337,
                             0x7d10bf67dc74dda4, 0xd4b6bbda9284c810, 0xf0460f935bbf944b}},
    {"Interleaved",      3, {0x19528f2bda858da1, 0xcf781f256f4d9009, 0xe66cbf05d152faaa,
                             0x4275d667634fd11e, 0xbe2459208041b2de, 0x8e43773148db57bf}},
    {"Interleaved",      4, {0xb11e911d22efed4c, 0x0dc3e73cc0c79e6e, 0x8e4252f0078fa51d,
                             0x5075aa6d4454fc37, 0xf5a2a7bd95e3d772, 0x51d4e148cdcbdf06}},
    {"Interleaved",      5, {0xf85acf66966208c3, 0xa10917a4b810b409, 0xf4398f1ef90c2fff,
                             0xf79d03c52a682a95, 0xf0906ec5b9e723de, 0xce2d8cf9b4b2cc64}},
    {"Interpolated",     1, {0xce763cfa0814fef9, 0x8898905b3b643f26, 0x6b47503afb821330,
                             0x080fca2a66461f6b, 0x8ee1ab732086491c, 0x42cfbfac39c67b9e}},
    {"Interpolated",     2, {0xa3e7c88c1443f804, 0xef9c6609e72c5472, 0x2b95a7ce4a7c88ab,
                             0x91e6be14c1280fc7, 0xd624b088c7fb7508, 0x3a485d53b06eaa56}},
    {"Interpolated",     3, {0x1fb4bb6e77017c57, 0x151bd25777481aaa, 0xf7d2d920d0a33236,
                             0x40abf55cd63d6cfd, 0x13b1a39a4d613aca, 0xa861fbd3f2cd4194}},
    {"Interpolated",     4, {0xb00c0ec2982dd4a5, 0xbc6c1cf18d26230d, 0x0e29eb48edb89ed2,
                             0xbb09a0f029ee2e7f, 0xed7bee8cd1b3f5c0, 0x61cf67ccdcb1d705}},
    {"Interpolated",     5, {0xec76b864635228f0, 0xd28d4fbc8f1b10ba, 0xf96384cdfdab4d9b,
                             0x04328d15187a9a43, 0x124d71ad53464521, 0xc5f97259a432bd98}},
    {"Interpolated 25%", 1, {0x49275a5da46bd530, 0xa8eadd0932c96bd1, 0xe31507f56bf2ddbd,
                             0x3652251238f010ca, 0x5b24db66380e873c, 0xec2874ed05fff19a}},
    {"Interpolated 25%", 2, {0xf84cb5ee8a215685, 0x3bf13774c10751ac, 0x764197d9ff7d7f7b,
                             0x346bc8d862a75bb7, 0x26fec6cc899a75e5, 0x4df8c3f74ef02d19}},
    {"Interpolated 25%", 3, {0x174af49b7ec50dc2, 0x93f4d37814d1cf1b, 0xa21391347c7bfa66,
                             0x4c9631ff96a49a56, 0x18910372454935d2, 0x99a76ec6750703fa}},
    {"Interpolated 25%", 4, {0xb03471101da6e37d, 0x4a0f0609f04ba2a1, 0xcfc3621b66a49c26,
                             0x3334cb2985488159, 0xee108d037188c453, 0xc4e6676d7d0431ef}},
    {"Interpolated 25%", 5, {0x3d61aa17f061978d, 0xbe5a8d804cb35ab7, 0x279bb666adddbb91,
                             0xa1c353e949a4de20, 0x419b0aedc8e23ff3, 0xb9f3933444a43f49}},
    {"Interpolated 50%", 1, {0xc1ef979353ef5abd, 0x9d05263d8a4f5aa5, 0x148f90169116c18b,
                             0x73302143749dd1da, 0x9cab4496b130d7bd, 0x8b30459ee32f89ee}},
    {"Interpolated 50%", 2, {0xcb728bacaf9de55c, 0x3d72591a29b68f30, 0x20c2e8d59f751cad,
                             0x4cc9366a74efdad6, 0xc97ce2af031c1b30, 0xe8dc7192fb1e2174}},
    {"Interpolated 50%", 3, {0x07f7efb1749f7775, 0x5404a0286d9da4ec, 0x7d92130b6a9f6891,
                             0xd7fd805442334b13, 0xb37427a43f431b13, 0x428c1a6dcd631a63}},
    {"Interpolated 50%", 4, {0x948b798467a130df, 0x502aaaa95373c4a5, 0xd2d0a23521693820,
                             0x61e1025a8affd0ef, 0x30a13a63a82e6f0a, 0x8592003d6b72b9d7}},
    {"Interpolated 50%", 5, {0x3f3662a8115bb8c3, 0x313f2674a878dc6d, 0x058aa1a5a2a70aa3,
                             0x04e9a846bbe4da0c, 0x29b11e8e1d348b95, 0x1ed3b9e506bac8eb}},
    {"Interpolated 75%", 1, {0x45195b6c4e68ae0d, 0xd20aee79cfdd6881, 0xbc78ef4f10990683,
                             0x8dcaa56a02b93644, 0xaab45b827ab8b220, 0xbc9f40445eb89937}},
    {"Interpolated 75%", 2, {0xe1bf7ff783dd8099, 0xeed8994d0f333da4, 0x0fb5bc3943baad24,
                             0x2dbd5b152442a0a4, 0x1f68b14dcd3932e5, 0x410b868967d8668d}},
    {"Interpolated 75%", 3, {0x0b37c6d40c6f68b7, 0x9a0a72d4f3361b81, 0xb9a51ea4522a5d52,
                             0x7159f7a07293b226, 0x360342629c06cb11, 0xc235f6b57114e5fa}},
    {"Interpolated 75%", 4, {0xc2d1876200ecf0a0, 0xeba161ddd6e27377, 0x2b27215d3c0d64f6,
                             0x4bce23f9431b804e, 0x6d17f1ce503f4ad9, 0xe1574f62b372ee38}},
    {"Interpolated 75%", 5, {0x2c0f4c445e28eb00, 0xf83c4fa3a55cef5f, 0xa5696543554f4e99,
                             0x922ffb76b385c12a, 0xcc4ccb169b808b51, 0x91fab7f9e5585a3d}},
    {"Blur",             1, {0x4db7a380140a02f3, 0x0f7673ecee4ce76d, 0xe4266cfea5ff2a16,
                             0x9aa7ad7bcb69ba9b, 0x7f81365f7584820b, 0x0b365fb745e54dcb}},
    {"Blur",             2, {0xa2b046e9f09bcd27, 0x521a01034ff02d71, 0x4140e1bd495f0108,
                             0x0469de8c1c23316f, 0xa3e175c78049ce4e, 0x35db48003b79e9d9}},
    {"Blur",             3, {0x5641bd6d6287066b, 0x834ef333ae558b0d, 0x02673a35bad14e03,
                             0xe3f11b12652d3f29, 0x53437604938ed84f, 0xe23ff306f63fb703}},
    {"Blur",             4, {0x6fd9bd47304bd32f, 0xe5529ff6ea28a8c2, 0x851ff2a8deab89a9,
                             0x418975c8e4a0f56b, 0xd392ad005e6cd566, 0xcd834cd5ee1ac9da}},
    {"RGB Mode",         2, {0xe6b58e28fe64a3fa, 0x434e4663786d8e2c, 0xf1f9e1df0d29f775,
                             0x935a71c91f0619f4, 0x00699e7b25424fb0, 0xb742aecc527d62c6}},
    {"RGB Mode",         3, {0x4a1f4f484bb079cc, 0x01ac50582d202a1b, 0x3a10f403343be0af,
                             0x523f3d61312bc553, 0x293ba2bd448690d3, 0xc2b5b5de5196b97d}},
    {"RGB Mode",         4, {0xc4c40a4f5fdf4d7a, 0xd311635f27e81eb5, 0x224396688886b390,
                             0x15f71dedb61cad61, 0xbbb05b5577f2cbed, 0x1adeac3aacb15a21}},
    {"RGB Mode",         5, {0x940d75fef7131591, 0xca86bc0da99b9599, 0x27ff1c6b783eb867,
                             0xe9fa270903c8bbe4, 0x552faf4cd650cb98, 0x44a477d580a11a3f}},
    {"Arcade",           2, {0xc351c2595558e7ec, 0x20b7cfdcd6a755b8, 0xf6d06fa418ca5869,
                             0xff40b996a5699d96, 0xa687fa180ddeeec7, 0xf3432f1432a90cd3}},
    {"Arcade",           3, {0xc9cf97856267311e, 0xd35c01fd66b727f3, 0x586f21058c283fae,
                             0x154ab72819b78f05, 0x10f3d728e5a6e276, 0x829ab8409587ef5d}},
    {"Arcade",           4, {0x61100fbb48ca07ea, 0x3e4a12e2951eaa47, 0x3bac542970f308cd,
                             0xed37e65a3f8a503e, 0xf9ba607da0017fae, 0xa339c4d3e48955ee}},
    {"Arcade",           5, {0xce93b979e3d767ee, 0xef2a9598a7b2e7dd, 0xa62da95c1d0fcd79,
                             0x3144571875c881a2, 0x6955d877e40d88d4, 0x04e2cfef041c5429}},
    {"Arcade 25%",       2, {0xa7effb898fd824af, 0x03d16b61f8ad2dee, 0xf74aa3d5f1a36a89,
                             0x0190dab5205acd1a, 0x6d1aff5c5b30b273, 0xf9d3a1319a42908d}},
    {"Arcade 25%",       3, {0xd01724c179623f74, 0x5c8936c10621b2bb, 0x0be17114b2dddbd5,
                             0x5644770b0b8a201f, 0x6070cb005ac3025d, 0x6900bc975828967e}},
    {"Arcade 25%",       4, {0x0e8ba466ce009351, 0x2443a098534c2e98, 0xddcaa88ccd241ec3,
                             0x886a40026903fd5d, 0xe3d5bdbfb005c84c, 0xbed15b24e436dfb9}},
    {"Arcade 25%",       5, {0xe96801998364b431, 0x7f9e347d519c4f6e, 0xef413e5aa90db0ad,
                             0x8ea1b01f22bde5b7, 0x90c61bcce1858296, 0xcc38c6381e18da98}},
    {"Arcade 50%",       2, {0xbd5badd6440f53cf, 0x98207634690646fe, 0xbf68beedfb6a0b83,
                             0xe2a39a48ac7326d3, 0x2aa4dc27d2da2c67, 0x1559d4a206217135}},
    {"Arcade 50%",       3, {0x5eafa8081587904a, 0xe5ff700d13fbe596, 0x574bcd877355d66f,
                             0x37775eefbb43bc69, 0x3e3832bb8ce78294, 0xadf6afad99b2ad78}},
    {"Arcade 50%",       4, {0x696cb72e49cd9d72, 0x80b3c86eca7ce92a, 0x290aa7ea79cb970b,
                             0x52d0d549093ad16f, 0xed8b027ef76fd6a3, 0x7166dcdd9890481b}},
    {"Arcade 50%",       5, {0x9c95287a97b11a9a, 0x559871b286834b7e, 0xdee745fc71632b23,
                             0x6b58890f9c9204f9, 0x3fc28c0925d0fa34, 0x05d355fcfd90bb72}},
    {"Arcade 75%",       2, {0x96a01995d1786ff1, 0xb244421542b28a30, 0xfd86b217300ca457,
                             0x870d454b55f955eb, 0xf9ebcc22acbdcdb8, 0x52f513968c8b796c}},
    {"Arcade 75%",       3, {0x442765f1303eb54b, 0xaa3b16d774ea0793, 0x621f973bde155fba,
                             0xb08bdbd03972e069, 0x56f2800bb75470df, 0x9e96e4ef45b74b3a}},
    {"Arcade 75%",       4, {0xe79469afb0d5c8e2, 0x6fe3f655ae7e2bae, 0x7b38f0ba6a9f3bd9,
                             0x6d2007f7a41fba32, 0x6ebce3c67d9ac5d4, 0x89f104e58ff210a8}},
    {"Arcade 75%",       5, {0x02abc0ee9c0539b6, 0xf8c2e40b9b20662c, 0xb91f7a3ed4122b85,
                             0xa93addaa4d65acf9, 0x2d580705295291ff, 0x92251576e7f43182}},
    {"2xSaI",            2, {0xe409bf86394be9d5, 0xaf33ff05cfe6873c, 0x7877a121d9cbbd68,
                             0x779ee2c267ba2306, 0x22ba6983f41527ae, 0x109c639fa52c0557}},
    {"2xSaI",            4, {0xfc785e1cb18abe10, 0xbcf414b82721c0cb, 0x3021239d719c1165,
                             0x962c077f9ffae0df, 0xefe3e09271289163, 0x149d556de151f623}},
    {"Super 2xSaI",      2, {0x9129375297ce2845, 0x488cb5e4f6dbc88e, 0x0c3ccf7619b50084,
                             0xb6c36b64266a09c7, 0xac1df2f52cda07fc, 0xc75c219c89861ea8}},
    {"Super 2xSaI",      4, {0xaaf00f5d5bf3b021, 0xd4fb239b692906b1, 0x9379be4fd621b9fc,
                             0xc3044f905b395e4d, 0xf79c2bb2814aec3b, 0xe948f6aa9ed343e0}},
    {"Super Eagle",      2, {0x0b47abedd0a43396, 0x5ccf0f643b553d75, 0x0df3ca373da6c548,
                             0x5990abdc2cc7376a, 0x0145129df415e518, 0x7b68020ff2701932}},
    {"Super Eagle",      4, {0xe603586cc5af7e15, 0x55272c8b2ed54ec8, 0xfc9db70de4930499,
                             0x58a57e3f1d9582fd, 0xc2344be0a433fae2, 0x93c75e8366840233}},
    {"Simple Smoothing", 2, {0x6cc445ca596eeb88, 0xaa9a09077c7ef70a, 0x48b489a83ee66216,
                             0x1dc6d093eaf83dcb, 0x000e5b252f327837, 0x4c2f068d08894fd5}},
    {"Simple Smoothing", 3, {0xac49a287e4b5b167, 0xd26b3284ac193beb, 0x46aebe2b5cdbcd7b,
                             0x3710440307dac6b1, 0xdddbbfe623fbde59, 0x9c5e3641ce1217cc}},
};
// clang-format on

// The frames the expectations were recorded from, in the order of sequences().
const uint64_t FRAMES[SEQUENCES] = {
    0x9750c68e7d08d8ab, // moving screens
    0xab3c0190deefb798, // new screens
    0xea676bda3e44165f, // synthetic 32x24
    0x6691ee6c50bf20b2, // synthetic 12x6
    0x7f2648d8b56833eb, // synthetic 16x5
    0x4457fe976bd928de, // synthetic 4x2
};

// Printing happens only when the variable is exactly "1". Unset or any other value means the tests
// check.
bool printing() {
    const char *p = std::getenv("OMBREL_GOLDEN_PRINT");
    return p && std::strcmp(p, "1") == 0;
}

// Matches size and name by content, not by pointer, and returns nullptr when no row fits.
const Expected *expected_of(const BlitterEntry &e) {
    for (const Expected &x : EXPECTED)
        if (x.size == e.size && std::strcmp(x.name, e.name) == 0) return &x;
    return nullptr;
}

// Always prints 16 zero-padded hex digits after "0x", which is 18 characters and the NUL, within
// 24.
std::string hex(uint64_t h) {
    char s[24];
    std::snprintf(s, sizeof s, "0x%016" PRIx64, h);
    return s;
}

// Prints a row in EXPECTED's layout so it can be pasted in. %-19s pads the quoted name and its
// comma to 19 characters, the width of "\"Simple Smoothing\",".
void print_row(const BlitterEntry &e, const uint64_t (&h)[SEQUENCES]) {
    const std::string name = "\"" + std::string(e.name) + "\",";
    std::printf("    {%-19s %d, {0x%016" PRIx64 ", 0x%016" PRIx64 ", 0x%016" PRIx64 ",\n"
                "                             0x%016" PRIx64 ", 0x%016" PRIx64 ", 0x%016" PRIx64
                "}},\n",
                name.c_str(), e.size, h[0], h[1], h[2], h[3], h[4], h[5]);
}

// The frames come first: when they are made differently, every scaler's hash on them changes
// too, and that is not a scaler's fault.
TEST(GoldenFrames, AreThoseTheExpectationsWereRecordedFrom) {
    // This ASSERT keeps FRAMES[s] within range in the loop below.
    ASSERT_EQ(sequences().size(), (size_t)SEQUENCES);
    for (int s = 0; s < SEQUENCES; ++s) {
        const Sequence &q = sequences()[(size_t)s];
        // In printing mode each line is laid out like a FRAMES entry and nothing is checked.
        if (printing()) {
            std::printf("    0x%016" PRIx64 ", // %s\n", frames_hash(q), q.what.c_str());
            continue;
        }
        EXPECT_EQ(frames_hash(q), FRAMES[s])
            << q.what << ": these are not the frames the expectations were recorded from. If "
               "they are meant to change and no scaler changed, print the tables again with "
               "OMBREL_GOLDEN_PRINT=1";
    }
}

// Each name becomes one Golden test, which covers every size the list has under that name.
const char *const FILTERS[] = {
    "Plain",          "Horizontal",       "Horizontal 25%",   "Horizontal 50%",
    "Horizontal 75%", "Vertical",         "Vertical 25%",     "Vertical 50%",
    "Vertical 75%",   "Interleaved",      "Interpolated",     "Interpolated 25%",
    "Interpolated 50%", "Interpolated 75%", "Blur",           "RGB Mode",
    "Arcade",         "Arcade 25%",       "Arcade 50%",       "Arcade 75%",
    "2xSaI",          "Super 2xSaI",      "Super Eagle",      "Simple Smoothing",
};

// Every filter of the list but HQ2X to HQ4X has its rows and its test, and every row is in
// the list.
TEST(GoldenTable, CoversTheList) {
    // scaler_list ends at the first entry with size 0. Equal counts, together with a row for each
    // entry, leave no row unused as long as no two entries share a name and size.
    int entries = 0;
    for (const BlitterEntry *e = scaler_list(); e->size; ++e) {
        // Entries whose names begin with "HQ" are left to their own tests.
        if (std::strncmp(e->name, "HQ", 2) == 0) continue;
        EXPECT_NE(expected_of(*e), nullptr) << e->name << " " << e->size << "x has no row";
        EXPECT_NE(std::find_if(std::begin(FILTERS), std::end(FILTERS),
                               [&](const char *f) { return std::strcmp(f, e->name) == 0; }),
                  std::end(FILTERS))
            << e->name << " is not among the filters tested";
        ++entries;
    }
    EXPECT_EQ(entries, (int)std::size(EXPECTED));
}

// The parameter is a filter name from FILTERS.
class Golden : public testing::TestWithParam<const char *> {};

TEST_P(Golden, OutputAndDeltaBufferAsRecorded) {
    // checked counts the list entries with this name. A name in FILTERS that the list lacks fails
    // the EXPECT_GT at the end.
    int checked = 0;
    for (const BlitterEntry *e = scaler_list(); e->size; ++e) {
        if (std::strcmp(e->name, GetParam()) != 0) continue;
        ++checked;
        const Expected *x = expected_of(*e);
        // Hashes are printed even for sizes that have no row yet, so a new filter can get its row.
        if (printing()) {
            uint64_t h[SEQUENCES];
            for (int s = 0; s < SEQUENCES; ++s)
                h[s] = run_hash(*e, sequences()[(size_t)s]);
            print_row(*e, h);
            continue;
        }
        // The ASSERT ends this test at the first size that has no row.
        ASSERT_NE(x, nullptr) << e->name << " " << e->size << "x has no row";
        for (int s = 0; s < SEQUENCES; ++s) {
            const Sequence &q = sequences()[(size_t)s];
            // When the frames differ, this sequence is skipped for this size and the mismatch is
            // reported without running the scaler.
            if (frames_hash(q) != FRAMES[s]) {
                ADD_FAILURE() << q.what << ": not the recorded frames (see GoldenFrames)";
                continue;
            }
            const uint64_t h = run_hash(*e, q);
            // ADD_FAILURE lets the loop go on, so every sequence and size that differs is reported
            // in one run.
            if (h != x->hash[s])
                ADD_FAILURE() << e->name << " " << e->size << "x, " << q.what << ": hash "
                              << hex(h) << " where " << hex(x->hash[s])
                              << " was recorded; the output buffer, the delta buffer or the "
                                 "source differs after some call, on zeroed or on poisoned "
                                 "buffers";
        }
    }
    EXPECT_GT(checked, 0);
}


// gtest names accept only letters, digits and underscores. Here '%' becomes "pct" and any other
// character becomes '_', so "Arcade 25%" becomes Arcade_25pct and "2xSaI" stays 2xSaI.
INSTANTIATE_TEST_SUITE_P(EveryFilter, Golden, testing::ValuesIn(FILTERS),
                         [](const testing::TestParamInfo<const char *> &info) {
                             std::string s;
                             for (const char *c = info.param; *c; ++c)
                                 s += *c == '%' ? std::string("pct")
                                      : std::isalnum((unsigned char)*c) ? std::string(1, *c)
                                                                        : std::string("_");
                             return s;
                         });

} // namespace
