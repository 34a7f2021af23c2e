#include "mind_hosts.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>

#include "plugin/bind_mind.h"
#include "plugin/guard/guarded_minds.h"
#include "plugin/guard/idle_cores.h"
#include "runner/core_slots.h"

namespace quarvex {

namespace {

// A single run on a machine whose cores are all busy puts its workers on
// the core it runs on now, rather than pay a wake on another core for each
// hand-off; with cores free it spins as before.
bool shareOneCore(const TScenario& scenario) {
    const std::optional<int> runnable = runnableTasks();
    if (!runnable) return false;
    const int cores = usableCores();
    const int wanted = 1 + static_cast<int>(scenario.roster.size());
    // This process is running as it asks, and counts itself out.
    if (coresFreeFor(wanted, 1, *runnable, cores)) return false;
    const int here = sched_getcpu();
    return here >= 0 && pinToCore(here);
}

}  // namespace

std::unique_ptr<TMindHost> makeMindHost(const TOptions& options, const TScenario& scenario, int runsAtOnce,
                                        bool pinned) {
    if (options.unguarded) return std::make_unique<TInProcessMinds>();
    const int runs = std::max(1, runsAtOnce);
    const long cores = std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
    TGuardOptions guard;
    guard.timeLimit = options.mindTimeout;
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
    guard.sameCore = pinned || (runs == 1 && shareOneCore(scenario));
    return std::make_unique<TGuardedMinds>(guard);
}

}  // namespace quarvex
