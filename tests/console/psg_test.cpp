// The sound chip: volume table, tone period and levels, register latching, noise modes and
// the register-6 restart, the output clamp, silence and a frame without a sound buffer; the
// samples and the chip's state against a plain per-sample model.
#include "console_fixture.h"

#include <cstring>
#include <random>

#include "tests/console/psg_model.h"

namespace {

class PsgTest : public ConsoleTest {
  protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        psg_init(0, PSG_CLOCK, TESQUIN_SAMPLE_RATE);
        psg_state.generated = 0;
    }
};

std::vector<int16_t> generate(int count) {
    std::vector<int16_t> out(size_t(count), -1);
    psg_generate(0, out.data(), count);
    return out;
}

TEST_F(PsgTest, StepAndVolumeTable) {
    const int32_t expected[16] = {10922, 8675, 6891, 5473, 4348, 3453, 2743, 2179,
                                  1731,  1374, 1092, 867,  689,  547,  434,  0};
    EXPECT_EQ(psg_state.step, 12918u);
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(psg_state.volume_table[i], expected[i]) << "attenuation " << i;
}

// A 440 Hz tone on channel 0 at full level: about 440 rising edges per second, levels 0 and
// 10,922 while the wave stays high or low for a whole sample.
TEST_F(PsgTest, TonePeriodAndLevels) {
    psg_write(0, 0x8E); // latch tone 0, low bits 0xE
    psg_write(0, 0x0F); // data: upper bits 0x0F -> 0x0FE
    EXPECT_EQ(psg_state.registers[0], 0x0FE);
    EXPECT_EQ(psg_state.period[0], int32_t(254 * 12918));
    psg_write(0, 0x90); // attenuation 0
    const auto out = generate(TESQUIN_SAMPLE_RATE);
    int rises = 0, highest = 0, lowest = 32767;
    bool high = false;
    for (int16_t s : out) {
        highest = std::max<int>(highest, s);
        lowest = std::min<int>(lowest, s);
        if (!high && s > 5461) rises++;
        high = s > 5461;
    }
    EXPECT_NEAR(rises, 440, 1); // 3,579,545 / (32 x 254) = 440.4 Hz
    EXPECT_EQ(highest, 10922);
    EXPECT_EQ(lowest, 0);
}

