// Minds run in worker processes, one per plug-in library, so that a mind
// that crashes, hangs or reaches for the system cannot take the program
// down: its library is marked faulted and its robots stop thinking.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "plugin/guard/idle_cores.h"
#include "plugin/guard/mind_worker.h"
#include "plugin/mind_host.h"

namespace quarvex {

class TSourceLibraries;

// Half of this machine's memory: what all workers of all hosts together may
// have as address space.
uint64_t workerMemoryBudget();

struct TGuardOptions {
    double timeLimit = 1.0;  // seconds all workers together get per tick
    // Seconds of thinking each library may use over one battle (from its
    // bind: each population binds its libraries again), counted tick by tick
    // from the post to its answer by this process's clock. A library past
    // it faults with the cause "time budget".
    double timeBudget = kDefaultMindBudget;
    uint64_t addressSpace = uint64_t{1} << 30;  // most RLIMIT_AS of one worker
    // What this host's workers may have together. A tournament divides
    // workerMemoryBudget() among the runs that go on at once.
    uint64_t memoryBudget = workerMemoryBudget();
    // How many libraries will be bound, when the caller knows (a runner
    // knows its roster): each worker then gets an equal share of the
    // budget, whatever order they are bound in. 0: each takes what is
    // left, up to addressSpace.
    int expectedLibraries = 0;
    std::string workerPath;       // empty: quarvex-mindhost next to this program
    double bindTimeLimit = 10.0;  // seconds a worker may take to load its library
    // Whether host and workers may spin for each other's answers. Worth it
    // only while a core is free for each; a tournament that keeps every
    // core busy turns it off.
    bool spin = true;
    // Whether host and workers share one core (a tournament's run pinned to
    // a core of its own, or a run on a machine without a free core): they
    // then hand off by polling with sched_yield, never spinning, and `spin`
    // and the machine's load do not matter.
    bool sameCore = false;
    // What binding did for libraries whose robots are all energy sources,
    // when the caller found out before (see TSourceLibraries); bindSources
    // of one of those starts no worker. Not owned.
    const TSourceLibraries* sourceLibraries = nullptr;
    // Called every few milliseconds while a library binds.
    std::function<void()> whileBinding;
};

class TGuardedMinds : public TMindHost {
public:
    explicit TGuardedMinds(TGuardOptions options = {});
    ~TGuardedMinds() override;

    // The first bind of a library starts its worker, which loads it and
    // looks up `mind`; later binds of the same file return the same binding
    // and keep the worker, so the library's variables live on. A faulted
    // library gets a fresh worker, and so does one whose file changed since
    // its worker loaded it (a rebuilt plug-in). The binding's lib is this host's record
    // of the worker and its mindfn is null. A library whose own code stops
    // its worker while it loads (a constructor that crashes, is refused or
    // never returns) is a fault: it is shown and kept for takeFaults(), and
    // the binding is returned all the same, so that its robots are placed
    // and stand still.
    std::optional<TBinding> bindMind(const std::string& dllpath, const std::string& dllname,
                                     TMessages& messages) override;

    // A library whose robots are all energy sources: when options name what
    // binding it did, that is repeated (message, fault, output) with no
    // worker; otherwise as bindMind.
    std::optional<TBinding> bindSources(const std::string& dllpath, const std::string& dllname,
                                        TMessages& messages) override;

    // Copies each library's blocks into its worker, wakes all workers, waits
    // for all of them within the time limit and copies the blocks back. A
    // worker that faults is ended and its robots' blocks stay as they were;
    // the fault is kept for takeFaults(). Robots bound elsewhere (mindfn set,
    // lib not one of ours) are called in this process.
    void callMinds(TWorld& world) override;
    // Its halves: startMinds posts and calls the robots bound here,
    // finishMinds waits for the workers and copies their blocks back into
    // the world given to startMinds (the same world, from the tick).
    void startMinds(TWorld& world) override;
    void finishMinds(TWorld& world) override;

    // The faults since the last call, oldest first. Each library faults at
    // most once until it is bound again.
    std::vector<TMindFault> takeFaults() override;

    // The host's own failures since the last call. After one, binds fail
    // without a word until it is taken.
    std::vector<THostFailure> takeHostFailures() override;

    // Each library's output since the last call (only those that printed).
    std::vector<TMindOutput> takeOutput() override;

    // Replaces options.whileBinding.
    void setWhileBinding(std::function<void()> meanwhile) { settings_.whileBinding = std::move(meanwhile); }

    // Whether the library that `lib` names is faulted (false for a lib that
    // is not ours).
    bool faulted(const void* lib) const;

    // Stops every worker until the next call of the minds or bind, so that
    // no library, whatever it does between ticks (a thread that spins, a
    // mind that never returns but answers for itself), uses the processor
    // while nobody waits for it: a window calls it when its clock stops.
    void rest() override;
    // The running workers' process ids, to look at them from outside.
    std::vector<pid_t> workerPids() const;

private:
    TMindWorker* workerOf(const void* lib) const;
    // The worker that was started for the library file at path, if any.
    TMindWorker* workerForFile(const std::string& path) const;
    void wake();  // lets rested workers go on (SIGCONT); nothing when none rest
    uint64_t addressSpaceForNext() const;

    TGuardOptions options_;
    TWorkerSettings settings_;
    std::vector<std::unique_ptr<TMindWorker>> workers_;  // never shrinks: robots point at them
    std::vector<TMindWorker*> active_;                   // the workers of the current tick
    std::vector<int> local_;                             // slots whose minds run in this process
    std::vector<TMindFault> faults_;
    std::vector<THostFailure> hostFailures_;
    // finishMinds: when each active worker's answer was seen (0: not yet),
    // the one awaited now, and what looks at the others meanwhile.
    std::vector<int64_t> seenAt_;
    std::size_t awaited_ = 0;
    std::function<void()> lookAround_;
    std::vector<TMindOutput> finishedOutput_;  // of workers started afresh
    int32_t cycle_ = 0;                        // the last tick's cycle
    // The tick under way, from startMinds to finishMinds.
    bool started_ = false;
    bool resting_ = false;  // the workers are stopped, see rest()
    TWorld* startedWorld_ = nullptr;
    bool coresFree_ = false;  // spinning allowed this tick
    int64_t hostSpin_ = 0;
    THandOff handOff_ = kHandOffSpin;
    int64_t posted_ = 0;  // monotonic ns
    int64_t spinNanos_;   // the host's current spin, see callMinds
    int spinMisses_ = 0;
    TIdleCoreCheck idleCores_;  // whether anyone may spin at all
};

}  // namespace quarvex
