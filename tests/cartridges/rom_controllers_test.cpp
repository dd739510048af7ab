// The start-up ROM's controllers: POLLER, DECODER, UPDATE_SPINNER, CONTROLLER_INIT, each routine called directly
// on the machine (see rom_call.h).
#include <gtest/gtest.h>

#include "tests/cartridges/rom_call.h"

namespace {

using namespace romcall;

} // namespace
