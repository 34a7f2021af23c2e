// A tournament's outcome: the table on standard output and the results file.
#pragma once

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "run_record.h"
#include "scenario.h"
#include "statistics.h"

namespace quarvex {

void printTournament(std::FILE* out, const TScenario& scenario, const std::vector<TRunRecord>& records,
                     const std::vector<TKindStats>& stats);

// The same statistics and every run's ranking as JSON. Nothing in it depends
// on how many processes ran the runs, so equal tournaments give equal files.
std::string resultsJson(const TScenario& scenario, const std::vector<TRunRecord>& records,
                        const std::vector<TKindStats>& stats);

// The results file, opened before any run so that a path that cannot be
// written is bad input, not a lost tournament.
class TResultsFile {
public:
    // Empty path: no file. Throws TScenarioError when it cannot be opened.
    explicit TResultsFile(const std::string& path);
    // False (after a message on standard error) when writing failed.
    bool write(const std::string& text);

private:
    std::string path_;
    std::ofstream out_;
};

// Statistics of the completed runs.
std::vector<TKindStats> statisticsOf(const std::vector<TRunRecord>& records);

}  // namespace quarvex
