// console/vdp_render.cpp: the video chip's scan-line renderer: each line's background
// (graphics I, text, graphics II, multicolour) and its sprites, with the sprite status bits.
//
// Every VRAM index is masked to 14 bits where it is formed: the bases and masks may come
// unchecked from a game state file, and no value of them may reach outside VRAM.
#include <cstring>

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

static inline uint8_t vram_at(uint64_t index) { return vdp_vram[index & VDP_VRAM_MASK]; }

// Eight pixels of one pattern byte, bit 7 leftmost: a 1-bit takes fg, a 0-bit bg.
static inline void draw_pattern8(Pixel555 *out, uint8_t pattern, Pixel555 fg, Pixel555 bg) {
    for (int bit = 7; bit >= 0; bit--)
        *out++ = ((pattern >> bit) & 1) ? fg : bg;
}

static inline void fill(Pixel555 *out, int count, Pixel555 colour) {
    for (int i = 0; i < count; i++)
        out[i] = colour;
}

// Each mode draws through `colours`: the palette with colour 0, transparent, replaced by the
// backdrop colour of the moment.
static void draw_graphics1(Pixel555 *row_out, int row, int r, const Pixel555 *colours) {
    const uint64_t names = vdp_name_base + uint64_t(row) * 32;
    for (int c = 0; c < 32; c++) {
        const uint8_t name = vram_at(names + c);
        const uint8_t pattern = vram_at(vdp_pattern_base + uint64_t(name) * 8 + r);
        const uint8_t colour = vram_at(vdp_color_base + name / 8);
        draw_pattern8(row_out + 8 * c, pattern, colours[colour >> 4], colours[colour & 15]);
    }
}

// 40 columns of 6 pixels between two 8-pixel borders in the backdrop colour.
static void draw_text(Pixel555 *row_out, int row, int r, const Pixel555 *colours) {
    const Pixel555 fg = colours[vdp_registers[7] >> 4];
    const Pixel555 bg = colours[vdp_registers[7] & 15];
    const uint64_t names = vdp_name_base + uint64_t(row) * 40;
    fill(row_out, 8, colours[0]);
    fill(row_out + 248, 8, colours[0]);
    Pixel555 *out = row_out + 8;
    for (int c = 0; c < 40; c++) {
        const uint8_t name = vram_at(names + c);
        const uint8_t pattern = vram_at(vdp_pattern_base + uint64_t(name) * 8 + r);
        for (int bit = 7; bit >= 2; bit--)
            *out++ = ((pattern >> bit) & 1) ? fg : bg;
    }
}

// The chip masks a name's pattern index with register 3's low bits as well as register 4's:
// the colour mask's low eight bits reach the pattern index too. `vdp_pattern_mask` holds
// register 4's part (its low eight bits set), so the two are combined here.
static void draw_graphics2(Pixel555 *row_out, int line, int row, int r, const Pixel555 *colours) {
    const uint64_t third = uint64_t(line / 64);
    const uint64_t names = vdp_name_base + uint64_t(row) * 32;
    const uint64_t pattern_mask = vdp_pattern_mask & (vdp_color_mask | 0x300);
    for (int c = 0; c < 32; c++) {
        const uint64_t index = vram_at(names + c) + 256 * third;
        const uint8_t pattern = vram_at(vdp_pattern_base + (index & pattern_mask) * 8 + r);
        const uint8_t colour = vram_at(vdp_color_base + (index & vdp_color_mask) * 8 + r);
        draw_pattern8(row_out + 8 * c, pattern, colours[colour >> 4], colours[colour & 15]);
    }
}

static void draw_multicolor(Pixel555 *row_out, int row, int r, const Pixel555 *colours) {
    const uint64_t names = vdp_name_base + uint64_t(row) * 32;
    const uint64_t pair = uint64_t(row & 3) * 2 + (r >= 4 ? 1 : 0);
    for (int c = 0; c < 32; c++) {
        const uint8_t name = vram_at(names + c);
        const uint8_t pair_colours = vram_at(vdp_pattern_base + uint64_t(name) * 8 + pair);
        const Pixel555 left = colours[pair_colours >> 4], right = colours[pair_colours & 15];
        Pixel555 *out = row_out + 8 * c;
        out[0] = out[1] = out[2] = out[3] = left;
        out[4] = out[5] = out[6] = out[7] = right;
    }
}

// A pixel of the sprite in the given colour at column x of the line, on screen.
static inline void sprite_pixel(Pixel555 *row_out, uint8_t *flags, int x, uint8_t colour) {
    if (flags[x])
        vdp_status |= VDP_STATUS_COLLISION;
    else
        flags[x] = VDP_FLAG_SPRITE_PIXEL;
    if (colour && !(flags[x] & VDP_FLAG_SPRITE_DRAWN)) {
        flags[x] |= VDP_FLAG_SPRITE_DRAWN;
        if (tesquin_show_sprites) row_out[x] = vdp_palette[colour];
    }
}

