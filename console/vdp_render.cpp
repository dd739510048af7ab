// console/vdp_render.cpp: the video chip's scan-line renderer: each line's background
// (graphics I, text, graphics II, multicolour) and its sprites, with the sprite status bits.
// A line's background is kept and drawn again only when something it is drawn from changed.
//
// Every VRAM index is masked to 14 bits where it is formed: the bases and masks may come
// unchecked from a game state file, and no value of them may reach outside VRAM.
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "console/vdp.h"

uint8_t tesquin_show_background = 1;
uint8_t tesquin_show_sprites = 1;

// clang-format off
const Pixel555 vdp_palette[16] = {
    /*  0 transparent */ 0x0000, /*  1 black      */ 0x0000,
    /*  2 med. green  */ 0x1304, /*  3 lt. green  */ 0x338C,
    /*  4 dark blue   */ 0x109C, /*  5 lt. blue   */ 0x219C,
    /*  6 dark red    */ 0x5084, /*  7 cyan       */ 0x231C,
    /*  8 med. red    */ 0x7084, /*  9 lt. red    */ 0x718C,
    /* 10 dk. yellow  */ 0x6304, /* 11 lt. yellow */ 0x6310,
    /* 12 dark green  */ 0x1204, /* 13 magenta    */ 0x6114,
    /* 14 grey        */ 0x5294, /* 15 white      */ 0x739C,
};
// clang-format on

// Every table read goes through a local copy of the VRAM pointer and the table values are
// kept in locals: the pixel stores may alias anything, and would make the compiler reload a
// global after each.
static inline uint8_t at(const uint8_t *vram, uint64_t index) { return vram[index & VDP_VRAM_MASK]; }

// ---- Pixels eight at a time ----
//
// A pattern byte's eight pixels are one 16-byte vector (a GCC vector type: SSE2 on x86-64,
// the processor's own vectors or plain words elsewhere). A vector holds its pixels in memory
// order, lane 0 leftmost.
typedef Pixel555 Pixels8 __attribute__((vector_size(16)));

static Pixels8 eight_of(Pixel555 colour) {
    Pixels8 v;
    for (int i = 0; i < 8; i++)
        v[i] = colour;
    return v;
}

static inline void store8(Pixel555 *out, Pixels8 v) { std::memcpy(out, &v, sizeof v); }

// A pattern byte as a mask of eight pixels: all ones where the bit is set, bit 7 leftmost.
struct PatternMasks {
    Pixels8 of[256];
    PatternMasks() {
        for (int b = 0; b < 256; b++)
            for (int i = 0; i < 8; i++)
                of[b][i] = ((b >> (7 - i)) & 1) ? 0xFFFF : 0x0000;
    }
};
static const PatternMasks pattern_masks;

// A colour byte (foreground in the high nibble, background in the low) as the background
// eight times over and the bits in which the foreground differs; colour 0 is the backdrop.
// The 31 bytes with a colour-0 nibble are worked out again when the backdrop changes.
struct ColourPair {
    Pixels8 background, differ;
};
static ColourPair colour_pairs[256];
static int colour_pairs_backdrop = -1;

static void colours_for_backdrop(int backdrop) {
    if (backdrop == colour_pairs_backdrop) return;
    const bool all = colour_pairs_backdrop < 0;
    for (int c = 0; c < 256; c++) {
        if (!all && (c & 0x0F) && (c & 0xF0)) continue;
        const Pixels8 fg = eight_of(vdp_palette[(c >> 4) ? c >> 4 : backdrop]);
        const Pixels8 bg = eight_of(vdp_palette[(c & 15) ? c & 15 : backdrop]);
        colour_pairs[c] = {bg, fg ^ bg};
    }
    colour_pairs_backdrop = backdrop;
}

// One pattern byte as 8 pixels: a 1-bit takes the foreground, a 0-bit the background.
static inline void draw_pattern8(Pixel555 *out, uint8_t pattern, const ColourPair &colour) {
    store8(out, colour.background ^ (colour.differ & pattern_masks.of[pattern]));
}

// A whole line copied as 32 vectors (the compiler's own copy of 512 bytes starts slowly).
static inline void copy_line(Pixel555 *out, const Pixel555 *from) {
#pragma GCC unroll 32
    for (int i = 0; i < VDP_SCREEN_WIDTH; i += 8) {
        Pixels8 v;
        std::memcpy(&v, from + i, sizeof v);
        store8(out + i, v);
    }
}

