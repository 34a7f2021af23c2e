#include "session/battle_session.h"

#include <utility>

#include "engine/tick.h"
#include "replay/recorder.h"

namespace quarvex {

static_assert(uint64_t(1) << 30 == replay::kRecordLimit, "a session records up to the recorder's default limit");

TBattleSession::TBattleSession(TMindHost& minds) : minds_(minds), world_(std::make_unique<TWorld>()) {}

TBattleSession::~TBattleSession() = default;

void TBattleSession::startRecording(const std::string& path, const std::string& scenario, uint32_t seed, bool brains,
                                    uint64_t sizeLimit) {
    recorder_.reset();
    recorder_ = std::make_unique<replay::TReplayRecorder>(path, *world_, scenario, seed, brains, sizeLimit);
    recorder_->prepare(frame_);
}

void TBattleSession::flushRecording() {
    if (recorder_) recorder_->flush();
}

const TFrame& TBattleSession::step() {
    if (world_->cycle == 0) faultedKinds_ = std::exchange(bindFaults_, {});
    // The tick writes the kept brain words straight into the recording.
    if (recorder_) recorder_->openTick(frame_);
    runTick(*world_, frame_, minds_);
    if (recorder_) recorder_->addTick(frame_);
    drainFaults();
    if (frame_.ended) {
        // Ranked as every report of the run ranks it: the faulted kinds last.
        TClassifica ranked = frame_.ranking;
        rankFaultsLast(ranked, faultedKinds_);
        finishRecording(ranked);
    }
    return frame_;
}

const std::vector<TMindFault>& TBattleSession::drainFaults() {
    // Once per library and run: a faulted library is not called again until
    // a new population binds it, and its robots go on without a mind.
    faults_ = minds_.takeFaults();
    const std::vector<TFaultedKind> kinds = quarvex::faultedKinds(faults_);
    std::vector<TFaultedKind>& into = world_->cycle == 0 ? bindFaults_ : faultedKinds_;
    into.insert(into.end(), kinds.begin(), kinds.end());
    if (recorder_) {
        for (const TMindFault& fault : faults_) recorder_->addFault(fault.cycle, fault.plugin, describeFault(fault));
    }
    return faults_;
}

void TBattleSession::finish(const TClassifica& ranking) { finishRecording(ranking); }

void TBattleSession::finishRecording(const TClassifica& ranking) {
    if (!recorder_) return;
    recorder_->finish(ranking);
    recordError_ = recorder_->error();
    recorder_.reset();
    // The next tick no longer keeps brain words for anybody.
    frame_.wantsBrainWords = {};
}

std::string TBattleSession::takeRecordError() { return std::exchange(recordError_, std::string()); }

}  // namespace quarvex
