// The two built-in images: the console's start-up ROM and the seasonal cartridge.
// Both are assembled from the Z80 sources in this folder at build time and embedded as
// constant data; the console machine maps the ROM at 0x0000 and copies the seasonal image
// into an empty slot in its season. Read-only, any thread.
#pragma once

#include <cstdint>

constexpr unsigned TESQUIN_BIOS_SIZE = 8192;
constexpr unsigned TESQUIN_HOLIDAY_SIZE = 16896;

extern const uint8_t tesquin_bios[TESQUIN_BIOS_SIZE];
extern const uint8_t tesquin_holiday_image[TESQUIN_HOLIDAY_SIZE];
