#include "run_record.h"

namespace quarvex {

std::vector<TRankEntry> rankedKinds(const TBattleOutcome& outcome) {
    std::vector<TRankEntry> kinds;
    for (int k = 0; k < kKinds; ++k) {
        // Free entries name no kind.
        if (!outcome.ranking.kind[k].empty()) {
            kinds.push_back({outcome.ranking.kind[k], outcome.ranking.lastdeath[k], outcome.alive[k]});
        }
    }
    return kinds;
}

TRunRecord recordOf(int run, uint32_t seed, const TBattleOutcome& outcome) {
    TRunRecord record;
    record.run = run;
    record.seed = seed;
    record.finished = true;
    record.ok = true;
    record.cycles = outcome.cycles;
    record.ended = outcome.ended;
    record.robotsLeft = outcome.robotsLeft;
    record.ranking = rankedKinds(outcome);
    return record;
}

}  // namespace quarvex