static inline void fill(Pixel555 *out, int count, Pixel555 colour) {
    const Pixels8 v = eight_of(colour);
    for (int i = 0; i + 8 <= count; i += 8)
        store8(out + i, v);
}

// ---- Backgrounds ----

// A table read: straight from the index where the caller has checked that no index of the
// line passes the end of VRAM, wrapped to 14 bits otherwise.
template <bool WRAPS> static inline uint8_t read(const uint8_t *vram, uint64_t index) {
    return WRAPS ? vram[index & VDP_VRAM_MASK] : vram[index];
}

// Whether a read from start (below 16 KB) up to reach bytes on stays inside VRAM.
static inline bool inside(uint64_t start, uint64_t reach) { return start + reach < VDP_VRAM_SIZE; }

template <bool WRAPS>
static void graphics1_line(const uint8_t *vram, Pixel555 *row_out, uint64_t names,
                           uint64_t patterns, uint64_t colours) {
    for (int c = 0; c < 32; c++) {
        const uint8_t name = read<WRAPS>(vram, names + c);
        const uint8_t pattern = read<WRAPS>(vram, patterns + uint64_t(name) * 8);
        draw_pattern8(row_out + 8 * c, pattern, colour_pairs[read<WRAPS>(vram, colours + name / 8)]);
    }
}

static void draw_graphics1(Pixel555 *row_out, int row, int r) {
    const uint64_t names = (vdp_name_base + uint64_t(row) * 32) & VDP_VRAM_MASK;
    const uint64_t patterns = (vdp_pattern_base + uint64_t(r)) & VDP_VRAM_MASK;
    const uint64_t colours = vdp_color_base & VDP_VRAM_MASK;
    if (inside(names, 31) && inside(patterns, 255 * 8) && inside(colours, 31))
        graphics1_line<false>(vdp_vram, row_out, names, patterns, colours);
    else
        graphics1_line<true>(vdp_vram, row_out, names, patterns, colours);
}

// 40 columns of 6 pixels between two 8-pixel borders in the backdrop colour. Each column is
// written as eight pixels, its last two overwritten by the next column or the right border.
static void draw_text(Pixel555 *row_out, int row, int r) {
    const uint8_t *const vram = vdp_vram;
    const ColourPair colour = colour_pairs[vdp_registers[7]];
    const uint64_t names = vdp_name_base + uint64_t(row) * 40;
    const uint64_t patterns = vdp_pattern_base + uint64_t(r);
    Pixel555 *out = row_out + 8;
    for (int c = 0; c < 40; c++, out += 6)
        draw_pattern8(out, at(vram, patterns + uint64_t(at(vram, names + c)) * 8), colour);
    const Pixels8 border = colour_pairs[0].background;
    store8(row_out, border);
    store8(row_out + 248, border);
}

template <bool WRAPS>
static void graphics2_line(const uint8_t *vram, Pixel555 *row_out, uint64_t names,
                           uint64_t patterns, uint64_t colours, uint64_t third,
                           uint64_t pattern_mask, uint64_t color_mask) {
    for (int c = 0; c < 32; c++) {
        const uint64_t index = read<WRAPS>(vram, names + c) + third;
        const uint8_t pattern = read<WRAPS>(vram, patterns + (index & pattern_mask) * 8);
        const uint8_t colour = read<WRAPS>(vram, colours + (index & color_mask) * 8);
        draw_pattern8(row_out + 8 * c, pattern, colour_pairs[colour]);
    }
}

// The chip masks a name's pattern index with register 3's low bits as well as register 4's:
// the colour mask's low eight bits reach the pattern index too. `vdp_pattern_mask` holds
// register 4's part (its low eight bits set), so the two are combined here.
static void draw_graphics2(Pixel555 *row_out, int line, int row, int r) {
    const uint64_t third = uint64_t(line / 64) * 256;
    const uint64_t names = (vdp_name_base + uint64_t(row) * 32) & VDP_VRAM_MASK;
    const uint64_t pattern_mask = vdp_pattern_mask & (vdp_color_mask | 0x300);
    const uint64_t patterns = (vdp_pattern_base + uint64_t(r)) & VDP_VRAM_MASK;
    const uint64_t colours = (vdp_color_base + uint64_t(r)) & VDP_VRAM_MASK;
    // A masked index is never above the unmasked one, third + 255.
    const uint64_t reach = (third + 255) * 8;
    if (inside(names, 31) && inside(patterns, reach) && inside(colours, reach))
        graphics2_line<false>(vdp_vram, row_out, names, patterns, colours, third, pattern_mask,
                              vdp_color_mask);
    else
        graphics2_line<true>(vdp_vram, row_out, names, patterns, colours, third, pattern_mask,
                             vdp_color_mask);
}

