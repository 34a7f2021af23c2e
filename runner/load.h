// The scenario a command line asks for, checked in full before any run.
#pragma once

#include <cstdio>

#include "runner/options.h"
#include "runner/scenario.h"

namespace quarvex {

// Reads the scenario, lets the command line override its seed and tick
// limit, fixes the seed (the current time when neither gives one) and builds
// the roster once through the dialog's logic to refuse what it refuses.
// Output files that would overwrite an input are refused as well
// (output_paths.h). Throws TScenarioError.
TScenario loadScenario(const TOptions& options);

// Warns on `out` of thinking kinds that share a colour (an entry without
// one is white): their minds cannot tell friend from foe by sight.
void warnOfSharedColours(const TScenario& scenario, std::FILE* out);

}  // namespace quarvex
