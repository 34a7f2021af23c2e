#include "replay/tick_log.h"

#include <algorithm>
#include <type_traits>
#include <utility>

#include "engine/stream_copy.h"

namespace quarvex::replay {

namespace {

// Copies a frame's buffer into a batch's with stores that bypass the cache:
// the tick's core never owns the batch's lines, so it neither waits to take
// them from the packer's core nor evicts its own working set for them.
template <typename TTo, typename TFrom>
void streamInto(TTo& to, const TFrom& from) {
    using T = typename TFrom::value_type;
    static_assert(std::is_same_v<T, typename TTo::value_type> && std::is_trivially_copyable_v<T>);
    if (to.size() != from.size()) to.resize(from.size());
    streamCopy(to.data(), from.data(), from.size() * sizeof(T));
}

}  // namespace

TBatch::TBatch(std::pmr::memory_resource* memory) {
    frames.reserve(kTicksPerBatch);
    ids.reserve(kTicksPerBatch);
    for (int j = 0; j < kTicksPerBatch; ++j) {
        frames.emplace_back(memory);
        ids.emplace_back(memory);
    }
}

size_t TBatch::bytesFor(size_t robots, size_t wordsPerRobot) {
    // Each buffer starts on a cache line of its own.
    const auto lines = [](size_t bytes) { return (bytes + 63) / 64 * 64; };
    return size_t(kTicksPerBatch) *
           (lines(robots * sizeof(TDrawnRobot)) + lines(robots * wordsPerRobot * 4) + lines(robots * sizeof(int32_t)));
}

void TBatch::presize(size_t robots, size_t wordsPerRobot) {
    for (size_t j = 0; j < frames.size(); ++j) {
        frames[j].drawn.resize(robots);
        frames[j].brainWords.resize(robots * wordsPerRobot);
        ids[j].resize(robots);
    }
}

void TBatch::restart(int first) {
    firstTick = first;
    count = 0;
    events.clear();
    drawings.clear();
    sizes.clear();
    ranked = false;
    ranking.clear();
}

TTickLog::TTickLog(const TReplayHeader& header, TBatchPtr first) : header_(header), filling_(std::move(first)) {
    for (size_t i = 0; i < header_.robots.size(); ++i) ids_.push_back(int32_t(i));
}

void TTickLog::give(TBatchPtr spare) {
    filling_ = std::move(spare);
    filling_->restart(ticks_);
}

TKeptFrame* TTickLog::keepTick(const TFrame& frame) {
    if (finished_) return nullptr;
    TBatch& batch = *filling_;
    const auto now = std::chrono::steady_clock::now();
    if (batch.count == 0) fillingSince_ = now;
    lastTickAt_ = now;
    // Identities follow the robots as the table closes up.
    for (int32_t slot : frame.deaths) {
        if (slot < 0 || size_t(slot) >= ids_.size()) continue;
        const int32_t id = ids_[size_t(slot)];
        ids_.erase(ids_.begin() + slot);
        // A robot put in the table after population has no identity (-1).
        const int32_t kind = id >= 0 && size_t(id) < header_.robots.size() ? header_.robots[size_t(id)].kind : -1;
        batch.events.push_back({ticks_, frame.cycle, TEventType::Death, id, kind, {}});
    }
    // Only a table the tick did not close up as told could differ.
    ids_.resize(size_t(std::max(frame.robotCount, 0)), -1);
    if (frame.ended) batch.events.push_back({ticks_, frame.cycle, TEventType::End, -1, -1, {}});

    TKeptFrame& kept = batch.frames[size_t(batch.count)];
    kept.cycle = frame.cycle;
    kept.arena = frame.arena;
    kept.deaths = frame.deaths;
    kept.statusClosed = frame.statusClosed;
    kept.robotCount = frame.robotCount;
    kept.hasStatus = frame.hasStatus;
    kept.status = frame.status;
    kept.selectionFrame = frame.selectionFrame;
    kept.ended = frame.ended;
    kept.wantsBrainWords = frame.wantsBrainWords;
    // A frame not prepared by this recorder may still carry whole blocks.
    if (frame.wantsBrains)
        kept.brains = frame.brains;
    else
        kept.brains.clear();
    streamInto(batch.ids[size_t(batch.count)], ids_);
    // Nobody is removed after the minds: the slots they drew from are the
    // table's after the tick.
    for (const TMindDrawing& d : frame.drawings.robots) {
        const int32_t id = d.slot >= 0 && size_t(d.slot) < ids_.size() ? ids_[size_t(d.slot)] : -1;
        batch.drawings.push_back({ticks_, id, d});
    }
    const TSize size{frame.arena.right, frame.arena.bottom};
    if (ticks_ == 0 || size != size_) batch.sizes.push_back({ticks_, size});
    size_ = size;
    return &kept;
}

void TTickLog::openTick(TFrame& frame) {
    frame.brainWordsRoom = {};
    if (finished_) return;
    // Room for the robots of the battle's start: a robot put in the table
    // later makes the tick write the words into the frame instead.
    std::pmr::vector<uint32_t>& room = filling_->frames[size_t(filling_->count)].brainWords;
    frame.brainWordsRoom = room;
}

bool TTickLog::addTick(TFrame& frame, bool& misplaced) {
    misplaced = false;
    // The frame never keeps a way into the recorder's memory past the tick.
    const std::span<uint32_t> room = std::exchange(frame.brainWordsRoom, {});
    TKeptFrame* kept = keepTick(frame);
    if (!kept) return false;
    streamInto(kept->drawn, frame.drawn);
    if (frame.brainWordsKept > 0) {
        // The tick wrote them in place, unless the batch changed since
        // openTick: then they went to a batch no longer this thread's.
        misplaced = room.data() != kept->brainWords.data();
        kept->brainWordCount = frame.brainWordsKept;
    } else {
        if (kept->brainWords.size() < frame.brainWords.size()) kept->brainWords.resize(frame.brainWords.size());
        streamCopy(kept->brainWords.data(), frame.brainWords.data(), frame.brainWords.size() * sizeof(uint32_t));
        kept->brainWordCount = frame.brainWords.size();
    }
    ++filling_->count;
    ++ticks_;
    return ticks_ % kKeyframeInterval == 0 || lastTickAt_ - fillingSince_ >= std::chrono::milliseconds(kBatchDelayMs);
}

void TTickLog::addFault(int32_t cycle, const std::string& kind, const std::string& text) {
    if (finished_) return;
    filling_->events.push_back({ticks_ - 1, cycle, TEventType::Fault, -1, kindIndex(header_, kind), text});
}

void TTickLog::finish(const TClassifica& ranking) {
    if (finished_) return;
    TBatch& batch = *filling_;
    batch.ranked = true;
    for (int k = 0; k < kKinds; ++k)
        if (!ranking.kind[size_t(k)].empty())
            batch.ranking.push_back({ranking.kind[size_t(k)], ranking.lastdeath[size_t(k)]});
    finished_ = true;
}

}  // namespace quarvex::replay