// A name's colour pair is drawn as the pattern 0xF0: the high nibble's colour on the left
// four pixels, the low nibble's on the right four.
static void draw_multicolor(Pixel555 *row_out, int row, int r) {
    const uint8_t *const vram = vdp_vram;
    const uint64_t names = vdp_name_base + uint64_t(row) * 32;
    const uint64_t pair = vdp_pattern_base + uint64_t(row & 3) * 2 + (r >= 4 ? 1 : 0);
    for (int c = 0; c < 32; c++)
        draw_pattern8(row_out + 8 * c, 0xF0,
                      colour_pairs[at(vram, pair + uint64_t(at(vram, names + c)) * 8)]);
}

// ---- Sprites ----

// Rows of the flag plane that hold a flag; a clean row is not cleared again.
static bool sprite_row_used[VDP_SCREEN_HEIGHT];

// Pattern byte to 16 bits with every bit doubled, for magnified sprites: bit 7 becomes bits
// 15 and 14.
struct DoubledBits {
    uint16_t bits[256];
    DoubledBits() {
        for (int b = 0; b < 256; b++) {
            bits[b] = 0;
            for (int i = 0; i < 8; i++)
                if (b & (1 << i)) bits[b] = uint16_t(bits[b] | (3u << (2 * i)));
        }
    }
};
static const DoubledBits doubled;

// Whether a sprite whose Y byte is y covers the line: its top is y + 1, or y - 255 for y above
// 0xD0; in 8-bit arithmetic line - top is line - y - 1 in both cases, and lies below the
// sprite's height exactly on the lines it covers.
static inline bool covers(uint8_t y, int line, unsigned height) {
    return uint8_t(line - y - 1) < height;
}

#if defined(__SSE2__)
// The Y bytes of 16 attribute entries (every fourth byte from entries), in order.
static inline __m128i y_bytes16(const uint8_t *entries) {
    const __m128i low_bytes = _mm_set1_epi32(0xFF);
    const __m128i *at = reinterpret_cast<const __m128i *>(entries);
    const __m128i q0 = _mm_and_si128(_mm_loadu_si128(at), low_bytes);
    const __m128i q1 = _mm_and_si128(_mm_loadu_si128(at + 1), low_bytes);
    const __m128i q2 = _mm_and_si128(_mm_loadu_si128(at + 2), low_bytes);
    const __m128i q3 = _mm_and_si128(_mm_loadu_si128(at + 3), low_bytes);
    return _mm_packus_epi16(_mm_packs_epi32(q0, q1), _mm_packs_epi32(q2, q3));
}
#endif

// The walk of the attribute table for a line: bit n of the result is set for every sprite n
// before the end marker that covers the line; *end is the end marker's entry, or 32.
static uint32_t sprites_covering(const uint8_t *vram, uint64_t attributes, int line,
                                 unsigned height, int *end) {
    const uint64_t first = attributes & VDP_VRAM_MASK;
#if defined(__SSE2__)
    if (first + 4 * VDP_MAX_SPRITES <= VDP_VRAM_SIZE) {
        // The 32 Y bytes (every fourth byte) gathered into two vectors and tested at once.
        const uint8_t *table = vram + first;
        const __m128i marker = _mm_set1_epi8(char(VDP_SPRITE_END));
        const __m128i before = _mm_set1_epi8(char(line - 1));
        const __m128i last_row = _mm_set1_epi8(char(height - 1));
        const __m128i y0 = y_bytes16(table), y1 = y_bytes16(table + 64);
        const __m128i row0 = _mm_sub_epi8(before, y0), row1 = _mm_sub_epi8(before, y1);
        const uint32_t ends = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(y0, marker))) |
                              uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(y1, marker))) << 16;
        const uint32_t covering =
            uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(row0, last_row), row0))) |
            uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(row1, last_row), row1))) << 16;
        *end = ends ? __builtin_ctz(ends) : VDP_MAX_SPRITES;
        return ends ? covering & ((1u << *end) - 1) : covering;
    }
