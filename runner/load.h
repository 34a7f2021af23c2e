// The scenario a command line asks for, checked in full before any run.
#pragma once

#include "runner/options.h"
#include "runner/scenario.h"

namespace quarvex {

// Reads the scenario, lets the command line override its seed and tick
// limit, fixes the seed (the current time when neither gives one) and builds
// the roster once through the dialog's logic to refuse what it refuses.
// Output files that would overwrite an input are refused as well
// (output_paths.h). Throws TScenarioError.
TScenario loadScenario(const TOptions& options);

}  // namespace quarvex
