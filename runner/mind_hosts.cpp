#include "runner/mind_hosts.h"

#include <unistd.h>

#include <algorithm>

#include "plugin/bind_mind.h"
#include "plugin/guard/guarded_minds.h"

namespace quarvex {

std::unique_ptr<TMindHost> makeMindHost(const TOptions& options, const TScenario& scenario, int runsAtOnce) {
    if (options.unguarded) return std::make_unique<TInProcessMinds>();
    const int runs = std::max(1, runsAtOnce);
    const long cores = std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
    TGuardOptions guard;
    guard.timeLimit = options.mindTimeout;
    guard.timeBudget = options.mindBudget;
    // Loading may take longer than a tick: a library's start-up work.
    guard.bindTimeLimit = 5 * options.mindTimeout;
    // The memory is shared as if a run went on on every core, whether or
    // not it does: a worker gets the same limit in a single run as in a
    // tournament (of at most one job per core), so both give the same
    // results.
    const uint64_t shares = static_cast<uint64_t>(std::max<long>(runs, cores));
    guard.memoryBudget = workerMemoryBudget() / shares;
    guard.expectedLibraries = std::max<int>(1, static_cast<int>(scenario.roster.size()));
    // Each run keeps a run process and at least one worker busy.
    guard.spin = runs == 1 || 2 * static_cast<long>(runs) <= cores;
    return std::make_unique<TGuardedMinds>(guard);
}

}  // namespace quarvex
