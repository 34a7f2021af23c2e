// Runs of a tournament, each in a child process of its own: a plug-in's
// globals live and die with one run, and a mind that faults takes only its
// run down.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "runner/options.h"
#include "runner/progress.h"
#include "runner/run_record.h"
#include "runner/scenario.h"

namespace quarvex {

struct TWorkerRuns {
    std::vector<TRunRecord> records;  // in run order
    int stopSignal = 0;               // SIGINT or SIGTERM that ended the tournament early
};

// Runs 0 .. seeds * rotations - 1 on at most jobs processes at a time,
// numbered seed by seed: run k plays seed firstSeed + k / rotations in
// rotation k % rotations of the roster (rotatedScenario). Records come back
// in run order, whatever order the runs finished in. Each distinct message a plug-in caused (such as one that does not
// bind) is passed to progress once.
//
// Each run is a process group of its own, so that the processes it starts
// go with it. SIGINT or SIGTERM sent to this process, or an error here,
// ends every run still going, group and all, and reaps them; the records
// of those runs stay unfinished. A run also dies with this process.
TWorkerRuns runInWorkers(const TOptions& options, const TScenario& scenario, int seeds, int rotations, int jobs,
                         TProgress& progress);

// One battle for a worker: its scenario and seed, and the caller's id for it.
struct TBattleJob {
    int64_t id = 0;
    TScenario scenario;
    uint32_t seed = 0;
    std::string replayName;  // the replay file's name without .qreplay; empty: the seed
};

// Runs the battles that next hands out (none: no more) on at most jobs
// processes at a time, as runInWorkers runs a tournament's, and passes each
// record to finished as soon as its battle is over, in the order they
// finish; nothing is kept in between, so the caller decides what to hold.
// The record's run is left at 0. A run whose host could not run a library
// comes back failed with hostFailed set. Returns the signal (SIGINT or SIGTERM)
// that stopped it early, or 0.
int runBattles(const TOptions& options, int jobs, const std::function<std::optional<TBattleJob>()>& next,
               const std::function<void(int64_t id, TRunRecord& record)>& finished, TProgress& progress);

// The processors this process may run on.
int availableCores();

}  // namespace quarvex
