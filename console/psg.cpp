// console/psg.cpp: tone and noise channels, the volume table and the frame's sample output.
//
// A sample is the time-weighted mean of each channel's square wave over the sample's span
// (65,536 units), scaled by the channel's volume and summed.
#include "console/psg.h"

#include <cmath>

#include "console/tesquin.h"

PsgState psg_state;

int psg_init(int, int clock, int sample_rate) {
    PsgState &s = psg_state;
    s.sample_rate = sample_rate;
    s.step = static_cast<uint32_t>(double(sample_rate) * 65536.0 * 16.0 / double(clock));
    // 2 dB per attenuation step; 10,922 is a third of the output range.
    double divisor = 1.0;
    for (int i = 0; i < 15; i++) {
        const double amplitude = 10922.0 / divisor;
        s.volume_table[i] = static_cast<int32_t>(amplitude < 10922.0 ? amplitude : 10922.0);
        divisor *= 1.258925412;
    }
    s.volume_table[15] = 0;
    s.latched_register = 0;
    for (int c = 0; c < 4; c++) {
        s.volume[c] = 0;
        s.registers[2 * c] = 0;
        s.registers[2 * c + 1] = 15;
        s.output[c] = 0;
        s.period[c] = static_cast<int32_t>(s.step);
        s.counter[c] = static_cast<int32_t>(s.step);
    }
    s.output[3] = 1;
    s.noise_shift = PSG_NOISE_PRESET;
    return 0;
}

// Tone period of register r (0, 2 or 4); register 4 also drives the noise in mode 3.
static void psg_set_tone_period(int r) {
    PsgState &s = psg_state;
    const int32_t step = static_cast<int32_t>(s.step);
    s.period[r / 2] = s.registers[r] ? step * s.registers[r] : step;
    if (r == 4 && (s.registers[6] & 3) == 3) s.period[3] = 2 * s.period[2];
}

void psg_write(int, uint8_t value) {
    PsgState &s = psg_state;
    if (value & 0x80) {
        const int r = (value >> 4) & 7;
        s.latched_register = r;
        s.registers[r] = (s.registers[r] & 0x3F0) | (value & 0x0F);
        switch (r) {
        case 0:
        case 2:
        case 4: psg_set_tone_period(r); break;
        case 6: {
            const int32_t n = s.registers[6];
            s.noise_feedback = (n & 4) ? PSG_FEEDBACK_WHITE : PSG_FEEDBACK_PERIODIC;
            s.period[3] =
                ((n & 3) == 3) ? 2 * s.period[2] : static_cast<int32_t>(s.step << (5 + (n & 3)));
            // Any write of the noise control restarts the shift register.
            if (n & 4) {
                s.noise_shift = PSG_NOISE_PRESET;
                s.output[3] = 1;
            } else {
                s.noise_shift = PSG_NOISE_PERIODIC_PRESET;
                s.output[3] = 0;
            }
            break;
        }
        default: s.volume[r / 2] = s.volume_table[value & 0x0F]; break;
        }
        return;
    }
    // A data byte carries the upper six bits of a tone period; after any other latch it is
    // ignored.
    const int r = s.latched_register;
    if (r == 0 || r == 2 || r == 4) {
        s.registers[r] = (s.registers[r] & 0x0F) | ((value & 0x3F) << 4);
        psg_set_tone_period(r);
    }
}

// A sample in which a channel's output cannot flip: its counter stays above 0 after the
// sample's 65,536 units, and the channel is high or low for the whole of it.
static int psg_samples_before_flip(int32_t counter) {
    return counter > PSG_UNITS_PER_SAMPLE ? (counter - 1) / PSG_UNITS_PER_SAMPLE : 0;
}

// The samples from n on up to the channel's next flip (at most up to count) are all the same:
// adds them to mix in one go and advances n and the counter past them. Returns false when the
// sample at n holds a flip.
static inline bool psg_add_steady(uint32_t *mix, int &n, int count, int32_t &counter,
                                  int32_t output, uint32_t volume) {
    int steady = psg_samples_before_flip(counter);
    if (steady > count - n) steady = count - n;
    if (steady <= 0) return false;
    if (output) {
        const uint32_t level = uint32_t(PSG_UNITS_PER_SAMPLE) * volume;
        for (int k = 0; k < steady; k++)
            mix[n + k] += level;
    }
    counter -= steady * PSG_UNITS_PER_SAMPLE;
    n += steady;
    return true;
}

