/*
 * Runs a scenario many times in worker processes and reports the whole: the replay folder and
 * results file are prepared first, the runs are spread over the jobs, and their records become a
 * table and a results file. A stop by signal still prints the table but returns before the results
 * are written.
 */
#include "runner/tournament.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "runner/progress.h"
#include "runner/report.h"
#include "runner/workers.h"

namespace quarvex {

namespace {

// Counts finished runs, which is not the same flag as ok, the one the exit code depends on.
int finishedRuns(const std::vector<TRunRecord>& records) {
    return static_cast<int>(
        std::count_if(records.begin(), records.end(), [](const TRunRecord& r) { return r.finished; }));
}

}  // namespace

int runTournament(const TOptions& options, const TScenario& scenario) {
    if (!options.record.empty()) {
        std::error_code error;
        std::filesystem::create_directories(options.record, error);
        if (error) {
            std::fprintf(stderr, "quarvex-run: %s: cannot make the folder for the replays: %s\n",
                         options.record.c_str(), error.message().c_str());
            return 2;
        }
    }
    TResultsFile results(options.results);
    // With rotation, 10 seeds and a roster of 5 make 50 runs. The max keeps an empty roster at one
    // rotation.
    const int rotations = options.rotate ? std::max(1, static_cast<int>(scenario.roster.size())) : 1;
    const int total = options.runs * rotations;
    // No more jobs than runs: 3 runs on 8 cores use 3. Zero or less in options.jobs means one per
    // available core.
    const int jobs = std::min(total, options.jobs > 0 ? options.jobs : availableCores());

    TProgress progress(total, isatty(STDERR_FILENO) != 0);
    const TWorkerRuns runs = runInWorkers(options, scenario, options.runs, rotations, jobs, progress);
    const std::vector<TRunRecord>& records = runs.records;
    progress.finish();

    const std::vector<TKindStats> stats = statisticsOf(records);
    const bool printed = printTournament(stdout, scenario, records, stats, rotations);
    if (!printed) std::fprintf(stderr, "quarvex-run: writing the tournament's table to standard output failed\n");
    if (runs.stopSignal != 0) {
        std::fprintf(stderr, "%s; the runs still going were ended; %d of %zu runs finished%s.\n",
                     stoppedBy(runs.stopSignal).c_str(), finishedRuns(records), records.size(),
                     options.results.empty() ? "" : ", and no results file was written");
        // The shell's convention for a death by signal, such as 130 for SIGINT (2).
        return 128 + runs.stopSignal;
    }
    const bool written = results.write(resultsJson(scenario, records, stats, rotations));
    const bool allCompleted = std::all_of(records.begin(), records.end(), [](const TRunRecord& r) { return r.ok; });
    // The table and the file have both been tried by now, so a failure of one does not cost the
    // other.
    return printed && written && allCompleted ? 0 : 1;
}

}  // namespace quarvex
