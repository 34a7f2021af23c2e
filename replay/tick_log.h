// The tick thread's side of a recording: each tick's frame copied into the
// batch being filled, with stores that bypass the tick's cache (handing
// its own buffers over instead costs the tick more: it then writes the
// next tick into lines a packer's core holds), the identities that follow
// the robots as the table closes up, and the events that came with the
// ticks. A batch is due for hand-over before each keyframe (every
// kTicksPerBatch ticks), or earlier when its first tick is kBatchDelayMs
// old. Used by the tick's thread only.
#pragma once

#include <chrono>
#include <memory>
#include <memory_resource>
#include <string>
#include <vector>

#include "engine/frame.h"
#include "replay/format.h"
#include "replay/tick_record.h"

namespace quarvex::replay {

inline constexpr int kTicksPerBatch = kKeyframeInterval;
inline constexpr int kBatchDelayMs = 100;

// Up to kTicksPerBatch ticks and the events that came with them. Batches go
// round: filled by the tick's thread, packed, then filled again, each
// buffer keeping its capacity.
struct TBatch {
    int64_t sequence = 0;                        // order of hand-over, from 0
    int64_t chainFrom = -1;                      // the last batch with ticks before it
    int firstTick = 0;                           // index in the file of its first tick
    int count = 0;                               // ticks in it
    std::vector<TKeptFrame> frames;              // the ticks' frames, without the ranking
    std::vector<std::pmr::vector<int32_t>> ids;  // identity in each slot after each tick
    std::vector<unsigned char> packed;           // its block so far, packed by the packer
    int blockTicks = 0;                          // ticks in that block
    std::vector<TReplayEvent> events;
    std::vector<TReplayDrawing> drawings;  // of its ticks, tick by tick
    std::vector<TArenaSize> sizes;         // the client sizes that changed with its ticks
    bool ranked = false;
    std::vector<TRankEntry> ranking;

    // Its ticks' buffers come from memory.
    explicit TBatch(std::pmr::memory_resource* memory);
    // Sizes every tick's buffers for that many robots.
    void presize(size_t robots, size_t wordsPerRobot);
    // What presize takes of the memory, at most.
    static size_t bytesFor(size_t robots, size_t wordsPerRobot);
    void restart(int first);
    // It has ticks and ends before its block does.
    bool cutShort() const { return count > 0 && (firstTick + count) % kKeyframeInterval != 0; }
    bool empty() const { return count == 0 && events.empty() && drawings.empty() && sizes.empty() && !ranked; }
};
using TBatchPtr = std::unique_ptr<TBatch>;

class TTickLog {
public:
    // Fills `first` (presized) with the ticks of the battle of `header`.
    TTickLog(const TReplayHeader& header, TBatchPtr first);

    // Lets the tick write the kept brain words straight into the batch
    // being filled (the frame's brainWordsRoom); addTick, which must come next with
    // no hand-over in between, takes the room back.
    void openTick(TFrame& frame);
    // Keeps the tick's frame. True when the batch is due for hand-over.
    // Sets `misplaced` when the tick wrote its words through that room into a
    // batch no longer the one being filled (a hand-over between openTick
    // and addTick).
    bool addTick(TFrame& frame, bool& misplaced);
    // A plug-in that stopped working, reported after the tick of that cycle.
    void addFault(int32_t cycle, const std::string& kind, const std::string& text);
    // The end of the recording: the ranking goes with the last batch, and
    // nothing is kept after it.
    void finish(const TClassifica& ranking);

    bool finished() const { return finished_; }
    int ticks() const { return ticks_; }
    TBatch& filling() { return *filling_; }
    // Gives the batch being filled away; give() hands the next one to fill.
    TBatchPtr take() { return std::move(filling_); }
    void give(TBatchPtr spare);
    // Fills the batch again from the next tick, dropping what it holds
    // (every tick kept overwrites all of its frame).
    void refill() { filling_->restart(ticks_); }

private:
    // The tick's frame into the batch being filled, all but its picture and
    // brain words; null once finished.
    TKeptFrame* keepTick(const TFrame& frame);

    const TReplayHeader& header_;
    std::vector<int32_t> ids_;  // identity in each slot
    TSize size_;                // the client size of the tick before
    int ticks_ = 0;
    bool finished_ = false;
    TBatchPtr filling_;
    std::chrono::steady_clock::time_point fillingSince_;  // when its first tick came
    std::chrono::steady_clock::time_point lastTickAt_;
};

}  // namespace quarvex::replay