#endif
    uint32_t covering = 0;
    int n = 0;
    for (; n < VDP_MAX_SPRITES; n++) {
        const uint8_t y = at(vram, first + 4 * uint64_t(n));
        if (y == VDP_SPRITE_END) break;
        if (covers(y, line, height)) covering |= 1u << n;
    }
    *end = n;
    return covering;
}

// The sprites of one line, from the attribute and generator tables as they stand when the
// line is drawn, in attribute order: the lower number wins where sprites overlap, colour-0
// sprites still collide and count, and at most four sprites are drawn on the line. The
// status bits are set as the chip sets them while it draws: the collision flag when two set
// pixels meet; the fifth-sprite flag with the fifth sprite's number when none is held yet;
// while no fifth-sprite flag is held, the number of sprites walked before the end marker (31
// at most). The status read clears the flags; nothing else does.
static void vdp_sprite_line(Pixel555 *row_out, int line) {
    const uint8_t *const vram = vdp_vram;
    const uint64_t attributes = vdp_sprite_attribute_base;
    const uint64_t generators = vdp_sprite_pattern_base;
    const uint8_t r1 = vdp_registers[1];
    const bool large = (r1 & 2) != 0, magnified = (r1 & 1) != 0;
    const unsigned height = (large ? 16u : 8u) << (magnified ? 1 : 0);

    int end;
    uint32_t covering = sprites_covering(vram, attributes, line, height, &end);
    int shown[VDP_SPRITES_PER_LINE];
    int count = 0, fifth = -1;
    for (; covering; covering &= covering - 1) {
        const int n = __builtin_ctz(covering);
        if (count == VDP_SPRITES_PER_LINE) {
            fifth = n; // the fifth sprite on the line is not drawn; the chip stops here
            break;
        }
        shown[count++] = n;
    }

    uint8_t status = vdp_status;
    uint8_t *const flags = vdp_sprite_flags + line * VDP_SCREEN_WIDTH;
    if (count || sprite_row_used[line]) std::memset(flags, 0, VDP_SCREEN_WIDTH);
    sprite_row_used[line] = count != 0;
    const bool show = tesquin_show_sprites != 0;
    for (int s = 0; s < count; s++) {
        const uint64_t entry = attributes + 4 * uint64_t(shown[s]);
        const uint8_t attribute = at(vram, entry + 3);
        const int x = at(vram, entry + 1) - ((attribute & 0x80) ? 32 : 0);
        const uint8_t colour = attribute & 0x0F;
        const Pixel555 pixel = vdp_palette[colour];
        const uint8_t name = large ? (at(vram, entry + 2) & 0xFC) : at(vram, entry + 2);
        const int row = uint8_t(line - at(vram, entry) - 1) >> (magnified ? 1 : 0);
        const uint64_t pattern = generators + uint64_t(name) * 8 + uint64_t(row);
        // The line's pattern row, leftmost pixel in bit 31, one bit per column covered.
        const uint8_t left = at(vram, pattern), right = large ? at(vram, pattern + 16) : 0;
        uint32_t bits = magnified ? (uint32_t(doubled.bits[left]) << 16) | doubled.bits[right]
                                  : (uint32_t(left) << 24) | (uint32_t(right) << 16);
        // Columns off either edge are dropped.
        if (x < 0) bits = (x <= -32) ? 0 : bits << -x;
        const int from = x < 0 ? 0 : x;
        if (from + 32 > VDP_SCREEN_WIDTH) bits &= ~0u << (from + 32 - VDP_SCREEN_WIDTH);
        while (bits) {
            const int i = __builtin_clz(bits);
            bits &= ~(0x80000000u >> i);
            uint8_t &f = flags[from + i];
            if (f)
                status |= VDP_STATUS_COLLISION;
            else
                f = VDP_FLAG_SPRITE_PIXEL;
            if (colour && !(f & VDP_FLAG_SPRITE_DRAWN)) {
                f |= VDP_FLAG_SPRITE_DRAWN;
                if (show) row_out[from + i] = pixel;
            }
        }
    }

    if (!(status & VDP_STATUS_FIFTH_SPRITE)) {
        if (fifth >= 0)
            status = uint8_t((status & (VDP_STATUS_INTERRUPT | VDP_STATUS_COLLISION)) |
                             VDP_STATUS_FIFTH_SPRITE | fifth);
        else
            status = uint8_t((status & 0xE0) | (end < 31 ? end : 31));
    }
    vdp_status = status;
}

