// Many runs of one scenario with consecutive seeds, each seed in every
// rotation of the roster (unless options.rotate is off), and their
// statistics.
#pragma once

#include "runner/options.h"
#include "runner/scenario.h"

namespace quarvex {

// Returns the exit code: 0 when every run completed, 1 when a run failed
// (its host could not run a plug-in, or it died) or
// the table or the results could not be written (the table is printed
// either way), 128 + the signal when SIGINT or SIGTERM stopped it; the
// table then holds the runs finished so far and no results file is written.
int runTournament(const TOptions& options, const TScenario& scenario);

}  // namespace quarvex
