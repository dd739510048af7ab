// console/vdp.h: the video chip, a TMS9918A-family display processor with 16 KB of VRAM.
//
// Owns the chip's whole state (VRAM, control port latch, read-ahead byte, the eight
// registers, status, mode, interrupt output, VRAM address, table bases and graphics II
// masks), the sprite flag plane, the palette and the two layer switches. The machine's port
// decoder (tesquin.cpp) calls the four port operations; the frame sequence calls
// `vdp_render` once per drawn line; the game state file saves and restores the state.
//
// Thread: the emulation's main thread only. Nothing here allocates or locks.
#pragma once

#include <cstdint>

// 16 bits in host order, bit 15 ignored: red 14-10, green 9-5, blue 4-0 (the scalers' type).
typedef uint16_t Pixel555;

constexpr int VDP_SCREEN_WIDTH = 256;
constexpr int VDP_SCREEN_HEIGHT = 192;
constexpr uint32_t VDP_VRAM_SIZE = 16384;
constexpr uint32_t VDP_VRAM_MASK = 0x3FFF; // every VRAM index is masked with this where formed

constexpr uint8_t VDP_STATUS_INTERRUPT = 0x80; // frame flag, set after the 192 drawn lines
constexpr uint8_t VDP_STATUS_FIFTH_SPRITE = 0x40;
constexpr uint8_t VDP_STATUS_COLLISION = 0x20;

constexpr uint8_t VDP_MODE_GRAPHICS1 = 0;
constexpr uint8_t VDP_MODE_TEXT = 1;
constexpr uint8_t VDP_MODE_GRAPHICS2 = 2;
constexpr uint8_t VDP_MODE_MULTICOLOR = 4;

constexpr uint8_t VDP_FLAG_SPRITE_PIXEL = 0x01; // some sprite has a set pixel here
constexpr uint8_t VDP_FLAG_SPRITE_DRAWN = 0x02; // a sprite colour was drawn here
constexpr int VDP_SPRITES_PER_LINE = 4;
constexpr int VDP_MAX_SPRITES = 32;
constexpr uint8_t VDP_SPRITE_END = 0xD0;

// ---- Chip state (all zero after a machine reset) ----

extern uint8_t *vdp_vram;           // 16,384 bytes, allocated by tesquin_init
extern uint8_t *vdp_sprite_flags;   // 256 x 192, one byte per frame pixel
extern uint8_t vdp_control_pending; // 1 after the first byte of a two-byte control write
extern uint8_t vdp_control_latch;
extern uint8_t vdp_read_ahead;
extern uint8_t vdp_registers[8];
extern uint8_t vdp_status;
extern uint8_t vdp_mode;
extern uint8_t vdp_interrupt_output; // 0 or 1
extern uint16_t vdp_address;         // 14 bits
extern uint64_t vdp_name_base;
extern uint64_t vdp_pattern_base;
extern uint64_t vdp_color_base;
extern uint64_t vdp_sprite_attribute_base;
extern uint64_t vdp_sprite_pattern_base;
extern uint64_t vdp_pattern_mask; // graphics II, register 4's part (the renderer adds register 3's)
extern uint64_t vdp_color_mask;   // graphics II

extern const uint8_t vdp_register_masks[8];
extern const Pixel555 vdp_palette[16];

// Layer switches, set from the console's options; 1 at start.
extern uint8_t tesquin_show_background; // 0: lines stay black
extern uint8_t tesquin_show_sprites;    // 0: the sprite pass runs but writes no pixel

// ---- CPU side (ports 0xA0-0xBF) ----

void vdp_data_write(uint8_t value);    // even port OUT
uint8_t vdp_data_read();               // even port IN
void vdp_control_write(uint8_t value); // odd port OUT
uint8_t vdp_status_read();             // odd port IN
void vdp_write_register(unsigned reg, uint8_t value);

// Zeroes every chip variable above (not the VRAM contents); part of the machine reset.
void vdp_reset_state();

// ---- Renderer (vdp_render.cpp) ----
//
// The renderer keeps each line's background as last drawn and draws it again only when
// something it was drawn from has changed: the registers and table values it reads, or a
// 256-byte block of VRAM it reads (for pattern and colour tables, only the bytes of the class
// modulo 8 that the line reads). VRAM changes are known two ways:
//  - a data port write that changes a byte marks its block at once (`vdp_vram_changed`);
//  - at line 0, and at any line drawn out of order, the renderer compares the whole VRAM
//    with its own copy, which finds every change made any other way (the machine's reset,
//    a state file, a test). A change made any other way between two lines drawn in order is
//    therefore seen from the next line 0 on.

// A byte of VRAM changed through the data port (the port has stored it already).
void vdp_vram_changed(uint16_t address, uint8_t value);

// Draws one line (0 to 191, in order) of the 256 x 192 frame: its background, then (display
// on, not text) its sprites from the tables as they stand now, setting the status's
// fifth-sprite, collision and number bits as that line causes them.
void vdp_render(Pixel555 *video, int line);
