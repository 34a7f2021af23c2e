#include "battle.h"

#include <cstdio>
#include <memory>
#include <utility>

#include "engine/display.h"
#include "engine/standings.h"
#include "engine/tick.h"
#include "plugin/guard/guarded_minds.h"
#include "scenario_roster.h"
#include "setup/populate.h"

namespace quarvex {

TBattleOutcome runBattle(const TScenario& scenario, uint32_t seed, int64_t maxTicks, TMindHost& minds,
                         TMessages& messages, TTrace* trace) {
    // About 100 kB: kept off the stack.
    auto world = std::make_unique<TWorld>();
    {
        const TScenarioRoster roster(scenario, *world);
        populateArena(*world, roster.head(), minds, messages, scenario.width, seed);
    }

    TNullDisplay display({scenario.width, scenario.height});
    TBattleOutcome outcome;
    if (trace) trace->writeState(*world, false);
    auto* guarded = dynamic_cast<TGuardedMinds*>(&minds);
    for (int64_t tick = 0; tick < maxTicks && !outcome.ended; ++tick) {
        outcome.ended = clockTimer(*world, display, minds);
        // A plug-in that stopped working: its robots go on without a mind.
        if (guarded) {
            for (const TMindFault& fault : guarded->takeFaults()) {
                std::fprintf(stderr, "quarvex-run: %s\n", describeFault(fault).c_str());
                if (trace) trace->writeFault(fault);
            }
        }
        if (trace) trace->writeState(*world, outcome.ended);
    }

    outcome.cycles = world->cycle;
    outcome.robotsLeft = robotCount(*world);
    TStandings ranked = standings(*world);
    outcome.ranking = std::move(ranked.ranking);
    outcome.alive = ranked.alive;
    if (trace) trace->writeRanking(outcome.ranking, outcome.alive);
    return outcome;
}

}  // namespace quarvex
