// The start-up ROM's the arithmetic helpers, RAND_GEN, GAME_OPT and the Pascal entries, each routine called directly
// on the machine (see rom_call.h).
#include <gtest/gtest.h>

#include "tests/cartridges/rom_call.h"

namespace {

using namespace romcall;

} // namespace
