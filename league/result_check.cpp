/*
 * Compares a run record with what the league gave the battle and returns the first mismatch as
 * text, or an empty string. The tick limit bounds the cycles, the cycles then bound each last
 * death, and the counts per kind gathered along the ranking are judged at the end.
 */
#include "league/result_check.h"

#include <algorithm>

namespace quarvex {

std::string resultProblem(const TLeague& league, const TScheduledBattle& battle, const TRunRecord& record) {
    if (record.cycles < 0 || record.cycles > league.ticks)
        return "its cycles (" + std::to_string(record.cycles) + ") are outside the tick limit";
    std::vector<std::string> expected;
    for (const int m : battle.order) expected.push_back(league.minds[static_cast<std::size_t>(m)].kind);
    std::vector<int> seen(expected.size(), 0);
    int sourcesSeen = 0;
    for (const TRankEntry& e : record.ranking) {
        const auto it = std::find(expected.begin(), expected.end(), e.kind);
        int most = league.robotsPerKind;
        if (it != expected.end()) {
            ++seen[static_cast<std::size_t>(it - expected.begin())];
        } else if (league.sources && e.kind == league.sources->plugin.kind) {
            ++sourcesSeen;
            most = 0;  // sources never think
        } else {
            return "its ranking names a kind that is not in the battle";
        }
        if (e.lastdeath < 0 || e.lastdeath > record.cycles) return "a last death outside the battle's cycles";
        if (e.alive < 0 || e.alive > most) return "a kind with more robots alive than it had";
    }
    // Counting per kind catches what a length check would miss: with kinds A and B, a ranking A, A
    // counts 2 and 0.
    if (sourcesSeen > 1 || std::any_of(seen.begin(), seen.end(), [](int n) { return n != 1; }))
        return "its ranking does not name each of the battle's kinds once";
    return {};
}

}  // namespace quarvex
