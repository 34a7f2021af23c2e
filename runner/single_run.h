// One run in this process, with its optional trace and a summary.
#pragma once

#include "options.h"
#include "scenario.h"

namespace quarvex {

// Returns the exit code: 0, or 1 when the trace could not be written.
int runSingle(const TOptions& options, const TScenario& scenario);

}  // namespace quarvex
