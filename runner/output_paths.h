// The files a run writes must not be the files it reads: a results file or a
// trace over the scenario would destroy it, one over a plug-in would replace
// a library that is mapped into the run.
#pragma once

#include "runner/options.h"
#include "runner/scenario.h"

namespace quarvex {

// Throws TScenarioError when --results, --trace or a single run's --record
// names the scenario, a
// plug-in of its roster (by file identity: another name, a link or a
// hard link of it are the same file), each other, or a folder.
void checkOutputPaths(const TOptions& options, const TScenario& scenario);

}  // namespace quarvex
