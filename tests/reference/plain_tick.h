// The tick read plainly, as the rules are stated: an arc tangent for every
// pair in vision, and a scan of the whole table for every move. The engine's
// optimised phases are checked against it bit for bit, and the benchmarks
// measure how much faster they are.
#pragma once

#include "engine/display.h"
#include "engine/minds.h"
#include "world/world.h"

namespace quarvex::reference {

void plainVision(TWorld& world);
bool plainMoveAllowed(const TWorld& world, float x, float y, float nx, float ny, TSize client);
bool plainMindsAndActions(TWorld& world, TSize client, TMindCaller& minds);
bool plainClockTimer(TWorld& world, TFrame& frame, TMindCaller& minds);

}  // namespace quarvex::reference
