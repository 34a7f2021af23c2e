#include "tournament.h"

#include <unistd.h>

#include <algorithm>

#include "progress.h"
#include "report.h"
#include "workers.h"

namespace quarvex {

int runTournament(const TOptions& options, const TScenario& scenario) {
    TResultsFile results(options.results);
    const int jobs = std::min(options.runs, options.jobs > 0 ? options.jobs : availableCores());

    TProgress progress(options.runs, isatty(STDERR_FILENO) != 0);
    const std::vector<TRunRecord> records = runInWorkers(options, scenario, options.runs, jobs, progress);
    progress.finish();

    const std::vector<TKindStats> stats = statisticsOf(records);
    printTournament(stdout, scenario, records, stats);
    const bool written = results.write(resultsJson(scenario, records, stats));
    const bool allCompleted = std::all_of(records.begin(), records.end(), [](const TRunRecord& r) { return r.ok; });
    return written && allCompleted ? 0 : 1;
}

}  // namespace quarvex
