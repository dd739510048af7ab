// The two built-in images: the console's start-up ROM and the seasonal cartridge.
// Both are assembled from the Z80 sources in this folder at build time and embedded as
// constant data; the console machine maps the ROM at 0x0000 and copies the seasonal image
// into an empty slot in its season. Read-only, any thread.
#pragma once

#include <cstdint>

extern const uint8_t tesquin_bios[8192];
extern const uint8_t tesquin_holiday_image[16896];