// Adds tone channel c's share of count samples to mix, advancing its counter and output.
static void psg_tone_add(int c, uint32_t *mix, int count) {
    PsgState &s = psg_state;
    const int32_t period = s.period[c];
    const uint32_t volume = static_cast<uint32_t>(s.volume[c]);
    int32_t counter = s.counter[c];
    int32_t output = s.output[c];
    int n = 0;
    while (n < count) {
        if (psg_add_steady(mix, n, count, counter, output, volume)) continue;
        // A sample with one flip or more: the time spent high within it.
        int32_t acc = 0;
        if (output) acc += counter;
        counter -= PSG_UNITS_PER_SAMPLE;
        while (counter <= 0) {
            counter += period;
            if (counter > 0) {
                output ^= 1;
                if (output) acc += period;
                break;
            }
            // A whole high and a whole low half period passed within the sample.
            counter += period;
            acc += period;
        }
        if (output) acc -= counter;
        mix[n++] += uint32_t(acc) * volume;
    }
    s.counter[c] = counter;
    s.output[c] = output;
}

// Adds the noise channel's share of count samples to mix, advancing its counter, output and
// shift register.
static void psg_noise_add(uint32_t *mix, int count) {
    PsgState &s = psg_state;
    const int32_t period = s.period[3];
    const uint32_t volume = static_cast<uint32_t>(s.volume[3]);
    int32_t counter = s.counter[3];
    int32_t output = s.output[3];
    uint32_t shift = s.noise_shift;
    int n = 0;
    while (n < count) {
        if (psg_add_steady(mix, n, count, counter, output, volume)) continue;
        // A sample in which the shift register steps once or more.
        int32_t acc = 0;
        int32_t left = PSG_UNITS_PER_SAMPLE;
        do {
            const int32_t next = counter < left ? counter : left;
            if (output) acc += counter;
            counter -= next;
            if (counter <= 0) {
                if (shift & 1) shift ^= static_cast<uint32_t>(s.noise_feedback);
                shift >>= 1;
                output = shift & 1;
                counter += period;
                if (output) acc += period;
            }
            if (output) acc -= counter;
            left -= next;
        } while (left > 0);
        mix[n++] += uint32_t(acc) * volume;
    }
    s.counter[3] = counter;
    s.output[3] = output;
    s.noise_shift = shift;
}

void psg_generate(int, int16_t *buffer, int count) {
    PsgState &s = psg_state;
    const int64_t span = int64_t(count) * PSG_UNITS_PER_SAMPLE;
    // A silent channel whose output cannot flip within this call only advances its counter,
    // in one step, exactly as the sample loop would have moved it.
    bool skip[4];
    for (int c = 0; c < 4; c++) {
        skip[c] = false;
        if (s.volume[c] == 0 && s.counter[c] <= span) s.counter[c] += static_cast<int32_t>(span);
        if (s.volume[c] == 0 && count > 0 && s.counter[c] > span) {
            skip[c] = true;
            s.counter[c] -= static_cast<int32_t>(span);
        }
    }
    if (count <= 0) return;

    // Each channel adds its samples' level times its volume into the mix, a block at a time;
    // the sum wraps and is then held to the output's range.
    constexpr int BLOCK = 256;
    uint32_t mix[BLOCK];
    for (int done = 0; done < count; done += BLOCK) {
        const int n = count - done < BLOCK ? count - done : BLOCK;
        for (int k = 0; k < n; k++)
            mix[k] = 0;
        for (int c = 0; c < 3; c++)
            if (!skip[c]) psg_tone_add(c, mix, n);
        if (!skip[3]) psg_noise_add(mix, n);
        for (int k = 0; k < n; k++) {
            const uint32_t sum = mix[k] > PSG_OUTPUT_CLAMP ? PSG_OUTPUT_CLAMP : mix[k];
            buffer[done + k] = static_cast<int16_t>(sum >> 16);
        }
    }
}

void psg_render_until(int sample) {
    PsgState &s = psg_state;
    if (!tesquin_sound_buffer) return;
    if (sample > TESQUIN_SAMPLES_PER_FRAME) sample = TESQUIN_SAMPLES_PER_FRAME;
    if (sample <= s.generated) return;
    psg_generate(0, tesquin_sound_buffer + s.generated, sample - s.generated);
    s.generated = sample;
}

void psg_sync(int position) {
    if (!tesquin_sound_buffer) return;
    psg_render_until(position * TESQUIN_SAMPLES_PER_FRAME / PSG_POSITION_END);
    if (position == PSG_POSITION_END) psg_state.generated = 0;
}
