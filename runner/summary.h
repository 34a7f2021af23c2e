// The few lines a person reads after a single run.
#pragma once

#include <cstdint>
#include <cstdio>

#include "runner/battle.h"
#include "runner/scenario.h"

namespace quarvex {

// False when the summary could not be written.
bool printSummary(std::FILE* out, const TScenario& scenario, uint32_t seed, const TBattleOutcome& outcome);

}  // namespace quarvex
