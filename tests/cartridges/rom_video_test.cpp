// The start-up ROM's VRAM tables, pattern transforms and name rectangles, each routine called directly
// on the machine (see rom_call.h).
#include <gtest/gtest.h>

#include "tests/cartridges/rom_call.h"

namespace {

using namespace romcall;

} // namespace
