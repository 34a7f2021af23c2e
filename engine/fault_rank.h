// Where a kind whose library stopped working stands. Its robots stand still
// from then on, and standing still can outlive every fighter; so a fault is
// a loss, whatever the world's ranking says: a kind that faulted ranks after
// every kind that did not, and of two that faulted the later fault ranks
// first. The world itself knows nothing of faults; every ranking that is
// reported (a run's, a tournament's, a league's, the ranking window's) is
// reordered by these rules.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "world/classifica.h"

namespace quarvex {

// The fault cycle of a kind whose library did not fault.
inline constexpr int32_t kNoFault = -1;

// A kind whose library stopped working, and the cycle it stopped in (0:
// while it loaded).
struct TFaultedKind {
    std::string kind;
    int32_t cycle = 0;
};

// Orders two kinds by their faults alone: negative when a ranks ahead of b,
// positive when behind, 0 when faults do not decide (neither faulted, or
// both in the same cycle).
int compareFaults(int32_t faultA, int32_t faultB);

// The fault cycle of kind among faulted (its earliest, should it be there
// twice), else kNoFault. An empty kind never faulted.
int32_t faultCycleOf(const std::string& kind, const std::vector<TFaultedKind>& faulted);

// The order of entries ranked best first once their faults count: a stable
// sort by compareFaults, so entries faults do not decide keep their order.
// order[k] is the index of the entry that comes k-th.
std::vector<int> faultRankedOrder(const std::vector<int32_t>& faultCycles);

// The ranking table reordered in place by faultRankedOrder, the free
// entries (no kind) behind every named one, each group in its own order.
// Returns the order: entry k now is the one that was at order[k].
std::vector<int> rankFaultsLast(TClassifica& ranking, const std::vector<TFaultedKind>& faulted);

}  // namespace quarvex
