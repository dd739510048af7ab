// tests/console/console_fixture.h: shared set-up of the console tests: the machine is set up
// once per process (its memories are allocated once), every test starts from a reset with an
// empty slot outside the season, and helpers drive the video chip through its ports.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/psg.h"
#include "tests/console/file_bytes.h"
#include "console/tesquin.h"
#include "console/vdp.h"
#include "cpu/z80.h"

inline TesquinDate console_test_date_june() { return {6, 15}; }

class ConsoleTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        tesquin_date_source = console_test_date_june;
        static bool ready = false;
        if (!ready) {
            ASSERT_EQ(tesquin_init(), 0);
        }
        ready = true;
    }
    void SetUp() override {
        tesquin_date_source = console_test_date_june;
        tesquin_show_background = 1;
        tesquin_show_sprites = 1;
        tesquin_controller_word = 0;
        tesquin_sound_buffer = nullptr;
        tesquin_eject();
    }
};

inline void vdp_reg(unsigned reg, uint8_t value) {
    tesquin_port_write(0xBF, value);
    tesquin_port_write(0xBF, static_cast<uint8_t>(0x80 | reg));
}

inline void vram_poke(uint16_t address, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes)
        vdp_vram[address++ & 0x3FFF] = b;
}

// Renders one whole frame from the present video state, without running the CPU.
inline std::vector<Pixel555> render_frame() {
    std::vector<Pixel555> frame(VDP_SCREEN_WIDTH * VDP_SCREEN_HEIGHT, 0x7FFF);
    for (int line = 0; line < VDP_SCREEN_HEIGHT; line++)
        vdp_render(frame.data(), line);
    return frame;
}

inline Pixel555 pixel(const std::vector<Pixel555> &frame, int x, int y) {
    return frame[size_t(y) * VDP_SCREEN_WIDTH + size_t(x)];
}

// Directory of the outside test material, given to the tests at build time.
inline std::string testdata_path(const std::string &relative) {
    return std::string(OMBREL_TESTDATA_DIR) + "/" + relative;
}

