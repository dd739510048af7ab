// Sound in step with the CPU: each write to the sound chip takes effect at its cycle of the
// frame. The samples before it come from the chip's state before the write, the samples from
// its cycle on from the state after it; a sample spans 59,736 / 735 cycles of the frame.
#include "console_fixture.h"
#include "tests/cartridges/test_cartridges.h"

namespace {

using SoundTimingTest = ConsoleTest;

// Tone 1 at period 1 and attenuation 0 averages half its level over every sample; silent it
// gives 0.
constexpr int16_t TONE_LOW = 3000, TONE_HIGH = 8000;

// The pulse cartridge writes tone 1's attenuation every 200 cycles, 0 and 15 in turn. Each
// write is a change of the samples at the sample its cycle falls in: with the writes at cycles
// c0 + 200k of the captured frames (from their start), the k-th change is at sample
// (c0 + 200k) * 735 / 59,736 for one c0, over ten frames.
TEST_F(SoundTimingTest, AttenuationWrittenEvery200CyclesPlaysThePulseWave) {
    psg_init(0, PSG_CLOCK, TESQUIN_SAMPLE_RATE);
    const std::vector<uint8_t> rom = read_file(OMBREL_CART_PULSE);
    ASSERT_EQ(tesquin_load(rom.data(), rom.size()), 0);
    std::vector<int16_t> sound(TESQUIN_SAMPLES_PER_FRAME);
    for (int f = 0; f < 120 && tesquin_memory_read(0x7000) != 0xA5; f++)
        tesquin_frame(nullptr, sound.data());
    ASSERT_EQ(tesquin_memory_read(0x7000), 0xA5) << "the cartridge started its pulses";

    constexpr int FRAMES = 10;
    std::vector<int16_t> samples;
    for (int f = 0; f < FRAMES; f++) {
        tesquin_frame(nullptr, sound.data());
        samples.insert(samples.end(), sound.begin(), sound.end());
    }
    std::vector<int64_t> changes;
    for (size_t n = 0; n < samples.size(); n++) {
        const bool on = samples[n] != 0;
        if (on) {
            ASSERT_GT(samples[n], TONE_LOW) << "sample " << n;
            ASSERT_LT(samples[n], TONE_HIGH) << "sample " << n;
        }
        if (n > 0 && on != (samples[n - 1] != 0)) changes.push_back(int64_t(n));
    }
    const int64_t writes = int64_t(FRAMES) * TESQUIN_CYCLES_PER_FRAME / 200;
    ASSERT_GE(int64_t(changes.size()), writes - 2) << "one change per write";

    auto sample_of = [](int64_t cycle) {
        return cycle * TESQUIN_SAMPLES_PER_FRAME / TESQUIN_CYCLES_PER_FRAME;
    };
    int matches = 0;
    for (int64_t c0 = 0; c0 < 400; c0++) { // the first write to change a sample after the first
        bool all = true;
        for (size_t k = 0; k < changes.size() && all; k++)
            all = sample_of(c0 + 200 * int64_t(k)) == changes[k];
        matches += all;
    }
    EXPECT_GE(matches, 1) << "the changes follow writes exactly 200 cycles apart";
}

// A program of NOPs from the frame's start (reset: nothing carried, nothing owed) sounds tone
// 1 with one OUT after n NOPs, at cycle 4n + 11 when the OUT ends; the samples before that
// cycle's sample are silent, the samples from it on sound. In an NMI case that OUT instead ends
// a write of R1 that turns the frame interrupt on in the vertical blank, the frame flag set:
// the NMI is raised during the OUT, and the handler's OUT after the response (11 cycles), the
// JP at 0x0066 (10) and LD A (7) sounds the tone at cycle 4n + 50, within the same run.
TEST_F(SoundTimingTest, WriteChangesTheSamplesFromItsCycleOn) {
    constexpr uint16_t START = 0x8100;
    const struct Case {
        const char *name;
        int nops;
        int frame;  // the frame the first sounding sample is in
        int sample; // and its sample
        bool nmi = false;
    } cases[] = {
        {"cycle 11: the whole frame sounds", 0, 0, 0},
        {"cycle 47,787 lies in sample 587", 11944, 0, 587},
        {"cycle 47,791 lies in sample 588", 11945, 0, 588},
        {"cycle 59,731: the frame's last sample", 14930, 0, 734},
        {"an OUT ending past the frame's end sounds from the next", 14932, 1, 0},
        {"cycle 60,011: sample 3 of the next frame", 15000, 1, 3},
        {"the NMI's response counts: cycle 47,790, not 47,779, lies in sample 588", 11935, 0, 588,
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> cart(TESQUIN_CARTRIDGE_SIZE, 0x00); // NOPs
        cart[0] = 0x55, cart[1] = 0xAA;
        cart[0x0A] = START & 0xFF, cart[0x0B] = START >> 8;
        const size_t out = START - 0x8000 + size_t(c.nops);
        cart[out] = 0xD3, cart[out + 1] = 0xFF;     // OUT (0xFF),A
        cart[out + 2] = 0x18, cart[out + 3] = 0xFE; // JR $
        if (c.nmi) {
            cart[out + 1] = 0xBF;                 // OUT (0xBF),A
            cart[0x21] = 0x3E, cart[0x22] = 0x90; // NMI: LD A,0x90
            cart[0x23] = 0xD3, cart[0x24] = 0xFF; // OUT (0xFF),A
            cart[0x25] = 0x18, cart[0x26] = 0xFE; // JR $
        }
        psg_init(0, PSG_CLOCK, TESQUIN_SAMPLE_RATE);
        psg_write(0, 0x81); // tone 1 period 1, still silent
        psg_write(0, 0x00);
        ASSERT_EQ(tesquin_load(cart.data(), cart.size()), 0);
        z80_write_register(Z80_REG_PC, START);
        z80_write_register(Z80_REG_AF, 0x9000); // A: tone 1 at attenuation 0
        if (c.nmi) {
            tesquin_port_write(0xBF, 0x20);         // first byte: R1 with the frame interrupt on
            z80_write_register(Z80_REG_AF, 0x8100); // A: R1 is written
        }
        std::vector<int16_t> sound(TESQUIN_SAMPLES_PER_FRAME);
        for (int f = 0; f < 2; f++) {
            tesquin_frame(nullptr, sound.data());
            int silent = 0, sounding = 0, misplaced = 0;
            for (int n = 0; n < TESQUIN_SAMPLES_PER_FRAME; n++) {
                const bool before = f < c.frame || (f == c.frame && n < c.sample);
                (sound[size_t(n)] ? sounding : silent)++;
                misplaced += before ? sound[size_t(n)] != 0 : sound[size_t(n)] == 0;
            }
            EXPECT_EQ(misplaced, 0)
                << "frame " << f << ": " << silent << " silent, " << sounding << " sounding";
        }
    }
}

} // namespace
