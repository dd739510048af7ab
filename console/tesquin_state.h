// console/tesquin_state.h: the game state file, a frozen machine (work RAM, VRAM, the video
// chip's whole state, the controller mode and the 24 CPU registers) in a gzip stream.
//
// Owns the file's byte map, `TesquinStateImage`, written down once below with its offsets
// checked at compile time. The freeze and defrost callbacks of the entry point call
// `tesquin_state_save` and `tesquin_state_load` between frames on the main thread.
//
// Not in the file: the cartridge, the sound chip, the NMI level, the controller word, the
// sprite flag plane and the layer switches.
//
// The file ends with the CPU's cycle carry, so that a defrosted game keeps the frame's timing
// to the cycle. Files written before it was added end just before it; they load with a carry
// of 0 (the CPU then starts the next frame up to one instruction early).
#pragma once

#include <cstddef>
#include <cstdint>

// 'Ombr' as a 64-bit little-endian integer: the file starts 'r', 'b', 'm', 'O', 0, 0, 0, 0.
constexpr uint64_t TESQUIN_STATE_MAGIC =
    (uint64_t('O') << 24) | (uint64_t('m') << 16) | (uint64_t('b') << 8) | uint64_t('r');
constexpr size_t TESQUIN_STATE_SIZE = 17685;
constexpr size_t TESQUIN_STATE_SIZE_WITHOUT_CARRY = 17681; // files without the cycle carry
constexpr int TESQUIN_STATE_REGISTERS = 24;                // Z80Register numbers 1 to 24, in order

// The uncompressed content, byte for byte. Every multi-byte field is little-endian and held
// as bytes, so the record has no padding and reads the same on any host.
struct TesquinStateImage {
    uint8_t magic[8];
    uint8_t ram[1024];
    uint8_t vram[16384];
    uint8_t control_pending;
    uint8_t control_latch;
    uint8_t read_ahead;
    uint8_t status;
    uint8_t registers[8];
    uint8_t mode;
    uint8_t interrupt_output;
    uint8_t address[2];
    uint8_t name_base[8];
    uint8_t pattern_base[8];
    uint8_t color_base[8];
    uint8_t sprite_attribute_base[8];
    uint8_t sprite_pattern_base[8];
    uint8_t pattern_mask[8];
    uint8_t color_mask[8];
    uint8_t controller_mode;
    uint8_t cpu[TESQUIN_STATE_REGISTERS][8]; // z80_read_register(1..24), zero-extended
    uint8_t cycle_carry[4];                  // tesquin_cycle_carry, 32 bits
};

static_assert(offsetof(TesquinStateImage, magic) == 0);
static_assert(offsetof(TesquinStateImage, ram) == 8);
static_assert(offsetof(TesquinStateImage, vram) == 1032);
static_assert(offsetof(TesquinStateImage, control_pending) == 17416);
static_assert(offsetof(TesquinStateImage, control_latch) == 17417);
static_assert(offsetof(TesquinStateImage, read_ahead) == 17418);
static_assert(offsetof(TesquinStateImage, status) == 17419);
static_assert(offsetof(TesquinStateImage, registers) == 17420);
static_assert(offsetof(TesquinStateImage, mode) == 17428);
static_assert(offsetof(TesquinStateImage, interrupt_output) == 17429);
static_assert(offsetof(TesquinStateImage, address) == 17430);
static_assert(offsetof(TesquinStateImage, name_base) == 17432);
static_assert(offsetof(TesquinStateImage, pattern_base) == 17440);
static_assert(offsetof(TesquinStateImage, color_base) == 17448);
static_assert(offsetof(TesquinStateImage, sprite_attribute_base) == 17456);
static_assert(offsetof(TesquinStateImage, sprite_pattern_base) == 17464);
static_assert(offsetof(TesquinStateImage, pattern_mask) == 17472);
static_assert(offsetof(TesquinStateImage, color_mask) == 17480);
static_assert(offsetof(TesquinStateImage, controller_mode) == 17488);
static_assert(offsetof(TesquinStateImage, cpu) == 17489);
static_assert(offsetof(TesquinStateImage, cycle_carry) == TESQUIN_STATE_SIZE_WITHOUT_CARRY);
static_assert(sizeof(TesquinStateImage) == TESQUIN_STATE_SIZE);

// Fills an image from the running machine.
void tesquin_state_capture(TesquinStateImage *image);
// Checks an image (the magic); -1 for a foreign one. On success puts it into the machine:
// the VRAM address is kept to 14 bits, the interrupt output to 0 or 1, and the NMI edge
// detector takes the restored output without a pulse. No interrupt is taken: the CPU's NMI
// line takes the file's level without an edge and its maskable request is cleared. Bases,
// masks and mode are taken as they stand. A cycle carry outside 0 to 227 (more than a slice,
// which no run leaves) becomes 0.
int tesquin_state_restore(const TesquinStateImage *image);

// Writes the machine to path as a gzip stream, through a temporary file in the same folder
// that replaces the target only when every write and the close succeeded. 0, or -1 with an
// existing file at path left as it was.
int tesquin_state_save(const char *path);
// Reads the whole file (gzip or uncompressed) and checks it before anything is touched: it
// holds TESQUIN_STATE_SIZE bytes, or TESQUIN_STATE_SIZE_WITHOUT_CARRY (the carry is then 0).
// 0 restored; -1 for a missing, short, long, corrupt or foreign file, with the machine as it
// was.
int tesquin_state_load(const char *path);
