// The ranking of a run at any moment, including one cut short by a tick
// limit. The end of a run sorts by last-death cycle alone, since by then no
// kind has a thinking robot left; before that, a kind still fighting has
// outlived every kind that has none, whatever their death cycles say.
#pragma once

#include <array>
#include <vector>

#include "engine/fault_rank.h"
#include "world/world.h"

namespace quarvex {

struct TStandings {
    TClassifica ranking;                       // best first; free entries as sort leaves them
    std::array<int, kKinds> alive{};           // thinking robots of each entry's kind still in the table
    std::array<int32_t, kKinds> faultCycle{};  // the cycle each entry's library faulted in, else kNoFault
};

// The world's ranking sorted (engine/ranking.h), then every kind with
// thinking robots left moved ahead of those with none, more robots first,
// equal counts keeping the sorted order. Energy sources are food, not
// fighters: they never count. So a run that ended by itself, where no
// thinking robot is left, is ranked exactly as its end sorted it. Last, the
// kinds among faulted move behind all others (engine/fault_rank.h).
TStandings standings(const TWorld& world, const std::vector<TFaultedKind>& faulted = {});

}  // namespace quarvex
