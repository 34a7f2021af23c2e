// Writes a battle into a replay file as it runs, costing the tick little and
// changing nothing in it. The tick's thread only copies each frame's picture
// and kept brain words into a batch (or the tick writes the words there
// itself: openTick), with stores that bypass its cache
// (handing its own buffers over instead costs the tick more: it then writes
// the next tick into lines a packer's core holds). A batch ends before each
// keyframe (every kTicksPerBatch ticks), or earlier when its first tick is
// kBatchDelayMs old; it then goes to one of the recorder's packer threads,
// which lays each tick out as words and packs the block of ticks they
// belong to (block_codec.h), hands the block's bytes on to the writer
// thread in a record of their own and gives the batch back for filling;
// the writer commits the records in order, those ready at once in one
// transaction (SQLite in WAL mode). The batches' memory is made resident
// before the tick fills it (batch_memory.h).
// Batches that start on a keyframe pack on their own, so the packers work
// side by side; one that continues a batch cut short waits for that batch's
// words and packs the whole block again, which replaces the block's row.
// One hand-over per batch, and no wake while the battle runs fast: waking
// a thread is a system call, and costs more than taking a tick over; idle
// packers look for work by themselves for a while before they sleep.
//
// A program that crashes leaves a file that reads up to the last batch
// committed; the batch being filled is lost.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/frame.h"
#include "replay/batch_memory.h"
#include "replay/block_codec.h"
#include "replay/format.h"
#include "replay/tick_codec.h"
#include "replay/tick_record.h"

namespace quarvex::replay {

class TDatabase;
class TStatement;

inline constexpr int kTicksPerBatch = kKeyframeInterval;
inline constexpr int kBatchDelayMs = 100;

class TReplayRecorder {
public:
    // Creates the file (an existing one is replaced) for the battle just
    // populated in world. Throws TReplayError when it cannot be written, or
    // its threads cannot start.
    TReplayRecorder(const std::string& path, const TWorld& world, const std::string& scenario, uint32_t seed,
                    bool brains);
    // Finishes what is queued and closes the file (without a ranking).
    ~TReplayRecorder();
    TReplayRecorder(const TReplayRecorder&) = delete;
    TReplayRecorder& operator=(const TReplayRecorder&) = delete;

    // Asks the tick for what the file keeps: the picture and the kept brain
    // words, never the whole blocks (a copy of every block costs the tick
    // more than all the rest of the recording).
    void prepare(TFrame& frame) const {
        frame.wantsPicture = true;
        frame.wantsBrainWords = keptBrainWords(wordsPerBrain_);
    }

    // Before a tick, optionally: lets the tick write the kept brain words
    // straight into the batch being filled (the frame's sink), instead of
    // into the frame for addTick to copy. addTick, which must come next,
    // with no flush in between, takes the sink back.
    void openTick(TFrame& frame);
    // After every tick, with its frame (prepared).
    void addTick(TFrame& frame);
    // A plug-in that stopped working, reported after the tick of that cycle.
    void addFault(int32_t cycle, const std::string& kind, const std::string& text);
    // Hands over the batch being filled and waits until everything is in
    // the file; for tests and viewers that open a file still being written.
    void flush();
    // The end of the recording: the sorted ranking, written once.
    void finish(const TClassifica& ranking);

    const std::string& path() const { return path_; }
    // Empty while all is well; the first write error otherwise (recording
    // then stops, the battle goes on).
    std::string error() const;
    int ticks() const { return ticks_; }

private:
    // Up to kTicksPerBatch ticks and the events that came with them. Batches
    // go round: filled by the tick's thread, packed, written, then filled
    // again, each buffer keeping its capacity.
    struct TBatch {
        int64_t sequence = 0;   // order of hand-over, from 0
        int64_t chainFrom = -1; // the last batch with ticks before it
        int firstTick = 0;  // index in the file of its first tick
        int count = 0;      // ticks in it
        std::vector<TKeptFrame> frames;                 // the ticks' frames, without the ranking
        std::vector<std::pmr::vector<int32_t>> ids;     // identity in each slot after each tick
        std::vector<unsigned char> packed; // its block so far, packed by the packer
        int blockTicks = 0;                // ticks in that block
        std::vector<TReplayEvent> events;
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
    };
    using TBatchPtr = std::unique_ptr<TBatch>;
    // What the writer needs of a packed batch. It leaves the batch as soon
    // as the batch is packed, and the batch goes back to the tick's thread:
    // a writer held up by the file (a checkpoint of the log takes a few
    // milliseconds) then holds up only these small records, not the ticks'
    // buffers, which the tick would otherwise wait for. Records go round
    // too, each buffer keeping its capacity.
    struct TWrite {
        int64_t sequence = 0;
        int firstTick = 0, count = 0, blockTicks = 0;
        std::vector<int32_t> cycles;  // each tick's
        std::vector<unsigned char> packed;
        std::vector<TReplayEvent> events;
        bool ranked = false;
        std::vector<TRankEntry> ranking;
    };
    using TWritePtr = std::unique_ptr<TWrite>;

