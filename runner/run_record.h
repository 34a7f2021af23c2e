// What a tournament keeps of one run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "battle.h"

namespace quarvex {

struct TRankEntry {
    std::string kind;
    int32_t lastdeath = 0;
    int alive = 0;  // thinking robots left when the run stopped
    bool operator==(const TRankEntry&) const = default;
};

struct TRunRecord {
    int run = 0;
    uint32_t seed = 0;
    bool finished = false;           // the run ended, well or not, before the tournament did
    bool ok = false;
    std::string failure;             // why the run failed, when it did
    int32_t cycles = 0;
    bool ended = false;
    int robotsLeft = 0;
    std::vector<TRankEntry> ranking;  // the kinds of the roster, best first
};

// The named entries of a battle's ranking, in order.
std::vector<TRankEntry> rankedKinds(const TBattleOutcome& outcome);

TRunRecord recordOf(int run, uint32_t seed, const TBattleOutcome& outcome);

}  // namespace quarvex