TEST_F(PsgTest, LatchAndDataBytes) {
    struct Case {
        const char *name;
        std::vector<uint8_t> bytes;
        int reg, value; // register afterwards
    } cases[] = {
        {"period 0 sounds like 1", {0x80, 0x00}, 0, 0},
        {"data byte sets the upper six bits", {0xA3, 0x3F}, 2, 0x3F3},
        {"data byte after an attenuation latch is ignored", {0x80, 0x01, 0x95, 0x3F}, 0, 0x010},
        {"data byte after a noise latch is ignored", {0xE4, 0x12}, 6, 4},
        {"latch keeps the upper bits", {0xC0, 0x2A, 0xC7}, 4, 0x2A7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        psg_init(0, PSG_CLOCK, TESQUIN_SAMPLE_RATE);
        for (uint8_t b : c.bytes)
            psg_write(0, b);
        EXPECT_EQ(psg_state.registers[c.reg], c.value);
        if (c.reg != 6) {
            const int32_t r = psg_state.registers[c.reg];
            EXPECT_EQ(psg_state.period[c.reg / 2], int32_t(12918) * (r ? r : 1));
        }
    }
}

TEST_F(PsgTest, NoiseModesAndRestart) {
    struct Case {
        uint8_t control;
        int32_t feedback, period;
        uint32_t preset; // the shift register after a control write
        int32_t output;
    } cases[] = {
        {0xE0, 0x8000, 12918 << 5, 0x4000, 0},  {0xE1, 0x8000, 12918 << 6, 0x4000, 0},
        {0xE2, 0x8000, 12918 << 7, 0x4000, 0},  {0xE4, 0x14002, 12918 << 5, 0x0F35, 1},
        {0xE6, 0x14002, 12918 << 7, 0x0F35, 1}, {0xE7, 0x14002, 2 * 12918 * 0x100, 0x0F35, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "control " << std::hex << int(c.control));
        psg_init(0, PSG_CLOCK, TESQUIN_SAMPLE_RATE);
        psg_write(0, 0xC0); // tone 2 = 0x100
        psg_write(0, 0x10);
        psg_write(0, 0xF0); // noise at full level
        psg_write(0, c.control);
        EXPECT_EQ(psg_state.noise_feedback, c.feedback);
        EXPECT_EQ(psg_state.period[3], c.period);
        // The shift register runs, and a write of the same value restarts it.
        EXPECT_EQ(psg_state.noise_shift, c.preset);
        generate(2000);
        EXPECT_NE(psg_state.noise_shift, c.preset);
        psg_write(0, c.control);
        EXPECT_EQ(psg_state.noise_shift, c.preset);
        EXPECT_EQ(psg_state.output[3], c.output);
    }
    // Mode 3 follows tone 2: a later tone 2 write moves the noise period too.
    psg_write(0, 0xC5);
    psg_write(0, 0x02);
    EXPECT_EQ(psg_state.period[3], 2 * 12918 * 0x025);
}

TEST_F(PsgTest, WhiteNoiseIsNotPeriodicNoise) {
    // Both start from the preset; the feedback pattern alone tells them apart.
    uint32_t shifts[2];
    const uint8_t controls[2] = {0xE0, 0xE4};
    for (int i = 0; i < 2; i++) {
        psg_init(0, PSG_CLOCK, TESQUIN_SAMPLE_RATE);
        psg_write(0, 0xF0);
        psg_write(0, controls[i]);
        generate(500);
        shifts[i] = psg_state.noise_shift;
    }
    EXPECT_NE(shifts[0], shifts[1]);
}

// The noise alone at full level, at the fastest rate (a shift every 413,376 units, 6.3
// samples). Periodic noise is a pulse one shift long every 15 shifts (94.6 samples): its mean
// is a fifteenth of the full level and it rises once a period; white noise is high about half
// of the time.
TEST_F(PsgTest, NoiseDuty) {
    struct Case {
        const char *name;
        uint8_t control;
        double duty_low, duty_high; // mean level / full level
        int rises_low, rises_high;  // over 15 x 94.6 x 20 samples
    } cases[] = {
        {"periodic: high one shift in 15", 0xE0, 1.0 / 15 - 0.002, 1.0 / 15 + 0.002, 299, 301},
        {"white: high about half of the time", 0xE4, 0.40, 0.60, 1000, 4000},
    };
    const int count = 28380; // 300 periods of periodic noise
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        psg_init(0, PSG_CLOCK, TESQUIN_SAMPLE_RATE);
        psg_write(0, 0xF0);
        psg_write(0, c.control);
        const auto out = generate(count);
        double sum = 0;
        int rises = 0;
        bool high = false;
        for (int16_t s : out) {
            sum += s;
            if (!high && s > 0) rises++;
            high = s > 0;
        }
        const double duty = sum / count / 10922.0;
        EXPECT_GE(duty, c.duty_low);
        EXPECT_LE(duty, c.duty_high);
        EXPECT_GE(rises, c.rises_low);
        EXPECT_LE(rises, c.rises_high);
    }
}

// A write of the noise control restarts the periodic pulse: its bit starts again at the top
// of the shift register and reaches the output 14 shifts (88 samples) later.
TEST_F(PsgTest, PeriodicNoiseRestartsOnAControlWrite) {
    psg_write(0, 0xF0);
    psg_write(0, 0xE0);
    const auto first = generate(120);
    int first_high = -1;
    for (int i = 0; i < 120 && first_high < 0; i++)
        if (first[size_t(i)] > 0) first_high = i;
    EXPECT_GE(first_high, 81);
    EXPECT_LE(first_high, 83);

    // Fifty samples in, a rewrite: the pulse that was due 32 samples later does not come.
    psg_init(0, PSG_CLOCK, TESQUIN_SAMPLE_RATE);
    psg_write(0, 0xF0);
    psg_write(0, 0xE0);
    generate(50);
    psg_write(0, 0xE0);
    const auto after = generate(120);
    int after_high = -1;
    for (int i = 0; i < 120 && after_high < 0; i++)
        if (after[size_t(i)] > 0) after_high = i;
    EXPECT_GE(after_high, 80);
    EXPECT_LE(after_high, 84);
}

