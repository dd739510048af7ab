// The start-up ROM's the object system and the deferred writes, each routine called directly
// on the machine (see rom_call.h).
#include <gtest/gtest.h>

#include "tests/cartridges/rom_call.h"

namespace {

using namespace romcall;

} // namespace