// ---- Lines kept ----

constexpr int VDP_VRAM_BLOCKS = VDP_VRAM_SIZE / 256;

static uint64_t lines_drawn; // vdp_render calls so far
// lines_drawn when a byte of each block last changed: [0-7] a byte of that index modulo 8,
// [8] any byte.
static uint64_t block_changed[VDP_VRAM_BLOCKS][9];
// The blocks changed since the last comparison of VRAM, by the same classes; those changed
// between the two comparisons before; and the lines_drawn of the last two comparisons. Every
// change counted from `compared_before` on is in one of the two sets.
static uint64_t blocks_changed[9], blocks_changed_before[9];
static uint64_t compared_before, compared_last;
static uint8_t vram_known[VDP_VRAM_SIZE]; // VRAM as the renderer last knew it

void vdp_vram_changed(uint16_t address, uint8_t value) {
    const unsigned block = address >> 8, index_class = address & 7;
    vram_known[address] = value;
    block_changed[block][index_class] = lines_drawn;
    block_changed[block][8] = lines_drawn;
    blocks_changed[index_class] |= 1ull << block;
    blocks_changed[8] |= 1ull << block;
}

// Everything besides VRAM that a line's background is drawn from.
struct BackgroundKey {
    uint64_t names, patterns, colours, pattern_mask, colour_mask;
    int mode;         // the mode drawn: -1 display blanked, -2 background layer off
    uint8_t register7; // the text colours and the backdrop
    bool operator==(const BackgroundKey &) const = default;
};

// The VRAM a line reads: every byte of some blocks (its names, graphics I colours), and in
// others only the bytes of one class (index modulo 8) each: a line's pattern bytes are its
// pattern table start plus eight times a name, and so are graphics II colour bytes.
struct LineReads {
    uint64_t whole, patterns, colours; // bit n: block n
    uint8_t pattern_class, colour_class;
};

struct KeptLine {
    BackgroundKey key;
    LineReads reads;
    uint64_t drawn; // lines_drawn when it was drawn
    bool valid;
};
static KeptLine kept[VDP_SCREEN_HEIGHT];
alignas(16) static Pixel555 kept_pixels[VDP_SCREEN_HEIGHT][VDP_SCREEN_WIDTH];
static int last_line_drawn = -2;

// The blocks holding length bytes (1 to 16384) from start, wrapping at the end of VRAM.
static uint64_t blocks_of(uint64_t start, uint64_t length) {
    const unsigned first = unsigned((start & VDP_VRAM_MASK) >> 8);
    const unsigned count = unsigned((((start & 0xFF) + length - 1) >> 8) + 1);
    if (count >= VDP_VRAM_BLOCKS) return ~0ull;
    const uint64_t run = (1ull << count) - 1;
    return (run << first) | (first ? run >> (VDP_VRAM_BLOCKS - first) : 0);
}

// What a line of the keyed background reads.
static LineReads line_reads(const BackgroundKey &k, int line) {
    const uint64_t row = uint64_t(line / 8), r = uint64_t(line % 8);
    const uint64_t all_names = 255 * 8 + 1; // from name 0's byte to name 255's
    switch (k.mode) {
    case VDP_MODE_GRAPHICS1:
        return {blocks_of(k.names + row * 32, 32) | blocks_of(k.colours, 32),
                blocks_of(k.patterns + r, all_names), 0, uint8_t((k.patterns + r) & 7), 0};
    case VDP_MODE_TEXT:
        return {blocks_of(k.names + row * 40, 40), blocks_of(k.patterns + r, all_names), 0,
                uint8_t((k.patterns + r) & 7), 0};
    case VDP_MODE_GRAPHICS2: {
        // A masked index is never above the unmasked one, third + 255.
        const uint64_t reach = (uint64_t(line / 64) * 256 + 255) * 8 + 1;
        return {blocks_of(k.names + row * 32, 32), blocks_of(k.patterns + r, reach),
                blocks_of(k.colours + r, reach), uint8_t((k.patterns + r) & 7),
                uint8_t((k.colours + r) & 7)};
    }
    case VDP_MODE_MULTICOLOR: {
        const uint64_t pairs = k.patterns + (row & 3) * 2 + (r >= 4 ? 1 : 0);
        return {blocks_of(k.names + row * 32, 32), blocks_of(pairs, all_names), 0,
                uint8_t(pairs & 7), 0};
    }
    default: return {0, 0, 0, 0, 0};
    }
}

