// The start-up ROM's controller services: CONTROLLER_INIT, POLLER, DECODER, UPDATE_SPINNER,
// each routine called directly on the machine (see rom_call.h) with the controller word set
// as the console's front end sets it (1 = pressed).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/tesquin.h"
#include "tests/cartridges/rom_call.h"

namespace {

using namespace romcall;

constexpr uint16_t CONTROLLER_INIT = 0x1105;
constexpr uint16_t DECODER = 0x1F79;
constexpr uint16_t UPDATE_SPINNER = 0x1F88;
constexpr uint16_t POLLER = 0x1FEB;
constexpr uint16_t MAP = Header{}.controller_map;
constexpr uint16_t DBNCE_BUFF = 0x73D7;
constexpr uint16_t SPIN_SW0_CT = 0x73EB;

// Controller word bytes: controller 1 keypad, its joystick, controller 2 keypad, its joystick.
uint32_t word(uint8_t keypad1, uint8_t joystick1, uint8_t keypad2 = 0, uint8_t joystick2 = 0) {
    return keypad1 | joystick1 << 8 | keypad2 << 16 | static_cast<uint32_t>(joystick2) << 24;
}

// The code each key puts on the keypad side, by key: 0-9, '*', '#'.
constexpr uint8_t KEY_CODE[12] = {0x5, 0x2, 0x8, 0x3, 0xD, 0xC, 0x1, 0xA, 0xE, 0x4, 0x6, 0x9};
constexpr uint8_t NO_KEY = 0x0F;

struct PollCase {
    const char *name;
    uint8_t enable1, enable2;
    uint32_t input;
    Bytes map; // bytes 2-11 after POLLER; 0xEE = untouched
};

constexpr uint8_t U = 0xEE; // what the map held before

const std::vector<PollCase> poll_cases = {
    {"EverythingOfPlayer1", 0x9B, 0x00, word(0x40 | KEY_CODE[5], 0x40 | 0x01 | 0x02),
     {0x40, 0x03, U, 0x40, 5, U, U, U, U, U}},
    {"NothingHeld", 0x9B, 0x9B, 0, {0, 0, U, 0, NO_KEY, 0, 0, U, 0, NO_KEY}},
    {"KeypadOnly", 0x90, 0x00, word(0x40 | KEY_CODE[11], 0x4F), {U, U, U, U, 11, U, U, U, U, U}},
    {"JoystickAndFireOnly", 0x83, 0x00, word(0x40 | KEY_CODE[1], 0x40 | 0x08),
     {0x40, 0x08, U, U, U, U, U, U, U, U}},
    {"ArmOnly", 0x88, 0x00, word(0x40, 0x4F), {U, U, U, 0x40, U, U, U, U, U, U}},
    {"PartsWithoutTheControllerFlag", 0x1B, 0x1B, word(0x45, 0x4F, 0x45, 0x4F),
     {U, U, U, U, U, U, U, U, U, U}},
    {"Player2Apart", 0x00, 0x9B, word(0x40 | KEY_CODE[7], 0x41, KEY_CODE[0], 0x04 | 0x08),
     {U, U, U, U, U, 0, 0x0C, U, 0, 0}},
    {"SpinnerCountWhenEnabled", 0x84, 0x84, 0, {U, U, 3, U, U, U, U, 0xFD, U, U}},
    {"EverythingOfBoth", 0x9F, 0x9F,
     word(0x40 | KEY_CODE[5], 0x40 | 0x01 | 0x02, KEY_CODE[10], 0x04 | 0x08),
     {0x40, 0x03, 3, 0x40, 5, 0, 0x0C, 0xFD, 0, 10}},
    {"EverythingOfOneAndPartOfTheOther", 0x9F, 0x9B, word(KEY_CODE[2], 0x08, 0x40, 0x41),
     {0, 0x08, 3, 0, 2, 0x40, 0x01, U, 0x40, NO_KEY}},
};

class Poller : public testing::TestWithParam<PollCase> {};

TEST_P(Poller, StoresTheEnabledPartsOfEachPlayerInTheMap) {
    const PollCase &c = GetParam();
    power_on();
    poke(MAP, {c.enable1, c.enable2});
    poke(MAP + 2, Bytes(10, U));
    poke(SPIN_SW0_CT, {3, 0xFD});
    tesquin_controller_word = c.input;
    call(POLLER);
    EXPECT_EQ(peek(MAP, 2), (Bytes{c.enable1, c.enable2})) << "the enable flags stay";
    EXPECT_EQ(peek(MAP + 2, 10), c.map);
    const bool spinner1 = (c.enable1 & 0x84) == 0x84, spinner2 = (c.enable2 & 0x84) == 0x84;
    EXPECT_EQ(peek(SPIN_SW0_CT, 2), (Bytes{static_cast<uint8_t>(spinner1 ? 0 : 3),
                                           static_cast<uint8_t>(spinner2 ? 0 : 0xFD)}))
        << "a polled spinner count starts again from 0";
}

INSTANTIATE_TEST_SUITE_P(Controllers, Poller, testing::ValuesIn(poll_cases),
                         [](const testing::TestParamInfo<PollCase> &info) {
                             return std::string(info.param.name);
                         });

TEST(Controllers, PollerKeepsThePreviousReadingInTheDebounceBuffer) {
    power_on();
    poke(MAP, {0x9B, 0x00});
    tesquin_controller_word = word(KEY_CODE[3], 0x02);
    call(POLLER);
    tesquin_controller_word = word(0x40 | KEY_CODE[9], 0x40 | 0x04);
    call(POLLER);
    // Player 1's (old, new) pairs: fire, joystick, spinner (not enabled), arm, keypad.
    EXPECT_EQ(peek(DBNCE_BUFF, 10), (Bytes{0, 0x40, 0x02, 0x04, 0, 0, 0, 0x40, 3, 9}));
    EXPECT_EQ(peek(MAP + 2, 5), (Bytes{0x40, 0x04, 0, 0x40, 9}));
}

// Both players with every part enabled, polled twice: each (old, new) pair of both players
// holds the first reading and the second, and the map the second.
TEST(Controllers, PollerOfBothFullPlayersKeepsEveryPairOfReadings) {
    power_on();
    poke(MAP, {0x9F, 0x9F});
    poke(DBNCE_BUFF, Bytes(20, 0x77));
    poke(SPIN_SW0_CT, {2, 0xFE});
    tesquin_controller_word = word(KEY_CODE[3], 0x02, 0x40 | KEY_CODE[11], 0x40 | 0x01);
    call(POLLER);
    poke(SPIN_SW0_CT, {5, 1});
    tesquin_controller_word = word(0x40 | KEY_CODE[9], 0x40 | 0x04, KEY_CODE[0], 0x08);
    call(POLLER);
    // Per player: fire, joystick, spinner, arm, keypad, each (old, new).
    EXPECT_EQ(peek(DBNCE_BUFF, 20), (Bytes{0, 0x40, 0x02, 0x04, 2, 5, 0, 0x40, 3, 9,  //
                                            0x40, 0, 0x01, 0x08, 0xFE, 1, 0x40, 0, 11, 0}));
    EXPECT_EQ(peek(MAP + 2, 10), (Bytes{0x40, 0x04, 5, 0x40, 9, 0, 0x08, 1, 0, 0}));
    EXPECT_EQ(peek(SPIN_SW0_CT, 2), Bytes(2, 0));
}

// Every key on both controllers, through DECODER's keypad side and POLLER.
TEST(Controllers, EveryKeyDecodesOnBothControllers) {
    power_on();
    poke(MAP, {0x90, 0x90});
    struct Key {
        uint8_t code, key;
    };
    std::vector<Key> keys;
    for (uint8_t k = 0; k < 12; k++) keys.push_back({KEY_CODE[k], k});
    keys.push_back({0x0, NO_KEY});
    keys.push_back({0x2 | 0x8, 7}); // keys 1 and 2 together read as 7
    keys.push_back({0x7, NO_KEY});  // no single key
    keys.push_back({0xF, NO_KEY});
    for (const Key &k : keys) {
        for (int player = 0; player < 2; player++) {
            tesquin_controller_word = player ? word(0, 0, k.code) : word(k.code, 0);
            Registers out = call(DECODER, {.hl = static_cast<uint16_t>(player << 8 | 1)});
            EXPECT_EQ(out.l(), k.key) << "code " << int(k.code) << ", player " << player + 1;
            EXPECT_EQ(out.h(), 0) << "arm not held";
            call(POLLER);
            EXPECT_EQ(peek(MAP + 6 + 5 * player), k.key) << "code " << int(k.code);
        }
    }
}

struct DecodeCase {
    const char *name;
    uint8_t controller, side;
    uint32_t input;
    uint8_t h, l;
};

const std::vector<DecodeCase> decode_cases = {
    {"Joystick1", 0, 0, word(0x40 | 0x0F, 0x40 | 0x01 | 0x08, 0x40, 0x02), 0x40, 0x09},
    {"Joystick1Released", 0, 0, word(0x40, 0, 0x40, 0x4F), 0, 0},
    {"Joystick2", 1, 0, word(0, 0x4F, 0, 0x02 | 0x04), 0, 0x06},
    {"Joystick2Fire", 1, 0, word(0, 0, 0, 0x40), 0x40, 0},
    {"Keypad1Arm", 0, 1, word(0x40 | KEY_CODE[8], 0x40, 0, 0), 0x40, 8},
    {"Keypad2", 1, 1, word(0x40 | KEY_CODE[2], 0, KEY_CODE[10], 0x40), 0, 10},
};

class Decoder : public testing::TestWithParam<DecodeCase> {};

TEST_P(Decoder, ReturnsOneSideOfOneController) {
    const DecodeCase &c = GetParam();
    power_on();
    poke(SPIN_SW0_CT, {5, 0xFE});
    tesquin_controller_word = c.input;
    Registers out = call(DECODER, {.hl = static_cast<uint16_t>(c.controller << 8 | c.side)});
    EXPECT_EQ(out.h(), c.h);
    EXPECT_EQ(out.l(), c.l);
    if (c.side == 0) {
        EXPECT_EQ(out.e(), c.controller ? 0xFE : 5) << "the spinner count";
        EXPECT_EQ(peek(SPIN_SW0_CT + c.controller), 0) << "counted from 0 again";
        EXPECT_EQ(peek(SPIN_SW0_CT + 1 - c.controller), c.controller ? 5 : 0xFE);
    }
}

INSTANTIATE_TEST_SUITE_P(Controllers, Decoder, testing::ValuesIn(decode_cases),
                         [](const testing::TestParamInfo<DecodeCase> &info) {
                             return std::string(info.param.name);
                         });

TEST(Controllers, ControllerInitClearsTheMapAndTheDebounceBuffer) {
    power_on();
    poke(MAP - 1, Bytes(14, 0x5A));
    poke(DBNCE_BUFF, Bytes(22, 0x5A));
    call(CONTROLLER_INIT);
    EXPECT_EQ(peek(MAP, 12), Bytes(12, 0));
    EXPECT_EQ(peek(MAP - 1), 0x5A);
    EXPECT_EQ(peek(MAP + 12), 0x5A);
    EXPECT_EQ(peek(DBNCE_BUFF, 22), Bytes(22, 0)) << "debounce buffer and spinner counts";
}

// The machine has no spinner: its bits read released, so nothing counts, and the routine
// keeps every register as an interrupt handler needs.
TEST(Controllers, UpdateSpinnerWithoutASpinnerKeepsCountsAndRegisters) {
    power_on();
    poke(SPIN_SW0_CT, {7, 0xF9});
    tesquin_controller_word = word(0x4F, 0x4F, 0x4F, 0x4F);
    const Registers in = {.af = 0x1234, .bc = 0x5678, .de = 0x9ABC, .hl = 0xDEF0,
                          .ix = 0x1111, .iy = 0x2222};
    Registers out = call(UPDATE_SPINNER, in);
    EXPECT_EQ(peek(SPIN_SW0_CT, 2), (Bytes{7, 0xF9}));
    EXPECT_EQ(out.af, in.af);
    EXPECT_EQ(out.bc, in.bc);
    EXPECT_EQ(out.de, in.de);
    EXPECT_EQ(out.hl, in.hl);
}

// A spinner pulse through the controller word (both sides alike, as UPDATE_SPINNER reads
// whichever side was selected last): bit 4 reads 0 for a pulse, bit 5 gives its direction,
// reading 0 counts up and 1 down, for each controller on its own.
TEST(Controllers, UpdateSpinnerCountsAPulseInItsDirection) {
    constexpr uint8_t PULSE = 0x10, UP = 0x20;
    struct Case {
        const char *name;
        uint8_t spinner1, spinner2; // bits on each controller's bytes, 1 = reads 0
        Bytes counts;               // after one call, from {7, 0xF9}
    } cases[] = {
        {"controller 1 up", PULSE | UP, 0, {8, 0xF9}},
        {"controller 1 down", PULSE, 0, {6, 0xF9}},
        {"controller 2 up", 0, PULSE | UP, {7, 0xFA}},
        {"controller 2 down", 0, PULSE, {7, 0xF8}},
        {"both, opposite ways", PULSE, PULSE | UP, {6, 0xFA}},
        {"a direction without a pulse", UP, UP, {7, 0xF9}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        power_on();
        poke(SPIN_SW0_CT, {7, 0xF9});
        tesquin_controller_word = word(c.spinner1, c.spinner1, c.spinner2, c.spinner2);
        call(UPDATE_SPINNER);
        EXPECT_EQ(peek(SPIN_SW0_CT, 2), c.counts);
    }
    tesquin_controller_word = 0;
}

} // namespace
