// Which mind host the command line asks for.
#pragma once

#include <memory>

#include "plugin/guard/guarded_minds.h"
#include "plugin/guard/source_libraries.h"
#include "plugin/mind_host.h"
#include "runner/options.h"
#include "runner/scenario.h"

namespace quarvex {

// `runsAtOnce` runs share the machine (a tournament's jobs): their workers
// share the memory budget, and on a machine without a free core for each
// host and worker nobody spins. Each run's share is divided equally among
// the scenario's plug-ins, so that every run of a tournament gives each
// worker the same limit.
TGuardOptions guardOptions(const TOptions& options, const TScenario& scenario, int runsAtOnce);

// `pinned`: the caller runs on a core of its own (see TCoreSlots), which
// its workers share with it. A single run on a machine without free cores
// pins itself to the core it is on. `sources`: what binding did for the
// scenario's libraries of energy sources, found out beforehand (or null).
std::unique_ptr<TMindHost> makeMindHost(const TOptions& options, const TScenario& scenario, int runsAtOnce = 1,
                                        bool pinned = false, const TSourceLibraries* sources = nullptr);

// Finds out, once for all runs of the scenario, what binding does for its
// libraries of energy sources (see TSourceLibraries). Nothing unguarded.
void learnSourceLibraries(TSourceLibraries& sources, const TOptions& options, const TScenario& scenario,
                          int runsAtOnce);

}  // namespace quarvex
