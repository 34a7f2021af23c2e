// One battle as every front end runs it (the window, the runner's single
// runs, tournaments and leagues, the benchmarks): the world, the frame the
// ticks write, the minds, the optional recording, the faults taken after
// each tick and the end of the run. What happens around a tick is written
// here once, so that a recorded battle and an unrecorded one, in a window
// or not, run the same ticks in the same order.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/fault_rank.h"
#include "engine/frame.h"
#include "plugin/mind_host.h"
#include "world/world.h"

namespace quarvex {

namespace replay {
class TReplayRecorder;
}

class TBattleSession {
public:
    // The world starts empty: populate world() (setup/populate.h) and place
    // its arena before the first step.
    explicit TBattleSession(TMindHost& minds);
    ~TBattleSession();
    TBattleSession(const TBattleSession&) = delete;
    TBattleSession& operator=(const TBattleSession&) = delete;

    TWorld& world() { return *world_; }
    const TWorld& world() const { return *world_; }
    // The last tick's frame. What it asks of the tick (wantsPicture and the
    // like) may be set before a step; a recording asks for what it keeps.
    TFrame& frame() { return frame_; }
    const TFrame& frame() const { return frame_; }
    TMindHost& minds() { return minds_; }

    // Records every tick from the next step on into a new replay file at
    // path, starting from the world as it is now. A recording still under
    // way is dropped unfinished first. Throws replay::TReplayError when the
    // file cannot be made; the battle then goes on unrecorded. The file
    // grows to sizeLimit bytes at most (by default the recorder's own,
    // replay::kRecordLimit).
    void startRecording(const std::string& path, const std::string& scenario, uint32_t seed, bool brains,
                        uint64_t sizeLimit = uint64_t(1) << 30);
    bool recording() const { return recorder_ != nullptr; }
    // Everything recorded so far is in the file (a viewer may open it).
    void flushRecording();

    // Runs one tick: the recording keeps it, the faults of the minds are
    // taken (see faults()) and the recording keeps them too. A tick that
    // ends the run finishes the recording with the frame's ranking, the
    // faulted kinds moved last (faultedKinds()).
    const TFrame& step();

    // The faults taken after the last step or drainFaults, oldest first.
    const std::vector<TMindFault>& faults() const { return faults_; }
    // Every kind whose library faulted in this battle, with its cycle: the
    // kinds every reported ranking puts last (engine/fault_rank.h). A step
    // from cycle 0 begins a battle (a population sets the cycle to 0), with
    // the faults of its binding only.
    const std::vector<TFaultedKind>& faultedKinds() const { return faultedKinds_; }
    // Takes the faults there are now (those of binding, before the first
    // step), as a step does.
    const std::vector<TMindFault>& drainFaults();

    // The end of a run cut short (a tick limit): the recording, if one is
    // still under way, is finished with ranking (the caller's standings,
    // faults counted: engine/standings.h). Nothing when the run ended by
    // itself, whose step finished it.
    void finish(const TClassifica& ranking);
    // Why the last finished recording failed, once; empty when it did not.
    std::string takeRecordError();

    // Nobody waits for the minds until the next step: their workers stop.
    void rest() { minds_.rest(); }

private:
    void finishRecording(const TClassifica& ranking);

    TMindHost& minds_;
    std::unique_ptr<TWorld> world_;  // about 100 kB: kept off the stack
    TFrame frame_;
    std::unique_ptr<replay::TReplayRecorder> recorder_;
    std::vector<TMindFault> faults_;
    std::vector<TFaultedKind> faultedKinds_;  // of the battle under way
    std::vector<TFaultedKind> bindFaults_;    // taken before its first step: they open the next battle
    std::string recordError_;
};

}  // namespace quarvex
