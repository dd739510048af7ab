// console/tesquin.h: the console machine: memories, memory and port maps, controllers,
// cartridge slot, reset, seasonal cartridge, frame sequence and the NMI edge detector.
//
// Owns the work RAM, the cartridge space, the controller mode and word, the NMI level and
// the frame's sound buffer pointer; the video chip (vdp.h) and the sound chip (psg.h) own
// theirs. The Z80 core calls the four bus functions for every byte it touches; the entry
// point calls `tesquin_init` once, then `tesquin_load`, `tesquin_eject`, `tesquin_reset` and
// one `tesquin_run_frame` (or `tesquin_frame`) per frame, always between frames.
//
// Thread: the emulation's main thread only. The bus functions allocate nothing and lock
// nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/vdp.h"

// A frame is 262 lines of 228 CPU cycles: the 192 drawn lines, then 70 lines of vertical
// blank in which the frame interrupt's handler updates the screen.
constexpr int TESQUIN_CYCLES_PER_LINE = 228;
constexpr int TESQUIN_LINES_PER_FRAME = 262;
constexpr int TESQUIN_VBLANK_CYCLES =
    (TESQUIN_LINES_PER_FRAME - VDP_SCREEN_HEIGHT) * TESQUIN_CYCLES_PER_LINE; // 15,960
constexpr int TESQUIN_CYCLES_PER_FRAME = TESQUIN_LINES_PER_FRAME * TESQUIN_CYCLES_PER_LINE;
static_assert(TESQUIN_CYCLES_PER_FRAME == 59736);
constexpr int TESQUIN_SAMPLE_RATE = 44100;
constexpr int TESQUIN_FRAME_RATE = 60;
constexpr int TESQUIN_SAMPLES_PER_FRAME = TESQUIN_SAMPLE_RATE / TESQUIN_FRAME_RATE; // 735

constexpr size_t TESQUIN_BIOS_SIZE = 8192;
constexpr size_t TESQUIN_RAM_SIZE = 1024;
constexpr size_t TESQUIN_CARTRIDGE_SIZE = 32768;
constexpr size_t TESQUIN_HOLIDAY_SIZE = 16896;

// Port groups, decoded by the top three bits of the port's low byte.
constexpr uint8_t TESQUIN_PORTS_KEYPAD_MODE = 0x80;
constexpr uint8_t TESQUIN_PORTS_VDP = 0xA0;
constexpr uint8_t TESQUIN_PORTS_JOYSTICK_MODE = 0xC0;
constexpr uint8_t TESQUIN_PORTS_SOUND_CONTROLLERS = 0xE0;

// Controller word: bits 0-7 controller 1 keypad, 8-15 its joystick, 16-23 controller 2
// keypad, 24-31 its joystick; active high (1 = pressed).
constexpr uint8_t TESQUIN_KEYPAD_CODE_MASK = 0x0F;
constexpr uint8_t TESQUIN_KEYPAD_FIRE = 0x40; // second fire button
constexpr uint8_t TESQUIN_JOY_UP = 0x01;
constexpr uint8_t TESQUIN_JOY_RIGHT = 0x02;
constexpr uint8_t TESQUIN_JOY_DOWN = 0x04;
constexpr uint8_t TESQUIN_JOY_LEFT = 0x08;
constexpr uint8_t TESQUIN_JOY_FIRE = 0x40; // first fire button

// ---- Machine state ----

extern uint8_t *tesquin_ram;            // 1 KB, CPU 0x6000-0x7FFF mirrored every 1 KB
extern uint8_t *tesquin_cartridge;      // 32 KB, CPU 0x8000-0xFFFF
extern uint8_t tesquin_controller_mode; // 0 keypad side, 1 joystick side
extern uint32_t tesquin_nmi_level;      // level last given to tesquin_set_nmi_level
extern uint32_t tesquin_controller_word;
extern int16_t *tesquin_sound_buffer; // this frame's 735 samples, or NULL for no sound
extern uint32_t tesquin_nmi_count;    // NMI pulses since start, for tests and the runner
// Cycles the CPU has run past the end of the last slice (its last instruction's excess and the
// interrupt responses it owed); the next slice asks for that much less. 0 after a reset.
extern int32_t tesquin_cycle_carry;
// Whether the CPU may skip repeating passes past a scan line's end, up to the vertical blank
// (on; tests compare a frame with it off).
extern bool tesquin_skip_across_lines;

// The local date the seasonal cartridge looks at; the C library's local time by default.
// Tests replace it to choose the day.
struct TesquinDate {
    int month; // 1 to 12
    int day;   // 1 to 31
};
typedef TesquinDate (*TesquinDateSource)();
extern TesquinDateSource tesquin_date_source;
TesquinDate tesquin_local_date();

// ---- Lifecycle ----

// One-time set-up ending in power-on with an empty slot; 0, or -1 when allocation failed.
int tesquin_init();
// Empties the slot (the seasonal image in its season) and resets.
void tesquin_eject();
// Puts an image into the slot: at most 32 KB are taken; 0 accepted (0xAA 0x55 or 0x55 0xAA
// at its start, then a reset), -1 refused (the slot is emptied).
int tesquin_load(const uint8_t *data, size_t length);
// The console's reset: video chip, RAM, VRAM, controller mode, NMI level and CPU.
void tesquin_reset();
uint8_t *tesquin_cartridge_buffer();
// Copies the seasonal image into the slot between 21 and 28 December.
void tesquin_holiday_cartridge();

// ---- Frames ----

// 192 slices of 228 cycles, each followed by its line when video is not NULL, the frame
// flag and its NMI, then the 15,960 cycles of the vertical blank. Every slice is shortened by
// what the CPU ran past the end of the one before, so the CPU gets exactly 59,736 cycles a
// frame and the interrupt comes at the same cycle of every frame, within one instruction.
// Returns the cycles of the last slice.
int tesquin_run_frame(Pixel555 *video);
// The cycle of the frame the CPU has reached: 0 at the frame's nominal start; the
// instruction in progress counts whole. Between frames, the end of the last one.
int32_t tesquin_frame_cycle();
// One whole frame as the entry point runs it after building the controller word: the
// picture (when video is not NULL) and 735 samples (when sound is not NULL), each sample
// from the sound chip's state at its own moment of the frame. `tesquin_sound_buffer` is
// sound during the frame and NULL after it.
void tesquin_frame(Pixel555 *video, int16_t *sound);
// Edge detector of the NMI line: a rise from 0 pulses the CPU's NMI.
void tesquin_set_nmi_level(int level);

// ---- Bus (called by the Z80 core; declared in cpu/z80.h as well) ----

uint8_t tesquin_memory_read(uint16_t address);
void tesquin_memory_write(uint16_t address, uint8_t value);
uint8_t tesquin_port_read(uint16_t port);
void tesquin_port_write(uint16_t port, uint8_t value);
