// Minds run in worker processes, one per plug-in library, so that a mind
// that crashes, hangs or reaches for the system cannot take the program
// down: its library is marked faulted and its robots stop thinking.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mind_fault.h"
#include "mind_worker.h"
#include "plugin/mind_host.h"

namespace quarvex {

struct TGuardOptions {
    double timeLimit = 1.0;                // seconds all workers together get per tick
    uint64_t addressSpace = uint64_t{1} << 30;  // RLIMIT_AS of each worker
    std::string workerPath;                // empty: quarvex-mindhost next to this program
    double bindTimeLimit = 10.0;           // seconds a worker may take to load its library
};

class TGuardedMinds : public TMindHost {
public:
    explicit TGuardedMinds(TGuardOptions options = {});
    ~TGuardedMinds() override;

    // The first bind of a library starts its worker, which loads it and
    // looks up `mind`; later binds of the same file return the same binding
    // and keep the worker, so the library's variables live on. A faulted
    // library gets a fresh worker. The binding's lib is this host's record
    // of the worker and its mindfn is null.
    std::optional<TBinding> bindMind(const std::string& dllpath, const std::string& dllname,
                                     TMessages& messages) override;

    // Copies each library's blocks into its worker, wakes all workers, waits
    // for all of them within the time limit and copies the blocks back. A
    // worker that faults is ended and its robots' blocks stay as they were;
    // the fault is kept for takeFaults(). Robots bound elsewhere (mindfn set,
    // lib not one of ours) are called in this process.
    void callMinds(TWorld& world) override;

    // The faults since the last call, oldest first. Each library faults at
    // most once until it is bound again.
    std::vector<TMindFault> takeFaults();

    // Whether the library that `lib` names is faulted (false for a lib that
    // is not ours).
    bool faulted(const void* lib) const;

private:
    TMindWorker* workerOf(const void* lib) const;

    TGuardOptions options_;
    TWorkerSettings settings_;
    std::vector<std::unique_ptr<TMindWorker>> workers_;  // never shrinks: robots point at them
    std::vector<TMindWorker*> active_;                   // the workers of the current tick
    std::vector<int> local_;                             // slots whose minds run in this process
    std::vector<TMindFault> faults_;
};

}  // namespace quarvex