TEST_F(PsgTest, FourChannelsHighClampAndSilence) {
    for (int c = 0; c < 4; c++) {
        psg_state.volume[c] = psg_state.volume_table[0];
        psg_state.output[c] = 1;
        psg_state.period[c] = psg_state.counter[c] = 1 << 24;
    }
    EXPECT_EQ(generate(1)[0], 32767);

    psg_init(0, PSG_CLOCK, TESQUIN_SAMPLE_RATE);
    psg_write(0, 0x80);
    psg_write(0, 0x01); // a tone that would sound, at attenuation 15
    const auto silent = generate(TESQUIN_SAMPLES_PER_FRAME);
    for (int16_t s : silent)
        ASSERT_EQ(s, 0);
}

TEST_F(PsgTest, FrameSyncWithAndWithoutBuffer) {
    psg_write(0, 0x8E);
    psg_write(0, 0x0F);
    psg_write(0, 0x90);
    const PsgState before = psg_state;
    tesquin_sound_buffer = nullptr;
    psg_sync(PSG_POSITION_END);
    EXPECT_EQ(psg_state.generated, 0);
    EXPECT_EQ(memcmp(&before, &psg_state, sizeof before), 0) << "counters moved without a buffer";

    std::vector<int16_t> buffer(TESQUIN_SAMPLES_PER_FRAME + 1, -1);
    tesquin_sound_buffer = buffer.data();
    psg_sync(PSG_POSITION_END / 2); // half a frame: 367 samples
    EXPECT_EQ(psg_state.generated, 367);
    psg_sync(PSG_POSITION_END);
    EXPECT_EQ(psg_state.generated, 0);
    tesquin_sound_buffer = nullptr;
    for (int i = 0; i < TESQUIN_SAMPLES_PER_FRAME; i++)
        ASSERT_GE(buffer[size_t(i)], 0) << i;
    EXPECT_EQ(buffer[TESQUIN_SAMPLES_PER_FRAME], -1) << "wrote past the frame";
}

TEST_F(PsgTest, MachineResetKeepsTheSoundPlaying) {
    tesquin_port_write(0xFF, 0x8E);
    tesquin_port_write(0xFF, 0x0F);
    tesquin_port_write(0xFF, 0x90);
    tesquin_reset();
    EXPECT_EQ(psg_state.registers[0], 0x0FE);
    EXPECT_EQ(psg_state.volume[0], 10922);
}

// The chip's samples and state after every call equal the model's, over random register
// writes and call lengths, and from counters set right at and around a sample's edge (the
// steps where a channel stays high or low for whole samples end there).
TEST_F(PsgTest, SamplesAndStateEqualAPerSampleModel) {
    std::mt19937 random(18);
    const int32_t edges[] = {1, 2, PSG_UNITS_PER_SAMPLE - 1, PSG_UNITS_PER_SAMPLE,
                             PSG_UNITS_PER_SAMPLE + 1, 3 * PSG_UNITS_PER_SAMPLE,
                             3 * PSG_UNITS_PER_SAMPLE + 1, 40 * PSG_UNITS_PER_SAMPLE};
    long compared = 0;
    for (int round = 0; round < 400; round++) {
        psg_init(0, PSG_CLOCK, TESQUIN_SAMPLE_RATE);
        PsgState model = psg_state;
        for (int step = 0; step < 150; step++) {
            const unsigned pick = random() % 10;
            if (pick < 5) {
                // A latch with its low bits, a data byte, or an attenuation, loud half the time.
                uint8_t value;
                switch (random() % 3) {
                case 0: value = uint8_t(0x80 | (random() & 0x7F)); break;
                case 1: value = uint8_t(random() & 0x7F); break;
                default: value = uint8_t(0x90 | (random() % 4) << 5 | (random() % 2 ? 0 : random() & 15));
                }
                psg_write(0, value);
                model = psg_state; // writes are not under test here
            } else if (pick == 5) {
                const int c = int(random() % 4);
                psg_state.counter[c] = edges[random() % std::size(edges)];
                model = psg_state;
            } else {
                const int count = (random() % 4 == 0) ? int(random() % 800) : int(random() % 6);
                std::vector<int16_t> got(size_t(count) + 1, -1), want(size_t(count) + 1, -1);
                psg_generate(0, got.data(), count);
                psg_model_generate(model, want.data(), count);
                ASSERT_EQ(got, want) << "round " << round << ", step " << step << ", count " << count;
                compared += count;
            }
            ASSERT_EQ(std::memcmp(&psg_state, &model, sizeof model), 0)
                << "round " << round << ", step " << step;
        }
    }
    EXPECT_GT(compared, 1000000);
}

} // namespace

