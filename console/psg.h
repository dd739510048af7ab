// console/psg.h: the sound chip, an SN76489-family generator with three square-wave tone
// channels and one noise channel, each with a 4-bit attenuation.
//
// Owns the one chip `psg_state` (registers, counters, noise shift register, volume table).
// The port decoder calls `psg_write` for every OUT to 0xE0-0xFF, after `psg_render_until` has
// brought the frame's samples up to the write's moment with the state before it; the frame
// callback calls `psg_sync` once per frame after the CPU time, which writes the rest of the
// frame's 735 samples into `tesquin_sound_buffer`. Samples are mono, 0 to 32,767, silence 0.
// Every operation takes a chip number and ignores it: there is one chip.
//
// Thread: the emulation's main thread only; integer arithmetic, no allocation, no lock.
#pragma once

#include <cstdint>

constexpr int PSG_CLOCK = 3579545;
constexpr int PSG_POSITION_END = 10000; // psg_sync's position at the end of a frame
constexpr int PSG_UNITS_PER_SAMPLE = 65536;
constexpr uint32_t PSG_NOISE_PRESET = 0x0F35; // white noise, and the shift register at start
// Periodic noise is one set bit circulating through the 15-bit shift register: restarted at
// the top, it reaches the output after 14 steps and leaves it at the next, so the output is
// high one step in 15.
constexpr uint32_t PSG_NOISE_PERIODIC_PRESET = 0x4000;
constexpr int32_t PSG_FEEDBACK_WHITE = 0x14002;
constexpr int32_t PSG_FEEDBACK_PERIODIC = 0x8000;
constexpr uint32_t PSG_OUTPUT_CLAMP = 0x7FFF0000;

// Channels 0-2 are the tones of registers 0/1, 2/3, 4/5; channel 3 the noise of 6/7.
struct PsgState {
    int32_t generated;   // samples of the current frame already written
    int32_t sample_rate; // Hz
    uint32_t step;       // time units per chip tick; one output sample is 65,536 units
    int32_t volume_table[16];
    int32_t registers[8]; // 0, 2, 4 tone periods (10 bits); 1, 3, 5, 7 attenuations; 6 noise
    int32_t latched_register;
    int32_t volume[4];
    uint32_t noise_shift;
    int32_t noise_feedback;
    int32_t period[4];  // half period in units
    int32_t counter[4]; // units left until the output flips
    int32_t output[4];  // 0 or 1
};

extern PsgState psg_state;

// Sets up the chip for a clock and an output rate (Hz); always returns 0.
int psg_init(int chip, int clock, int sample_rate);
void psg_write(int chip, uint8_t value);
// Writes count samples at buffer from the chip's present state.
void psg_generate(int chip, int16_t *buffer, int count);
// Writes the current frame's samples from the next one not yet written up to (not including)
// sample, from the chip's present state; sample is held to 735, and one already written
// changes nothing. Nothing when `tesquin_sound_buffer` is NULL.
void psg_render_until(int sample);
// Brings the current frame's sound up to position (1/10,000 of a frame) in
// `tesquin_sound_buffer`; nothing is generated and nothing moves when it is NULL.
void psg_sync(int position);
