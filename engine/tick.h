// One tick of the simulation, as one function per phase in the order they run.
#pragma once

#include "display.h"
#include "minds.h"
#include "world/world.h"

namespace quarvex {

// Runs one tick over the world. Returns true when it ended the run (no
// thinking robot was met in the minds and actions phase).
bool clockTimer(TWorld& world, TDisplay& display, TMindCaller& minds);

// The phases, exposed so that tests can run them alone.
void startTick(TWorld& world, TDisplay& display);
void upkeep(TWorld& world, TDisplay& display);
void removal(TWorld& world, TDisplay& display);
void showRobotCount(const TWorld& world, TDisplay& display);
void vision(TWorld& world);
void statusRefresh(TWorld& world, TDisplay& display);
bool mindsAndActions(TWorld& world, TSize client, TMindCaller& minds);
void endOfRun(TWorld& world, TDisplay& display);

}  // namespace quarvex
