// The league's battles: every line-up of kindsPerBattle minds, each played
// for the given rounds, and in each round once from every starting row.
//
// Battles are numbered 0 .. count-1 in a fixed order: line-ups in
// lexicographic order of their mind indices, then rounds, then rotations.
// Everything about a battle (its line-up, its order, its seed) follows from
// its number and the league alone, so any process can run any battle and
// get the same result, and a league can be split and resumed freely.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "league/league_file.h"
#include "runner/scenario.h"

namespace quarvex {

struct TScheduledBattle {
    int64_t index = 0;
    int64_t lineup = 0;  // number of the line-up among all of them
    int round = 0;
    int rotation = 0;        // which of the line-up's minds starts in the first row
    std::vector<int> minds;  // the line-up, ascending mind indices
    std::vector<int> order;  // the same minds in starting-row order (the roster's order)
    uint32_t seed = 0;
};

// n choose k; nullopt when it does not fit in 63 bits.
std::optional<int64_t> lineupCount(int n, int k);

// Battles of the whole league; nullopt when they do not fit in 63 bits.
std::optional<int64_t> battleCount(const TLeague& league);

// Battle number index of the league (0 <= index < battleCount).
TScheduledBattle scheduledBattle(const TLeague& league, int64_t index);

// The seed of battle index: a hash of the league's seed and the number.
uint32_t battleSeed(uint32_t leagueSeed, int64_t index);

// A slice of the battles: shard k (1-based) of n takes every battle whose
// number is k-1 modulo n, so slices are disjoint, cover the league, and each
// holds a share of every part of the schedule.
struct TShard {
    int k = 1;
    int n = 1;
    bool holds(int64_t index) const { return index % n == k - 1; }
};

// The roster of one battle: the minds in starting-row order, each with its
// robots and colour, then the sources.
TScenario battleScenario(const TLeague& league, const TScheduledBattle& battle);

}  // namespace quarvex
