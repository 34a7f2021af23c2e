// Many runs of one scenario with consecutive seeds, and their statistics.
#pragma once

#include "options.h"
#include "scenario.h"

namespace quarvex {

// Returns the exit code: 0 when every run completed, 1 when a run failed or
// the results could not be written (the table is printed either way).
int runTournament(const TOptions& options, const TScenario& scenario);

}  // namespace quarvex
