// The places of the kinds in one battle, as the league counts them.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <vector>

#include "runner/run_record.h"

namespace quarvex {

// Places (1 is best) for the entries of a battle's ranking, in its order.
// A kind whose library faulted is placed behind every kind that did not,
// a later fault ahead of an earlier one (engine/fault_rank.h). Otherwise a
// kind with thinking robots left outranks every kind with none, and among
// those more is better; kinds with none are placed by the cycle their
// last robot died in, later is better. Kinds equal on that count share a
// place (the next place skips accordingly, 1, 1, 3): unlike the ranking,
// which breaks ties by table order, the league must not favour a starting
// row. Entries whose kind is not in kinds (the sources) are ignored and get
// place 0.
std::vector<int> leaguePlaces(const std::vector<TRankEntry>& ranking, const std::vector<std::string>& kinds);

// One row of a battle's placements: a mind of its line-up, where it started
// and how it placed.
struct TPlacementRow {
    int mind = 0;
    int row = 0;
    int place = 0;
    int32_t lastdeath = 0;
    int robotsLeft = 0;
    auto operator<=>(const TPlacementRow&) const = default;
};

// The placements of a completed battle whose minds started in `order`
// (mind numbers by row), kinds[m] being mind m's kind: one per ranking entry
// of a kind of the battle, sorted by mind. What the database stores, and
// what a stored battle's placements are checked against.
std::vector<TPlacementRow> battlePlacements(const std::vector<TRankEntry>& ranking, const std::vector<int>& order,
                                            const std::vector<std::string>& kinds);

}  // namespace quarvex
