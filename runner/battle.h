// One battle in this process: the roster built, the arena populated, ticks
// run until the run ends or the tick limit is reached.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "plugin/mind_host.h"
#include "runner/scenario.h"
#include "runner/trace.h"
#include "world/messages.h"
#include "world/world.h"

namespace quarvex {

// A battle to be recorded into a replay file.
struct TRecording {
    std::string path;
    bool brains = false;                 // every robot's whole brain block after each mind call
    uint64_t limit = uint64_t(1) << 30;  // bytes the file may grow to (the recorder's default)
};

struct TBattleOutcome {
    int32_t cycles = 0;  // the cycle of the last tick run
    bool ended = false;  // the last tick ended the run (no thinking robot left)
    int robotsLeft = 0;
    // Best first (engine/standings.h): as the ranking window shows it when
    // the run ended, kinds still fighting first when the tick limit cut it.
    TClassifica ranking;
    std::array<int, kKinds> alive{};  // thinking robots left per entry of ranking
    // Each entry's fault cycle, kNoFault for a kind that did not fault: the
    // faulted kinds rank behind all others (engine/fault_rank.h).
    std::array<int32_t, kKinds> faultCycle{};
    // Plug-ins that stopped working during the run, in the order they did.
    std::vector<TMindFault> faults;
    // The host could not run a library: the battle did not start, and
    // nothing else here holds a result.
    std::vector<THostFailure> hostFailures;
    std::string recordError;  // the recording failed: why; the battle went on
};

// Runs the scenario with the given seed for at most maxTicks ticks. Plug-ins
// are bound through minds; their messages go to messages. With a trace, the
// state after population and after every tick is written to it, then the
// ranking. With a recording, every tick goes into that replay file too.
// When the host fails to run a library (hostFailures), no tick is run and
// neither trace nor recording is begun.
// Throws TScenarioError when the dialog refuses the roster, TReplayError
// when the replay file cannot be created.
TBattleOutcome runBattle(const TScenario& scenario, uint32_t seed, int64_t maxTicks, TMindHost& minds,
                         TMessages& messages, TTrace* trace, const TRecording* recording = nullptr);

}  // namespace quarvex
