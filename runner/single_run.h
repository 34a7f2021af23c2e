// One run in this process, with its optional trace and a summary.
#pragma once

#include "runner/options.h"
#include "runner/scenario.h"

namespace quarvex {

// Returns the exit code: 0, or 1 when the trace or the results could not be
// written, or when the host could not run a library (the battle then does
// not start: no summary, no results). Throws TScenarioError for a file that cannot be opened.
int runSingle(const TOptions& options, const TScenario& scenario);

}  // namespace quarvex
