// Writes a battle into a replay file as it runs, costing the tick little and
// changing nothing in it. Three parts, each in a file of its own:
//  - the tick's log (tick_log.h): the tick's thread copies each frame's
//    picture and kept brain words into a batch (or the tick writes the
//    words there itself: openTick), in memory made resident before the
//    tick fills it (batch_memory.h);
//  - a pool of packers (packer_pool.h), which lay each batch's ticks out as
//    words, pack the block of ticks they belong to (block_codec.h), pass
//    the block's bytes on in a record of their own and give the batch back
//    for filling;
//  - the writer (replay_writer.h), whose thread commits the records in the
//    order the batches were handed over, those ready at once in one
//    transaction (SQLite in WAL mode).
// This class puts them together: the hand-over of a batch, the ordering of
// the blocks cut short, the records that go round, the first error.
// Batches that start on a keyframe pack on their own, so the packers work
// side by side; one that continues a batch cut short waits for that batch's
// words and packs the whole block again, which replaces the block's row.
// One hand-over per batch, and no wake while the battle runs fast: waking
// a thread is a system call, and costs more than taking a tick over.
//
// A program that crashes leaves a file that reads up to the last batch
// committed; the batch being filled is lost.
#pragma once

#include <condition_variable>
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
#include "replay/packer_pool.h"
#include "replay/replay_writer.h"
#include "replay/tick_codec.h"
#include "replay/tick_log.h"
#include "replay/tick_record.h"

namespace quarvex::replay {

class TReplayRecorder {
public:
    // Creates the file (an existing one is replaced) for the battle just
    // populated in world. Throws TReplayError when it cannot be written, or
    // its threads cannot start. The file grows to sizeLimit bytes at most:
    // a batch that would take it past that ends the recording, as a full
    // disk does (error() says so), and the file keeps the ticks before it.
    TReplayRecorder(const std::string& path, const TWorld& world, const std::string& scenario, uint32_t seed,
                    bool brains, uint64_t sizeLimit = kRecordLimit);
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
        frame.wantsDrawings = true;
    }

    // Before a tick, optionally: lets the tick write the kept brain words
    // straight into the batch being filled (the frame's brainWordsRoom), instead of
    // into the frame for addTick to copy. addTick, which must come next,
    // with no flush in between, takes the room back.
    void openTick(TFrame& frame) { log_.openTick(frame); }
    // After every tick, with its frame (prepared).
    void addTick(TFrame& frame);
    // A plug-in that stopped working, reported after the tick of that cycle.
    void addFault(int32_t cycle, const std::string& kind, const std::string& text) { log_.addFault(cycle, kind, text); }
    // Hands over the batch being filled and waits until everything is in
    // the file; for tests and viewers that open a file still being written.
    void flush();
    // The end of the recording: the sorted ranking, written once.
    void finish(const TClassifica& ranking);

    const std::string& path() const { return path_; }
    // Empty while all is well; the first write error otherwise (recording
    // then stops, the battle goes on).
    std::string error() const;
    int ticks() const { return log_.ticks(); }

private:
    // What a packer packs with: made on its own thread (or, for the tick's
    // thread when it helps, the first time it does).
    struct TPacking {
        TBlockPacker packer;
        std::vector<TWords> block;  // the words of the ticks of the block packed
    };

    void handOver();
    void startPacker(int worker);  // the first also makes the spare batches
    void makeSpares();
    // The pool's job: packs one batch and passes it to the writer; called
    // and returning with the lock held, which it lets go while packing.
    // Without a packer (none could be made) it passes the batch on unpacked:
    // the recording has failed by then.
    void packBatch(TBatchPtr batch, TPacking* packing, std::unique_lock<std::mutex>& lock);
    void packInto(TBatch& batch, TPacking& packing);
    // A spare record for the writer to write the batch of that sequence
    // from, made when fewer than kMaxWrites are; called and returning with
    // the lock held, which it lets go while it waits for the writer to give
    // one back.
    TBatchRecordPtr spareRecord(int64_t sequence, std::unique_lock<std::mutex>& lock);
    void write();  // the writer's loop
    void stop();
    // The recording's first error is the one it reports; called with the
    // lock held.
    void keepError(const std::string& what);

    std::string path_;
    TReplayHeader header_;
    int wordsPerBrain_;
    uint64_t sizeLimit_;

    // What the batches' ticks are kept in; made before the batches and
    // given back after them.
    std::unique_ptr<TBatchMemory> memory_;
    TTickLog log_;                       // the tick's thread's
    std::unique_ptr<TPacking> helping_;  // the tick's thread's, when it packs

    // Under the pool's lock.
    TPackerPool pool_;
    std::vector<std::unique_ptr<TPacking>> packings_;  // by worker; null when it could not be made
    std::condition_variable writeWake_;                // work for the writer
    std::condition_variable drained_;                  // a batch is spare again, or all is written
    TOrderedHandOff<TBatchRecordPtr> toWrite_;
    std::vector<TBatchRecordPtr> spareRecords_;
    std::vector<TBatchRecordPtr> writing_;  // the writer's, being written: one transaction
    int records_ = 0;                       // made so far (kMaxWrites, and one more at times)
    int64_t handedOver_ = 0;                // batches, the tick's thread's
    int64_t lastWithTicks_ = -1;            // the last of them with ticks, the same
    // The words of the ticks of a block whose batch ended before the block
    // did, by that batch's sequence, each kept until the packer of the
    // batch that goes on from it takes it. Two packers work at once, so a
    // later batch cut short may be packed before an earlier one's words are
    // taken: each needs a place of its own.
    std::map<int64_t, std::vector<TWords>> chains_;
    std::vector<TBatchPtr> spare_;
    int batches_ = 0;     // made so far, at most kMaxBatches
    int inFlight_ = 0;    // handed over and not yet written (as batches or records)
    bool setUp_ = false;  // the file has its header (or failed to get it)
    bool writerDone_ = false;
    std::string error_;

    std::unique_ptr<TReplayWriter> file_;  // the writer thread's, once it runs
    std::thread writer_;
};

}  // namespace quarvex::replay