// Finds the VRAM changes made other than through the data port, block by block.
__attribute__((noinline)) static void compare_known_vram() {
    std::memcpy(blocks_changed_before, blocks_changed, sizeof blocks_changed_before);
    std::memset(blocks_changed, 0, sizeof blocks_changed);
    compared_before = compared_last;
    compared_last = lines_drawn;
    const uint8_t *const vram = vdp_vram;
    if (std::memcmp(vram, vram_known, VDP_VRAM_SIZE) == 0) return;
    for (int b = 0; b < VDP_VRAM_BLOCKS; b++) {
        const uint32_t at = uint32_t(b) * 256;
        if (std::memcmp(vram + at, vram_known + at, 256) == 0) continue;
        std::memcpy(vram_known + at, vram + at, 256);
        for (int c = 0; c < 9; c++) {
            block_changed[b][c] = lines_drawn;
            blocks_changed[c] |= 1ull << b;
        }
    }
}

// Whether none of the blocks changed after `drawn` in the given class (8: any byte). A change
// counted at the same lines_drawn came before the line was drawn. For a line drawn since
// the comparison before last, only the blocks changed since then need their times looked at.
static inline bool unchanged(uint64_t blocks, int kind, uint64_t drawn) {
    if (drawn >= compared_before) blocks &= blocks_changed[kind] | blocks_changed_before[kind];
    for (; blocks; blocks &= blocks - 1)
        if (block_changed[__builtin_ctzll(blocks)][kind] > drawn) return false;
    return true;
}

static bool unchanged_since(const KeptLine &k) {
    return unchanged(k.reads.whole, 8, k.drawn) &&
           unchanged(k.reads.patterns, k.reads.pattern_class, k.drawn) &&
           unchanged(k.reads.colours, k.reads.colour_class, k.drawn);
}

static void draw_background(Pixel555 *row_out, int line, int mode) {
    const int row = line / 8, r = line % 8;
    switch (mode) {
    case VDP_MODE_GRAPHICS1: draw_graphics1(row_out, row, r); break;
    case VDP_MODE_TEXT: draw_text(row_out, row, r); break;
    case VDP_MODE_GRAPHICS2: draw_graphics2(row_out, line, row, r); break;
    case VDP_MODE_MULTICOLOR: draw_multicolor(row_out, row, r); break;
    case -2: fill(row_out, VDP_SCREEN_WIDTH, 0); break;
    // A blanked display, and the modes with two or more mode bits, show the backdrop.
    default: fill(row_out, VDP_SCREEN_WIDTH, vdp_palette[vdp_registers[7] & 15]); break;
    }
}

// Kept apart from vdp_render, whose usual path is a kept line.
__attribute__((noinline)) static void draw_and_keep(Pixel555 *row_out, int line,
                                                    const BackgroundKey &key) {
    colours_for_backdrop(vdp_registers[7] & 15);
    draw_background(row_out, line, key.mode);
    copy_line(kept_pixels[line], row_out);
    kept[line] = {key, line_reads(key, line), lines_drawn, true};
}

// ---- The line ----

void vdp_render(Pixel555 *video, int line) {
    if (line < 0 || line >= VDP_SCREEN_HEIGHT) return;
    Pixel555 *row_out = video + line * VDP_SCREEN_WIDTH;
    if (line != last_line_drawn + 1) compare_known_vram();
    last_line_drawn = line;

    // Every pixel of the line is written: the background, the backdrop or black.
    const uint8_t r1 = vdp_registers[1];
    const BackgroundKey key = {vdp_name_base,
                               vdp_pattern_base,
                               vdp_color_base,
                               vdp_pattern_mask,
                               vdp_color_mask,
                               !tesquin_show_background ? -2 : (r1 & 0x40) ? int(vdp_mode) : -1,
                               vdp_registers[7]};
    KeptLine &k = kept[line];
    if (k.valid && k.key == key && unchanged_since(k)) {
        copy_line(row_out, kept_pixels[line]);
        k.drawn = lines_drawn; // as good as drawn now
    } else {
        draw_and_keep(row_out, line, key);
    }
    lines_drawn++;

    if ((r1 & 0x50) == 0x40) vdp_sprite_line(row_out, line);
}
