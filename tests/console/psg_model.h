// tests/console/psg_model.h: a plain model of the sound chip's sample output, one sample and
// one channel at a time, for checking psg_generate against. It works on a copy of the chip's
// state and follows the rules psg.cpp documents: a sample is the time each channel spends high
// within its 65,536 units, times the channel's volume, summed with wrap-around and held to
// the output range; a silent channel that cannot flip within the call only moves its counter.
#pragma once

#include <cstdint>

#include "console/psg.h"

inline void psg_model_generate(PsgState &s, int16_t *buffer, int count) {
    const int64_t span = int64_t(count) * PSG_UNITS_PER_SAMPLE;
    bool skip[4];
    for (int c = 0; c < 4; c++) {
        skip[c] = false;
        if (s.volume[c] == 0 && s.counter[c] <= span) s.counter[c] += int32_t(span);
        if (s.volume[c] == 0 && count > 0 && s.counter[c] > span) {
            skip[c] = true;
            s.counter[c] -= int32_t(span);
        }
    }
    for (int n = 0; n < count; n++) {
        uint32_t sum = 0;
        for (int c = 0; c < 4; c++) {
            if (skip[c]) continue;
            // Walk the sample's units from flip to flip.
            int32_t high = 0, left = PSG_UNITS_PER_SAMPLE;
            while (left > 0) {
                const int32_t run = s.counter[c] < left ? s.counter[c] : left;
                if (s.output[c]) high += run;
                s.counter[c] -= run;
                left -= run;
                if (s.counter[c] > 0) continue;
                if (c < 3) {
                    s.output[c] ^= 1;
                } else {
                    if (s.noise_shift & 1) s.noise_shift ^= uint32_t(s.noise_feedback);
                    s.noise_shift >>= 1;
                    s.output[3] = int32_t(s.noise_shift & 1);
                }
                s.counter[c] += s.period[c];
            }
            sum += uint32_t(high) * uint32_t(s.volume[c]);
        }
        if (sum > PSG_OUTPUT_CLAMP) sum = PSG_OUTPUT_CLAMP;
        buffer[n] = int16_t(sum >> 16);
    }
}
