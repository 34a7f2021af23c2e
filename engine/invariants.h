// What every tick leaves true of the world, checked after each tick in
// debug builds (and in any build defining QUARVEX_CHECK_INVARIANTS): a
// broken one is a fault of the engine, found at the tick that made it
// instead of ticks later in a wrong result.
#pragma once

#include "world/world.h"

namespace quarvex {

// The name of the first invariant the world breaks, null when it keeps all:
//   "table not ended"       no empty slot (colour 0) at or before slot kMaxRobots
//   "robot after the end"   an occupied slot behind the first empty one: a gap
//   "energy not a number"   a robot of the table whose energy is NaN
//   "position not finite"   a robot of the table off every finite place
// Energies may be infinite (a turn of infinite cost leaves -inf until the
// next removal); no rule makes one NaN, nor a position anything but finite.
const char* brokenInvariant(const TWorld& world);

// Aborts with the invariant's name and the cycle when the world breaks one.
void checkInvariants(const TWorld& world);

}  // namespace quarvex
