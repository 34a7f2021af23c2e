// The places of the kinds in one battle, as the league counts them.
#pragma once

#include <vector>

#include "runner/run_record.h"

namespace quarvex {

// Places (1 is best) for the entries of a battle's ranking, in its order.
// A kind with thinking robots left outranks every kind with none, and among
// those more is better; kinds with none are placed by the cycle their
// last robot died in, later is better. Kinds equal on that count share a
// place (the next place skips accordingly, 1, 1, 3): unlike the ranking,
// which breaks ties by table order, the league must not favour a starting
// row. Entries whose kind is not in kinds (the sources) are ignored and get
// place 0.
std::vector<int> leaguePlaces(const std::vector<TRankEntry>& ranking, const std::vector<std::string>& kinds);

}  // namespace quarvex
