#include "battle.h"

#include <cstdio>
#include <memory>
#include <utility>

#include "engine/display.h"
#include "engine/standings.h"
#include "engine/tick.h"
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
    // A plug-in that stopped working (while it loaded, or in a tick): its
    // robots go on without a mind.
    auto noteFaults = [&] {
        for (TMindFault& fault : minds.takeFaults()) {
            std::fprintf(stderr, "quarvex-run: %s\n", describeFault(fault).c_str());
            if (trace) trace->writeFault(fault);
            outcome.faults.push_back(std::move(fault));
        }
    };
    noteFaults();
    if (trace) trace->writeState(*world, false);
    for (int64_t tick = 0; tick < maxTicks && !outcome.ended; ++tick) {
        outcome.ended = clockTimer(*world, display, minds);
        noteFaults();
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
