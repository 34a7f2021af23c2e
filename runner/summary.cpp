/*
 * Prints a finished battle as text: a heading with the scenario and how the run stopped, notes on
 * how the ranking is to be read, then a table with one row per named kind.
 */
#include "runner/summary.h"

#include <string>

#include "world/shown_name.h"

namespace quarvex {

bool printSummary(std::FILE* out, const TScenario& scenario, uint32_t seed, const TBattleOutcome& outcome) {
    std::fprintf(out, "Scenario %s, seed %u, arena %d x %d\n", shownName(scenario.file).c_str(), seed, scenario.width,
                 scenario.height);
    std::fprintf(out, "Cycles run: %d (%s)\n", outcome.cycles,
                 outcome.ended ? "the run ended: no thinking robot left" : "stopped at the tick limit");
    std::fprintf(out, "Robots left: %d\n", outcome.robotsLeft);
    if (!outcome.ended) {
        std::fprintf(out, "Ranked as it stands: kinds with robots alive first, by robots alive, then by last death\n");
    }
    if (!outcome.faults.empty()) {
        std::fprintf(out, "Kinds whose library faulted rank last, a later fault first\n");
    }
    // The widths here must match those of the rows below, or the columns shift.
    std::fprintf(out, "%5s  %10s  %5s  %6s  %s\n", "Place", "Last death", "Alive", "Fault", "Kind");
    // Every kind of the battle, however many: a tournament's table and the
    // results file list them all too.
    for (int k = 0; k < kKinds; ++k) {
        // Free entries of the ranking name no kind.
        if (outcome.ranking.kind[k].empty()) continue;
        const int32_t fault = outcome.faultCycle[k];
        const std::string faultText = fault == kNoFault ? "-" : std::to_string(fault);
        // The place is the index in the ranking plus one, not a count of rows printed.
        std::fprintf(out, "%5d  %10d  %5d  %6s  %s\n", k + 1, outcome.ranking.lastdeath[k], outcome.alive[k],
                     faultText.c_str(), shownName(outcome.ranking.kind[k]).c_str());
    }
    // The fprintf results above go unchecked because the stream's error flag stays set; the flush
    // brings out errors still hidden by buffering.
    return std::fflush(out) == 0 && !std::ferror(out);
}

}  // namespace quarvex
