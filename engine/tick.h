// One tick of the simulation, as one function per phase in the order they run.
#pragma once

#include "engine/frame.h"
#include "engine/minds.h"
#include "world/world.h"

namespace quarvex {

// Runs one tick over the world and fills the frame with what it shows
// (frame.h); what the frame asks for changes nothing in the simulation.
// Returns true when it ended the run (no thinking robot was met in the
// minds and actions phase).
bool runTick(TWorld& world, TFrame& frame, TMindCaller& minds);

// The phases, exposed so that tests can run them alone.
void startTick(TWorld& world, TFrame& frame);
void upkeep(TWorld& world, TFrame& frame);
void removal(TWorld& world, TFrame& frame);
void countRobots(const TWorld& world, TFrame& frame);
void vision(TWorld& world);
void statusRefresh(const TWorld& world, TFrame& frame);
bool mindsAndActions(TWorld& world, TSize client, TMindCaller& minds, TFrame* frame = nullptr);
void endOfRun(TWorld& world, TFrame& frame);

}  // namespace quarvex
