// What a battle's process sends back is not trusted: a mind ran in it.
#pragma once

#include <string>
#include <vector>

#include "league/league_file.h"
#include "league/schedule.h"
#include "runner/run_record.h"

namespace quarvex {

// Empty when a completed battle's record can be a result of that battle:
// its ranking names each of the battle's kinds once (and the sources' kind
// at most once, nothing else), the cycles are within the tick limit, each
// last death within the cycles, and each kind's thinking robots alive within
// what it had (none for the sources). The runner's own check of a child's
// result (child_result.h) knows the roster, not what a league gave each kind.
// Otherwise why not.
std::string resultProblem(const TLeague& league, const TScheduledBattle& battle, const TRunRecord& record);

}  // namespace quarvex