    // The tick's frame into the batch being filled, all but its picture and
    // brain words; null once finished. Then tickKept.
    TKeptFrame* keepTick(const TFrame& frame);
    void tickKept();
    void handOver();
    void makeSpares();  // the batches beyond the first, made by a packer
    void pack();   // a packer's loop
    // Packs one batch taken from toPack_ and passes it to the writer; called
    // and returning with the lock held, which it lets go while packing.
    // Without a packer (none could be made) it passes the batch on unpacked:
    // the recording has failed by then.
    void packBatch(TBatchPtr batch, TBlockPacker* packer, std::vector<TWords>& block,
                   std::unique_lock<std::mutex>& lock);
    // The writer's: the file's settings, header and statements; a failure
    // is the recording's error.
    void setUp();
    void write();  // the writer's loop
    // A spare record for the writer to write the batch of that sequence
    // from, made when fewer than kMaxWrites are; called and returning with
    // the lock held, which it lets go while it waits for the writer to give
    // one back.
    TWritePtr spareWrite(int64_t sequence, std::unique_lock<std::mutex>& lock);
    void store(const TWrite& batch);
    void stop();
    // The recording's first error is the one it reports; called with the
    // lock held.
    void keepError(const std::string& what);

    std::string path_;
    TReplayHeader header_;
    int wordsPerBrain_;

    // What the batches' ticks are kept in; made before the batches and
    // given back after them.
    std::unique_ptr<TBatchMemory> memory_;

    // The tick's thread's own.
    std::vector<int32_t> ids_;  // identity in each slot
    int ticks_ = 0;
    bool finished_ = false;
    TBatchPtr filling_;
    // What it packs with when it helps the packers, made the first time.
    struct THelper {
        TBlockPacker packer;
        std::vector<TWords> block;
    };
    std::unique_ptr<THelper> helper_;
    std::chrono::steady_clock::time_point fillingSince_;  // when its first tick came
    std::chrono::steady_clock::time_point lastTickAt_;

    std::unique_ptr<TDatabase> db_;  // the writer's, once it runs
    std::unique_ptr<TStatement> insertTick_, insertBlock_, insertEvent_, insertRank_;

    mutable std::mutex mutex_;
    std::condition_variable packWake_;   // work for the packer
    std::condition_variable writeWake_;  // work for the writer
    std::condition_variable drained_;    // a batch is spare again, or all is written
    std::deque<TBatchPtr> toPack_;
    std::vector<TWritePtr> toWrite_;  // packed, in any order
    std::vector<TWritePtr> spareWrites_;
    std::vector<TWritePtr> writing_;  // the writer's, being written: one transaction
    int writes_ = 0;  // records made so far (kMaxWrites, and one more at times)
    int64_t handedOver_ = 0;           // batches, the tick's thread's
    int64_t lastWithTicks_ = -1;       // the last of them with ticks, the same
    int64_t nextToWrite_ = 0;          // sequence the writer waits for
    // The words of the ticks of a block whose batch ended before the block
    // did, by that batch's sequence, each kept until the packer of the
    // batch that goes on from it takes it. Two packers work at once, so a
    // later batch cut short may be packed before an earlier one's words are
    // taken: each needs a place of its own.
    std::map<int64_t, std::vector<TWords>> chains_;
    std::vector<TBatchPtr> spare_;
    int batches_ = 0;   // made so far, at most kMaxBatches
    int inFlight_ = 0;  // handed over and not yet written (as batches or records)
    bool stopping_ = false;
    int packersLeft_ = 0;
    int sleepingPackers_ = 0;  // idle long enough to wait for a wake
    bool setUp_ = false;  // the file has its header (or failed to get it)
    bool writerDone_ = false;
    std::string error_;
    std::vector<std::thread> packers_;
    std::thread writer_;
};

}  // namespace quarvex::replay