// The sprites of one line, from the attribute and generator tables as they stand when the
// line is drawn, in attribute order: the lower number wins where sprites overlap, colour-0
// sprites still collide and count, and at most four sprites are drawn on the line. The
// status bits are set as the chip sets them while it draws: the collision flag when two set
// pixels meet; the fifth-sprite flag with the fifth sprite's number when none is held yet;
// while no fifth-sprite flag is held, the number of sprites walked before the end marker (31
// at most). The status read clears the flags; nothing else does.
static void vdp_sprite_line(Pixel555 *row_out, int line) {
    const uint8_t r1 = vdp_registers[1];
    const int size = (r1 & 2) ? 16 : 8;
    const int zoom = (r1 & 1) ? 2 : 1;
    uint8_t *flags = vdp_sprite_flags + line * VDP_SCREEN_WIDTH;
    std::memset(flags, 0, VDP_SCREEN_WIDTH);
    int drawn = 0, n = 0;
    for (; n < VDP_MAX_SPRITES; n++) {
        const uint64_t entry = vdp_sprite_attribute_base + 4 * uint64_t(n);
        const uint8_t y = vram_at(entry);
        if (y == VDP_SPRITE_END) break;
        const int top = (y <= VDP_SPRITE_END) ? y + 1 : y - 255;
        const int k = line - top;
        if (k < 0 || k >= size * zoom) continue;
        if (drawn == VDP_SPRITES_PER_LINE) {
            // The fifth sprite on the line: not drawn; the chip stops looking here.
            if (!(vdp_status & VDP_STATUS_FIFTH_SPRITE))
                vdp_status = static_cast<uint8_t>((vdp_status & (VDP_STATUS_INTERRUPT | VDP_STATUS_COLLISION)) |
                                                  VDP_STATUS_FIFTH_SPRITE | n);
            return;
        }
        drawn++;
        const uint8_t attributes = vram_at(entry + 3);
        const int x = vram_at(entry + 1) - ((attributes & 0x80) ? 32 : 0);
        const uint8_t colour = attributes & 0x0F;
        uint8_t name = vram_at(entry + 2);
        if (size == 16) name &= 0xFC;
        const uint64_t pattern = vdp_sprite_pattern_base + uint64_t(name) * 8;
        const int r = k / zoom;
        unsigned bits = unsigned(vram_at(pattern + r)) << 8;
        if (size == 16) bits |= vram_at(pattern + r + 16);
        for (int i = 0; bits; i++, bits = (bits << 1) & 0xFFFF) {
            if (!(bits & 0x8000)) continue;
            for (int j = 0; j < zoom; j++) {
                const int column = x + i * zoom + j;
                if (column >= 0 && column < VDP_SCREEN_WIDTH)
                    sprite_pixel(row_out, flags, column, colour);
            }
        }
    }
    if (!(vdp_status & VDP_STATUS_FIFTH_SPRITE))
        vdp_status = static_cast<uint8_t>((vdp_status & 0xE0) | (n < 31 ? n : 31));
}

void vdp_render(Pixel555 *video, int line) {
    if (line < 0 || line >= VDP_SCREEN_HEIGHT) return;
    if (line == 0) std::memset(video, 0, sizeof(Pixel555) * VDP_SCREEN_WIDTH * VDP_SCREEN_HEIGHT);

    const uint8_t r1 = vdp_registers[1];
    if (tesquin_show_background) {
        Pixel555 colours[16];
        std::memcpy(colours, vdp_palette, sizeof colours);
        colours[0] = vdp_palette[vdp_registers[7] & 15]; // the backdrop; backdrop 0 is black
        Pixel555 *row_out = video + line * VDP_SCREEN_WIDTH;
        const int row = line / 8, r = line % 8;
        const int mode = (r1 & 0x40) ? vdp_mode : -1; // -1: display blanked
        switch (mode) {
        case VDP_MODE_GRAPHICS1: draw_graphics1(row_out, row, r, colours); break;
        case VDP_MODE_TEXT: draw_text(row_out, row, r, colours); break;
        case VDP_MODE_GRAPHICS2: draw_graphics2(row_out, line, row, r, colours); break;
        case VDP_MODE_MULTICOLOR: draw_multicolor(row_out, row, r, colours); break;
        // A blanked display, and the modes with two or more mode bits, show the backdrop.
        default: fill(row_out, VDP_SCREEN_WIDTH, colours[0]); break;
        }
    }

    if ((r1 & 0x50) == 0x40) vdp_sprite_line(video + line * VDP_SCREEN_WIDTH, line);
}
