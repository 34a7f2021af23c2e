#include "runner/mind_hosts.h"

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
    int wanted = 1;
    for (const TScenarioEntry& entry : scenario.roster) wanted += entry.source ? 0 : 1;
    // This process is running as it asks, and counts itself out.
    if (coresFreeFor(wanted, 1, *runnable, cores)) return false;
    return pinToThisCore();
}

}  // namespace

TGuardOptions guardOptions(const TOptions& options, const TScenario& scenario, int runsAtOnce) {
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
    return guard;
}

std::unique_ptr<TMindHost> makeMindHost(const TOptions& options, const TScenario& scenario, int runsAtOnce, bool pinned,
                                        const TSourceLibraries* sources) {
    if (options.unguarded) return std::make_unique<TInProcessMinds>();
    TGuardOptions guard = guardOptions(options, scenario, runsAtOnce);
    guard.sameCore = pinned || (runsAtOnce <= 1 && shareOneCore(scenario));
    guard.sourceLibraries = sources;
    return std::make_unique<TGuardedMinds>(guard);
}

void learnSourceLibraries(TSourceLibraries& sources, const TOptions& options, const TScenario& scenario,
                          int runsAtOnce) {
    if (options.unguarded) return;
    for (const TScenarioEntry& entry : scenario.roster) {
        if (entry.source && sources.find(entry.dllpath) == nullptr)
            sources.learn(entry.dllpath, entry.dllname, guardOptions(options, scenario, runsAtOnce));
    }
}

}  // namespace quarvex
