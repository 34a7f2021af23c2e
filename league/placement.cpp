#include "league/placement.h"

#include <algorithm>

namespace quarvex {

namespace {

// Larger is better: survivors by robots left above every kind wiped out,
// those by their last death.
int64_t standing(const TRankEntry& entry) {
    return entry.alive > 0 ? (int64_t{1} << 32) + entry.alive : int64_t{entry.lastdeath};
}

}  // namespace

std::vector<int> leaguePlaces(const std::vector<TRankEntry>& ranking, const std::vector<std::string>& kinds) {
    std::vector<int> places(ranking.size(), 0);
    const auto counts = [&](const TRankEntry& e) { return std::find(kinds.begin(), kinds.end(), e.kind) != kinds.end(); };
    for (std::size_t i = 0; i < ranking.size(); ++i) {
        if (!counts(ranking[i])) continue;
        int better = 0;
        for (const TRankEntry& other : ranking) better += counts(other) && standing(other) > standing(ranking[i]);
        places[i] = better + 1;
    }
    return places;
}

}  // namespace quarvex
