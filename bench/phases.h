// One tick run phase by phase, in the order the tick runs them, with the
// time each phase takes added up: where a tick's time goes.
#pragma once

#include "engine/frame.h"
#include "engine/minds.h"
#include "world/world.h"

namespace quarvex::bench {

enum TPhase { kStart, kUpkeep, kRemoval, kRobotCount, kVision, kStatus, kMinds, kActions, kEndOfRun, kPhaseCount };

const char* phaseName(int phase);

struct TPhaseTimes {
    double seconds[kPhaseCount] = {};
};

// The same work as runTick, with the mind calls timed apart from the
// commands carried out after them.
bool timedTick(TWorld& world, TFrame& frame, TMindCaller& minds, TPhaseTimes& times);

}  // namespace quarvex::bench
