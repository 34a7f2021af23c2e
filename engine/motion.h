// Turns and moves of a thinking robot, carried out right after its mind call.
#pragma once

#include "engine/display.h"
#include "engine/move_index.h"
#include "world/world.h"

namespace quarvex {

// At most one of turnp / turnm; the heading wraps by 6.28 once.
void turn(TRobot& robot);

// What a robot's turn command will leave: its heading and the direction
// cosines. It depends on the robot's own heading and command alone, which no
// other robot's commands touch, so the actions pass works it out for the
// whole table before carrying out the commands: the cosines and sines of
// different robots then overlap instead of each move waiting on its own.
struct TTurnAhead {
    float heading;
    float cosdir;
    float sindir;
};
// For every robot of the table; entries of robots that do not turn are
// left alone.
void turnsAhead(const TWorld& world, TTurnAhead* ahead);
// turn(), with the heading and direction worked out ahead.
void turn(TRobot& robot, const TTurnAhead& ahead);

// The move attempt: true when the destination (nx, ny) lies inside the
// bounds and no robot blocks the way from (x, y). Without an index it scans
// the whole table; the tick passes the index it keeps for the actions pass.
bool moveAllowed(const TWorld& world, float x, float y, float nx, float ny, TSize client,
                 const TMoveIndex* index = nullptr);

// fwd, else back. Then strafep, else strafem, from where the first move ended.
void firstMove(TWorld& world, int slot, TSize client, TMoveIndex* index = nullptr);
void secondMove(TWorld& world, int slot, TSize client, TMoveIndex* index = nullptr);

}  // namespace quarvex
