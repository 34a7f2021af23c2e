#include "runner/battle.h"

#include <cstdio>
#include <memory>
#include <utility>

#include "engine/frame.h"
#include "engine/standings.h"
#include "engine/tick.h"
#include "replay/recorder.h"
#include "runner/scenario_roster.h"
#include "setup/populate.h"

namespace quarvex {

TBattleOutcome runBattle(const TScenario& scenario, uint32_t seed, int64_t maxTicks, TMindHost& minds,
                         TMessages& messages, TTrace* trace, const TRecording* recording) {
    // About 100 kB: kept off the stack.
    auto world = std::make_unique<TWorld>();
    {
        const TScenarioRoster roster(scenario, *world);
        populateArena(*world, roster.head(), minds, messages, scenario.width, seed);
    }

    world->arena = {0, 25, scenario.width, scenario.height};
    TFrame frame;
    std::unique_ptr<replay::TReplayRecorder> recorder;
    if (recording) {
        recorder = std::make_unique<replay::TReplayRecorder>(recording->path, *world, scenario.file, seed,
                                                             recording->brains);
        recorder->prepare(frame);
    }
    TBattleOutcome outcome;
    // A plug-in that stopped working (while it loaded, or in a tick): its
    // robots go on without a mind.
    auto noteFaults = [&] {
        for (TMindFault& fault : minds.takeFaults()) {
            std::fprintf(stderr, "quarvex-run: %s\n", describeFault(fault).c_str());
            if (trace) trace->writeFault(fault);
            if (recorder) recorder->addFault(fault.cycle, fault.plugin, describeFault(fault));
            outcome.faults.push_back(std::move(fault));
        }
    };
    noteFaults();
    if (trace) trace->writeState(*world, false);
    for (int64_t tick = 0; tick < maxTicks && !outcome.ended; ++tick) {
        if (recorder) recorder->openTick(frame);
        outcome.ended = runTick(*world, frame, minds);
        if (recorder) recorder->addTick(frame);
        noteFaults();
        if (trace) trace->writeState(*world, outcome.ended);
    }

    outcome.cycles = world->cycle;
    outcome.robotsLeft = robotCount(*world);
    TStandings ranked = standings(*world);
    outcome.ranking = std::move(ranked.ranking);
    outcome.alive = ranked.alive;
    if (trace) trace->writeRanking(outcome.ranking, outcome.alive);
    if (recorder) {
        recorder->finish(outcome.ranking);
        outcome.recordError = recorder->error();
    }
    return outcome;
}

}  // namespace quarvex
