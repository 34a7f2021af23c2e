#include "run_record.h"

namespace quarvex {

std::vector<TRankEntry> rankedKinds(const TClassifica& sorted) {
    std::vector<TRankEntry> kinds;
    for (int k = 0; k < kKinds; ++k) {
        // Free entries name no kind.
        if (!sorted.kind[k].empty()) kinds.push_back({sorted.kind[k], sorted.lastdeath[k]});
    }
    return kinds;
}

TRunRecord recordOf(int run, uint32_t seed, const TBattleOutcome& outcome) {
    TRunRecord record;
    record.run = run;
    record.seed = seed;
    record.ok = true;
    record.cycles = outcome.cycles;
    record.ended = outcome.ended;
    record.robotsLeft = outcome.robotsLeft;
    record.ranking = rankedKinds(outcome.ranking);
    return record;
}

}  // namespace quarvex
