// The start-up ROM's the sound engine: SOUND_INIT, PLAY_IT, PLAY_SONGS, SOUND_MAN, TURN_OFF_SOUND, each routine called directly
// on the machine (see rom_call.h).
#include <gtest/gtest.h>

#include "tests/cartridges/rom_call.h"

namespace {

using namespace romcall;

} // namespace
