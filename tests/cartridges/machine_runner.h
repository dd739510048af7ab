// Helpers of the start-up ROM tests: one machine for the whole test program, set up once,
// driven frame by frame on the test's thread, with the seasonal date chosen by the test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/tesquin.h"

namespace runner {

using Bytes = std::vector<uint8_t>;

// Initialises the machine once (off season) and gives an empty slot.
void power_on_empty();
// Sets the local date the seasonal cartridge looks at.
void set_date(int month, int day);
Bytes read_file(const std::string &path);
// Loads a cartridge file; returns tesquin_load's result.
int load(const std::string &path);

// One frame of picture and sound. The picture and the samples of the last frame stay in
// `picture` and `sound`.
extern std::vector<Pixel555> picture;
extern std::vector<int16_t> sound;
void frame();
void frames(int n);

// Work RAM at a CPU address (0x6000-0x7FFF).
uint8_t ram(uint16_t address);
uint16_t ram_word(uint16_t address);
uint16_t pc();

// The 24 rows of the graphics I name table as text (one std::string of 32 bytes each).
std::vector<std::string> name_rows();
bool screen_shows(const std::string &text);
Pixel555 pixel(int x, int y);
size_t distinct_colours();

} // namespace runner
