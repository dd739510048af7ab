// tests/console/vdp_model.h: a plain reference of one drawn line, pixel by pixel, from the
// video chip's state as it stands: each pixel's background worked out on its own from the
// tables, then the sprites of the line looked up for that pixel. It is slow and simple on
// purpose; the renderer must give the same pixels and the same status.
#pragma once

#include <cstdint>

#include "console/vdp.h"

namespace vdp_model {

inline uint8_t vram(uint64_t index) { return vdp_vram[index & VDP_VRAM_MASK]; }

// The palette entry of a colour index, 0 showing the backdrop.
inline Pixel555 colour(unsigned index) {
    return vdp_palette[index ? index & 15 : vdp_registers[7] & 15];
}

// One pattern bit: x counts from the left of the pattern byte.
inline bool bit(uint8_t pattern, int x) { return (pattern >> (7 - x)) & 1; }

inline Pixel555 background(int x, int line) {
    if (!tesquin_show_background) return 0;
    if (!(vdp_registers[1] & 0x40)) return colour(0);
    const int row = line / 8, r = line % 8;
    switch (vdp_mode) {
    case VDP_MODE_GRAPHICS1: {
        const uint8_t name = vram(vdp_name_base + uint64_t(row) * 32 + uint64_t(x / 8));
        const uint8_t pattern = vram(vdp_pattern_base + uint64_t(name) * 8 + uint64_t(r));
        const uint8_t c = vram(vdp_color_base + name / 8);
        return colour(bit(pattern, x % 8) ? c >> 4 : c & 15);
    }
    case VDP_MODE_TEXT: {
        if (x < 8 || x >= 248) return colour(0);
        const int column = (x - 8) / 6;
        const uint8_t name = vram(vdp_name_base + uint64_t(row) * 40 + uint64_t(column));
        const uint8_t pattern = vram(vdp_pattern_base + uint64_t(name) * 8 + uint64_t(r));
        return colour(bit(pattern, (x - 8) % 6) ? vdp_registers[7] >> 4 : vdp_registers[7] & 15);
    }
    case VDP_MODE_GRAPHICS2: {
        const uint64_t index =
            vram(vdp_name_base + uint64_t(row) * 32 + uint64_t(x / 8)) + 256 * uint64_t(line / 64);
        const uint64_t pattern_index = index & vdp_pattern_mask & (vdp_color_mask | 0x300);
        const uint8_t pattern = vram(vdp_pattern_base + pattern_index * 8 + uint64_t(r));
        const uint8_t c = vram(vdp_color_base + (index & vdp_color_mask) * 8 + uint64_t(r));
        return colour(bit(pattern, x % 8) ? c >> 4 : c & 15);
    }
    case VDP_MODE_MULTICOLOR: {
        const uint8_t name = vram(vdp_name_base + uint64_t(row) * 32 + uint64_t(x / 8));
        const uint8_t c = vram(vdp_pattern_base + uint64_t(name) * 8 + uint64_t(row & 3) * 2 +
                               (r >= 4 ? 1 : 0));
        return colour(x % 8 < 4 ? c >> 4 : c & 15);
    }
    default: return colour(0);
    }
}

struct LineSprite {
    int x;              // leftmost column, early clock applied
    uint32_t row;       // the pattern row on this line, bit 31 leftmost, one bit per column
    int width;          // columns covered
    uint8_t colour;
};

// The line's pixels into out[256]; the status as the chip leaves it after the line.
inline void line(Pixel555 *out, int line) {
    for (int x = 0; x < VDP_SCREEN_WIDTH; x++)
        out[x] = background(x, line);
    if ((vdp_registers[1] & 0x50) != 0x40) return;

    const int size = (vdp_registers[1] & 2) ? 16 : 8, zoom = (vdp_registers[1] & 1) ? 2 : 1;
    LineSprite shown[4];
    int count = 0, n = 0, fifth = -1;
    for (; n < 32; n++) {
        const uint64_t entry = vdp_sprite_attribute_base + 4 * uint64_t(n);
        const int y = vram(entry);
        if (y == 0xD0) break;
        const int top = y > 0xD0 ? y - 255 : y + 1;
        if (line < top || line >= top + size * zoom) continue;
        if (count == 4) {
            fifth = n;
            break;
        }
        const uint8_t attributes = vram(entry + 3);
        const int name = size == 16 ? vram(entry + 2) & 0xFC : vram(entry + 2);
        const uint64_t pattern = vdp_sprite_pattern_base + uint64_t(name) * 8;
        const int r = (line - top) / zoom;
        uint32_t bits = 0;
        for (int i = 0; i < size; i++) {
            const uint8_t byte = vram(pattern + uint64_t(r) + (i >= 8 ? 16 : 0));
            if (bit(byte, i % 8))
                for (int j = 0; j < zoom; j++)
                    bits |= 0x80000000u >> (i * zoom + j);
        }
        shown[count++] = {vram(entry + 1) - ((attributes & 0x80) ? 32 : 0), bits, size * zoom,
                          uint8_t(attributes & 15)};
    }
    for (int x = 0; x < VDP_SCREEN_WIDTH; x++) {
        int set = 0, drawn = -1;
        for (int s = 0; s < count; s++) {
            const int i = x - shown[s].x;
            if (i < 0 || i >= shown[s].width || !(shown[s].row & (0x80000000u >> i))) continue;
            set++;
            if (drawn < 0 && shown[s].colour) drawn = s;
        }
        if (set > 1) vdp_status |= VDP_STATUS_COLLISION;
        if (drawn >= 0 && tesquin_show_sprites) out[x] = vdp_palette[shown[drawn].colour];
    }
    if (vdp_status & VDP_STATUS_FIFTH_SPRITE) return;
    if (fifth >= 0)
        vdp_status = uint8_t((vdp_status & 0xA0) | VDP_STATUS_FIFTH_SPRITE | fifth);
    else
        vdp_status = uint8_t((vdp_status & 0xE0) | (n < 31 ? n : 31));
}

} // namespace vdp_model
