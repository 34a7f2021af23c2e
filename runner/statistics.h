// Per-kind statistics over the rankings of many runs.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "runner/run_record.h"

namespace quarvex {

struct TKindStats {
    std::string kind;
    int runs = 0;            // runs the kind took part in
    int wins = 0;            // runs it was ranked first in
    int alive = 0;           // runs it still had thinking robots in when they stopped
    int faulted = 0;         // runs its library faulted in (it then ranked behind every kind that did not)
    double meanPlace = 0.0;  // 1 is first
    double meanLastdeath = 0.0;
    double medianLastdeath = 0.0;
    // 95% confidence interval of the mean last-death cycle, Student's t with
    // runs - 1 degrees of freedom; none with fewer than two runs.
    std::optional<double> ciLow, ciHigh;
};

// Over the rankings of the completed runs; kinds by mean place, then more
// wins, then later mean last death, then name.
std::vector<TKindStats> kindStatistics(const std::vector<std::vector<TRankEntry>>& rankings);

// The 0.975 quantile of Student's t distribution with df degrees of freedom.
double studentT975(int df);

}  // namespace quarvex
