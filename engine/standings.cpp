/*
 * Ranks a copy of the world's classification by last death, then by thinking robots left, then by
 * faults, carrying the counts along through each reordering.
 */
#include "engine/standings.h"

#include <algorithm>
#include <numeric>

#include "engine/ranking.h"

namespace quarvex {

TStandings standings(const TWorld& world, const std::vector<TFaultedKind>& faulted) {
    TClassifica sorted = world.classifica;
    sort(sorted);

    std::array<int, kKinds> alive{};
    const int count = robotCount(world);
    for (int k = 0; k < kKinds; ++k) {
        // A free entry keeps count 0, even if a robot's name were empty.
        if (sorted.kind[k].empty()) continue;
        for (int i = 0; i < count; ++i) {
            const TRobot& r = world.robots[i];
            if (!r.src && r.name == sorted.kind[k]) ++alive[k];
        }
    }

    // A stable sort on the count alone keeps the ranking's own order among
    // equal counts, the kinds with none included.
    std::array<int, kKinds> order{};
    std::iota(order.begin(), order.end(), 0);
    // order[k] is the sorted index that lands at place k: counts 0, 2, 0, 3 give 3, 1, 0, 2.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return alive[a] > alive[b]; });

    TStandings result;
    for (int k = 0; k < kKinds; ++k) {
        result.ranking.lastdeath[k] = sorted.lastdeath[order[k]];
        // order is a permutation, so each name is moved from just once.
        result.ranking.kind[k] = std::move(sorted.kind[order[k]]);
        result.alive[k] = alive[order[k]];
    }
    const std::vector<int> faultOrder = rankFaultsLast(result.ranking, faulted);
    // The loop below overwrites counts that later places may still need, so it reads from a copy.
    const std::array<int, kKinds> aliveBefore = result.alive;
    for (int k = 0; k < kKinds; ++k) {
        result.alive[k] = aliveBefore[static_cast<std::size_t>(faultOrder[static_cast<std::size_t>(k)])];
        result.faultCycle[k] = faultCycleOf(result.ranking.kind[k], faulted);
    }
    return result;
}

}  // namespace quarvex
