#include "engine/fault_rank.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace quarvex {

int compareFaults(int32_t faultA, int32_t faultB) {
    const bool a = faultA != kNoFault, b = faultB != kNoFault;
    if (a != b) return a ? 1 : -1;
    if (!a || faultA == faultB) return 0;
    return faultA > faultB ? -1 : 1;
}

int32_t faultCycleOf(const std::string& kind, const std::vector<TFaultedKind>& faulted) {
    int32_t cycle = kNoFault;
    if (kind.empty()) return cycle;
    for (const TFaultedKind& f : faulted) {
        if (f.kind == kind && (cycle == kNoFault || f.cycle < cycle)) cycle = f.cycle;
    }
    return cycle;
}

std::vector<int> faultRankedOrder(const std::vector<int32_t>& faultCycles) {
    std::vector<int> order(faultCycles.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return compareFaults(faultCycles[a], faultCycles[b]) < 0; });
    return order;
}

std::vector<int> rankFaultsLast(TClassifica& ranking, const std::vector<TFaultedKind>& faulted) {
    std::vector<int32_t> cycles(kKinds);
    for (int k = 0; k < kKinds; ++k) cycles[k] = faultCycleOf(ranking.kind[k], faulted);
    std::vector<int> order;
    if (std::all_of(cycles.begin(), cycles.end(), [](int32_t c) { return c == kNoFault; })) {
        // Nothing faulted: the ranking stands as it is, free entries and all.
        order.resize(kKinds);
        std::iota(order.begin(), order.end(), 0);
        return order;
    }
    // Named entries first, in fault order, then the free ones: a faulted
    // kind goes right behind the last kind that did not fault rather than
    // behind the free entries, since the window and the trace show only the
    // first entries.
    std::vector<int> free;
    for (const int k : faultRankedOrder(cycles)) (ranking.kind[k].empty() ? free : order).push_back(k);
    order.insert(order.end(), free.begin(), free.end());
    TClassifica sorted;
    for (int k = 0; k < kKinds; ++k) {
        const int from = order[static_cast<std::size_t>(k)];
        sorted.kind[k] = std::move(ranking.kind[from]);
        sorted.lastdeath[k] = ranking.lastdeath[from];
    }
    ranking = std::move(sorted);
    return order;
}

}  // namespace quarvex
