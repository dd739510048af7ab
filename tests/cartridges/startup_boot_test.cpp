// The start-up ROM on the whole machine: empty slot, quick start, title screen, vectors,
// controller input and the seasonal cartridge.
#include <gtest/gtest.h>

#include <algorithm>

#include "console/psg.h"
#include "console/roms/roms.h"
#include "console/vdp.h"
#include "cpu/z80.h"
#include "tests/cartridges/machine_runner.h"
#include "tests/cartridges/test_cartridges.h"

namespace {

using namespace runner;

// RAM locations the test cartridges are checked through: a marker byte that equals DONE once a
// cartridge has run, the stack pointer it saw on entry, and a block of result bytes.
constexpr uint16_t DONE_FLAG = 0x7000;
constexpr uint16_t START_SP = 0x7002;
constexpr uint16_t RESULTS = 0x7010;
constexpr uint8_t DONE = 0xA5;

// Checks the global sound buffer sample by sample, so an empty buffer also counts as silent.
bool sound_is_silent() {
    return std::all_of(sound.begin(), sound.end(), [](int16_t s) { return s == 0; });
}

// After power-on with no cartridge, the program counter must stay below 0x2000 for 120 frames.
TEST(StartupBoot, EmptySlotShowsTheMessageAndStaysInTheRom) {
    power_on_empty();
    const uint32_t nmis = tesquin_nmi_count;
    for (int i = 0; i < 120; i++) {
        frame();
        ASSERT_LT(pc(), 0x2000) << "frame " << i;
    }
    // No NMI may be counted here, since the register check below expects the frame interrupt bit
    // (0x20) clear while the display bit (0x40) is set.
    EXPECT_EQ(tesquin_nmi_count, nmis);
    EXPECT_TRUE(screen_shows("THE CARTRIDGE SLOT IS EMPTY"));
    EXPECT_TRUE(screen_shows("PLEASE INSERT A CARTRIDGE"));
    EXPECT_EQ(vdp_registers[1] & 0x60, 0x40) << "display on, frame interrupt off";
    EXPECT_GE(distinct_colours(), 2u);
    // 0x73B9 is the stack the ROM sets up; checking it again after the stray jump shows the
    // restart reset the stack rather than nesting on it.
    EXPECT_EQ(z80_context.sp.w.l, 0x73B9);

    // A stray jump into unmapped space meets 0xFF, which is RST 38h: without a cartridge the
    // restart leads back to this screen instead of recursing through the stack.
    z80_context.pc.w.l = 0x4000;
    frames(30);
    EXPECT_LT(pc(), 0x2000);
    EXPECT_EQ(z80_context.sp.w.l, 0x73B9);
    EXPECT_TRUE(screen_shows("PLEASE INSERT A CARTRIDGE"));
    EXPECT_EQ(tesquin_nmi_count, nmis);
}

TEST(StartupBoot, RefusedHeadersLeaveTheEmptySlotScreen) {
    // Each of the four images must be refused with -1; the picture cartridge loaded first must not
    // stay on screen, so a refused load falls back to the empty-slot message.
    const runner::Bytes bad[] = {{0xAA}, {0xAA, 0xAA, 0x00}, {0x55, 0x55}, {0x00, 0x00}};
    power_on_empty();
    ASSERT_EQ(load(OMBREL_CART_PICTURE), 0);
    for (const runner::Bytes &image : bad) {
        EXPECT_EQ(tesquin_load(image.data(), image.size()), -1);
        frames(60);
        EXPECT_LT(pc(), 0x2000);
        EXPECT_TRUE(screen_shows("PLEASE INSERT A CARTRIDGE"));
    }
}

// The tone cartridge leaves all four channels away from level 15 and the buffer non-silent;
// loading the next cartridge without power-on must bring every odd register back to 15 within two
// frames.
TEST(StartupBoot, QuickHeaderStartsWithinTwoFramesSilencedAndWithTheRomStack) {
    power_on_empty();
    ASSERT_EQ(load(OMBREL_CART_TONE), 0);
    frames(3);
    ASSERT_EQ(ram(DONE_FLAG), DONE);
    for (int channel = 0; channel < 4; channel++)
        ASSERT_NE(psg_state.registers[channel * 2 + 1], 15) << "channel " << channel;
    ASSERT_FALSE(sound_is_silent());

    // A reset keeps the sound chip playing; the ROM silences it before the next cartridge runs.
    ASSERT_EQ(load(OMBREL_CART_PICTURE), 0);
    frames(2);
    // The entry stack of the second cartridge equals the ROM stack, so the quick start hands over
    // a fresh stack.
    EXPECT_EQ(ram_word(START_SP), 0x73B9);
    EXPECT_EQ(ram(DONE_FLAG), DONE);
    for (int channel = 0; channel < 4; channel++)
        EXPECT_EQ(psg_state.registers[channel * 2 + 1], 15) << "channel " << channel;
    EXPECT_TRUE(sound_is_silent());
}

TEST(StartupBoot, QuickCartridgeDrawsItsPicture) {
    power_on_empty();
    ASSERT_EQ(load(OMBREL_CART_PICTURE), 0);
    frames(3);
    // Each pair of samples sits on either side of a colour edge, such as x 3 and 4 on row 0 or y
    // 99 and 100 in column 0, so a picture shifted by one pixel fails.
    const Pixel555 red = vdp_palette[9], green = vdp_palette[12];
    struct Case {
        int x, y;
        Pixel555 colour;
    } cases[] = {
        {0, 0, red},     {3, 0, red},      {4, 0, green},    {7, 95, green},  {251, 95, red},
        {0, 96, red},    {7, 99, red},     {0, 100, green},  {255, 191, green}, {128, 187, red},
    };
    for (const Case &c : cases) EXPECT_EQ(pixel(c.x, c.y), c.colour) << c.x << "," << c.y;
}

TEST(StartupBoot, TitleHeaderShowsTheTitleLinesThenStartsAfterAbout720Frames) {
    power_on_empty();
    const uint32_t nmis = tesquin_nmi_count;
    ASSERT_EQ(load(OMBREL_CART_TITLE), 0);
    frames(10);
    EXPECT_TRUE(screen_shows("TEST CARTRIDGE"));
    EXPECT_TRUE(screen_shows("PRESENTS ITS TITLE"));
    EXPECT_TRUE(screen_shows("2026"));
    EXPECT_EQ(vdp_registers[1] & 0x40, 0x40) << "the title screen is displayed";
    EXPECT_GE(distinct_colours(), 2u);
    // started keeps the frame index at which DONE first appears; if it never does by frame 800 it
    // stays -1 and fails the lower bound.
    int started = -1;
    for (int f = 10; f < 800 && started < 0; f++) {
        frame();
        if (ram(DONE_FLAG) == DONE) started = f;
    }
    EXPECT_GE(started, 700);
    EXPECT_LE(started, 740);
    EXPECT_EQ(ram_word(START_SP), 0x73B9);
    EXPECT_EQ(tesquin_nmi_count, nmis) << "the title screen counts frames without the NMI";
    EXPECT_EQ(vdp_registers[1] & 0x20, 0) << "the cartridge starts with the frame interrupt off";
}

TEST(StartupBoot, RestartsAndNmiReachTheCartridgeVectors) {
    power_on_empty();
    ASSERT_EQ(load(OMBREL_CART_VECTORS), 0);
    const uint32_t nmis = tesquin_nmi_count;
    frames(30);
    ASSERT_EQ(ram(DONE_FLAG), DONE);
    // names[k] labels the result byte at RESULTS + k. RESULTS + 7 counts NMIs and RESULTS + 8
    // holds A after the restarts.
    const char *names[] = {"RST 08h", "RST 10h", "RST 18h", "RST 20h",
                           "RST 28h", "RST 30h", "RST 38h"};
    for (int k = 0; k < 7; k++) EXPECT_EQ(ram(RESULTS + k), 1) << names[k];
    EXPECT_EQ(ram(RESULTS + 8), 0x3C) << "A kept across the restarts";
    // Thirty frames ran, but 28 is accepted to allow for the frames before the cartridge counts.
    EXPECT_GE(ram(RESULTS + 7), 28) << "one NMI per frame";
    EXPECT_LE(ram(RESULTS + 7), 30);
    EXPECT_EQ(tesquin_nmi_count - nmis, ram(RESULTS + 7));
}

TEST(StartupBoot, CartridgePictureFollowsTheController) {
    power_on_empty();
    ASSERT_EQ(load(OMBREL_CART_INPUT), 0);
    frames(10);
    ASSERT_EQ(ram(DONE_FLAG), DONE);
    // Going by the cases, the low byte of the word is a keypad code, bits 8 up are controller 1
    // and bits 24 up controller 2. The cartridge stores its read at RESULTS and the colour index
    // at VRAM 0x2000, which shows at pixel (100, 100).
    struct Case {
        uint32_t word;
        int colour;
        uint8_t joystick_read;
        const char *what;
    } cases[] = {
        {0, 4, 0x7F, "nothing"},
        {uint32_t(TESQUIN_JOY_FIRE) << 8, 8, 0x3F, "fire 1"},
        {uint32_t(TESQUIN_JOY_UP) << 8, 2, 0x7E, "up"},
        {0x05, 11, 0x7F, "keypad code 5"},
        {uint32_t(TESQUIN_JOY_UP) << 24, 4, 0x7F, "controller 2 is not read"},
    };
    for (const Case &c : cases) {
        tesquin_controller_word = c.word;
        frames(2);
        EXPECT_EQ(ram(RESULTS), c.joystick_read) << c.what;
        EXPECT_EQ(vdp_vram[0x2000], c.colour) << c.what;
        EXPECT_EQ(pixel(100, 100), vdp_palette[c.colour]) << c.what;
    }
    // The controller word is global, so it is cleared for the tests that follow.
    tesquin_controller_word = 0;
}

// With the date set to 24 December, ejecting fills the slot with the 16896-byte holiday image.
TEST(HolidayCartridge, InItsSeasonTheEmptySlotPlaysTheFestiveScene) {
    power_on_empty();
    set_date(12, 24);
    tesquin_eject();
    ASSERT_TRUE(
        std::equal(tesquin_holiday_image, tesquin_holiday_image + 16896, tesquin_cartridge));
    const uint32_t nmis = tesquin_nmi_count;
    frames(30);
    const std::vector<Pixel555> first = picture;
    // The 64 VRAM bytes from 0x1B00 are saved so their change over the next 30 frames can be
    // checked.
    const Bytes sprites_then(vdp_vram + 0x1B00, vdp_vram + 0x1B40);
    bool sounded = false;
    for (int i = 0; i < 30; i++) {
        frame();
        sounded = sounded || !sound_is_silent();
    }
    EXPECT_TRUE(screen_shows("SEASON'S GREETINGS"));
    EXPECT_GE(distinct_colours(), 4u);
    // At least 45 NMIs over 60 frames allows for the frames spent drawing the scene.
    EXPECT_GE(tesquin_nmi_count - nmis, 45u) << "one per frame once the scene is drawn";
    EXPECT_TRUE(sounded);
    EXPECT_NE(Bytes(vdp_vram + 0x1B00, vdp_vram + 0x1B40), sprites_then) << "the snow falls";
    EXPECT_NE(picture, first);
    EXPECT_TRUE(std::any_of(vdp_sprite_flags, vdp_sprite_flags + 256 * 192,
                            [](uint8_t f) { return f != 0; }));
    EXPECT_GE(pc(), 0x8000) << "runs from the cartridge";
    // The date is global, so an ordinary day is set back.
    set_date(6, 15);
}

TEST(HolidayCartridge, OutsideItsSeasonTheSlotStaysEmpty) {
    power_on_empty();
    // The 20th and 29th lie outside the season, so ejecting leaves every one of the 32768 slot
    // bytes at 0xFF.
    for (int day : {20, 29}) {
        set_date(12, day);
        tesquin_eject();
        EXPECT_TRUE(std::all_of(tesquin_cartridge, tesquin_cartridge + 32768,
                                [](uint8_t b) { return b == 0xFF; }));
        frames(20);
        EXPECT_TRUE(screen_shows("PLEASE INSERT A CARTRIDGE")) << day;
    }
    set_date(6, 15);
}

} // namespace
