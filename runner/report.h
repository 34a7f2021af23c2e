// A tournament's outcome: the table on standard output and the results file.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "runner/run_record.h"
#include "runner/scenario.h"
#include "runner/statistics.h"

namespace quarvex {

// False when the table could not be written.
// rotations: the row orders each seed was played in.
bool printTournament(std::FILE* out, const TScenario& scenario, const std::vector<TRunRecord>& records,
                     const std::vector<TKindStats>& stats, int rotations = 1);

// The same statistics and every run's ranking as JSON. Nothing in it depends
// on how many processes ran the runs, so equal tournaments give equal files.
std::string resultsJson(const TScenario& scenario, const std::vector<TRunRecord>& records,
                        const std::vector<TKindStats>& stats, int rotations = 1);

// The results file. It is written whole to a temporary file in the same
// folder and renamed over the path only when complete, so a tournament that
// fails or is interrupted leaves an earlier results file as it was.
class TResultsFile {
public:
    // Empty path: no file. Whether the folder takes new files is tried
    // before any run, so that a path that cannot be written is bad input,
    // not a lost tournament: TScenarioError.
    explicit TResultsFile(const std::string& path);
    // False (after a message on standard error) when writing failed; the
    // file at the path is then untouched.
    bool write(const std::string& text);

private:
    std::string path_;
    std::string folder_;
};

// Statistics of the completed runs.
std::vector<TKindStats> statisticsOf(const std::vector<TRunRecord>& records);

}  // namespace quarvex
