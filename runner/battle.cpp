#include "runner/battle.h"
#include "runner/options.h"

#include <cstdio>
#include <utility>

#include "engine/standings.h"
#include "replay/replay_writer.h"
#include "runner/scenario_roster.h"
#include "session/battle_session.h"
#include "setup/populate.h"

namespace quarvex {

static_assert(TRecording{}.limit == replay::kRecordLimit && TOptions{}.recordLimit == replay::kRecordLimit,
              "a run records up to the recorder's default limit unless told otherwise");

TBattleOutcome runBattle(const TScenario& scenario, uint32_t seed, int64_t maxTicks, TMindHost& minds,
                         TMessages& messages, TTrace* trace, const TRecording* recording) {
    TBattleSession session(minds);
    TWorld& world = session.world();
    {
        const TScenarioRoster roster(scenario, world);
        populateArena(world, roster.head(), minds, messages, scenario.width, seed);
    }
    TBattleOutcome outcome;
    outcome.hostFailures = minds.takeHostFailures();
    if (!outcome.hostFailures.empty()) return outcome;

    world.arena = {0, kArenaTop, scenario.width, scenario.height};
    if (recording) session.startRecording(recording->path, scenario.file, seed, recording->brains, recording->limit);
    // What each mind was given and wrote, for the trace.
    session.frame().wantsMinds = trace != nullptr;
    session.frame().wantsDrawings = trace != nullptr || recording != nullptr;
    // A plug-in that stopped working (while it loaded, or in a tick): its
    // robots go on without a mind.
    auto noteFaults = [&](const std::vector<TMindFault>& faults) {
        for (const TMindFault& fault : faults) {
            std::fprintf(stderr, "quarvex-run: %s\n", describeFault(fault).c_str());
            if (trace) trace->writeFault(fault);
            outcome.faults.push_back(fault);
        }
    };
    noteFaults(session.drainFaults());
    if (trace) trace->writeState(world, false);
    for (int64_t tick = 0; tick < maxTicks && !outcome.ended; ++tick) {
        const TFrame& frame = session.step();
        outcome.ended = frame.ended;
        noteFaults(session.faults());
        if (trace) trace->writeState(world, outcome.ended, &frame);
    }

    outcome.cycles = world.cycle;
    outcome.robotsLeft = robotCount(world);
    TStandings ranked = standings(world, session.faultedKinds());
    outcome.ranking = std::move(ranked.ranking);
    outcome.alive = ranked.alive;
    outcome.faultCycle = ranked.faultCycle;
    if (trace) trace->writeRanking(outcome.ranking, outcome.alive);
    // A run that ended by itself is ranked as its end sorted it, so its
    // recording, finished by its last step, holds this same ranking.
    session.finish(outcome.ranking);
    outcome.recordError = session.takeRecordError();
    return outcome;
}

}  // namespace quarvex
