// What a battle's process sends back is not trusted: a mind ran in it.
#pragma once

#include <string>
#include <vector>

#include "league_file.h"
#include "run_record.h"
#include "schedule.h"

namespace quarvex {

// Empty when a completed battle's record can be a result of that battle:
// its ranking names each of the battle's kinds once (and the sources' kind
// at most once, nothing else), the cycles are within the tick limit, each
// last death within the cycles, and the robots left within what each kind
// had. Otherwise why not.
std::string resultProblem(const TLeague& league, const TScheduledBattle& battle, const TRunRecord& record);

}  // namespace quarvex
