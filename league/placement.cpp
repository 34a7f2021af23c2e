/*
 * Works out the places of one battle from its ranking, by comparing entries pairwise instead of
 * trusting their order. battlePlacements turns the line-up into kinds by row, has leaguePlaces
 * place them, and joins both results by index into rows sorted by mind.
 */
#include "league/placement.h"

#include <algorithm>

namespace quarvex {

namespace {

// Larger is better: survivors by robots left above every kind wiped out,
// those by their last death.
int64_t standing(const TRankEntry& entry) {
    // One survivor gives 2^32 + 1, more than any 32-bit death cycle.
    return entry.alive > 0 ? (int64_t{1} << 32) + entry.alive : int64_t{entry.lastdeath};
}

// A fault decides first (engine/fault_rank.h), then the standing.
bool ahead(const TRankEntry& a, const TRankEntry& b) {
    const int byFault = compareFaults(a.fault, b.fault);
    return byFault != 0 ? byFault < 0 : standing(a) > standing(b);
}

}  // namespace

std::vector<int> leaguePlaces(const std::vector<TRankEntry>& ranking, const std::vector<std::string>& kinds) {
    std::vector<int> places(ranking.size(), 0);
    const auto counts = [&](const TRankEntry& e) {
        return std::find(kinds.begin(), kinds.end(), e.kind) != kinds.end();
    };
    for (std::size_t i = 0; i < ranking.size(); ++i) {
        if (!counts(ranking[i])) continue;
        int better = 0;
        // Counts the entries strictly ahead, so equal ones get the same number: standings 7, 7, 4
        // have 0, 0 and 2 ahead.
        for (const TRankEntry& other : ranking) better += counts(other) && ahead(other, ranking[i]);
        places[i] = better + 1;
    }
    return places;
}

std::vector<TPlacementRow> battlePlacements(const std::vector<TRankEntry>& ranking, const std::vector<int>& order,
                                            const std::vector<std::string>& kinds) {
    std::vector<std::string> rowKinds;
    for (const int m : order) rowKinds.push_back(kinds[static_cast<std::size_t>(m)]);
    const std::vector<int> places = leaguePlaces(ranking, rowKinds);
    std::vector<TPlacementRow> rows;
    for (std::size_t i = 0; i < ranking.size(); ++i) {
        const auto row = std::find(rowKinds.begin(), rowKinds.end(), ranking[i].kind) - rowKinds.begin();
        // find returned the end: not a kind of this line-up, such as the sources.
        if (row >= static_cast<std::ptrdiff_t>(rowKinds.size())) continue;
        rows.push_back({order[static_cast<std::size_t>(row)], static_cast<int>(row), places[i], ranking[i].lastdeath,
                        ranking[i].alive});
    }
    // The defaulted comparison starts with the first member, mind.
    std::sort(rows.begin(), rows.end());
    return rows;
}

}  // namespace quarvex
