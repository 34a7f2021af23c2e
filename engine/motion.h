// Turns and moves of a thinking robot, carried out right after its mind call.
#pragma once

#include "display.h"
#include "move_index.h"
#include "world/world.h"

namespace quarvex {

// At most one of turnp / turnm; the heading wraps by 6.28 once.
void turn(TRobot& robot);

// The move attempt: true when the destination (nx, ny) lies inside the
// bounds and no robot blocks the way from (x, y). Without an index it scans
// the whole table; the tick passes the index it keeps for the actions pass.
bool moveAllowed(const TWorld& world, float x, float y, float nx, float ny, TSize client,
                 const TMoveIndex* index = nullptr);

// fwd, else back. Then strafep, else strafem, from where the first move ended.
void firstMove(TWorld& world, int slot, TSize client, TMoveIndex* index = nullptr);
void secondMove(TWorld& world, int slot, TSize client, TMoveIndex* index = nullptr);

}  // namespace quarvex
