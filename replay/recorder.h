// Writes a battle into a replay file as it runs. The tick's thread only lays
// each frame out as words (XORed onto the tick before) into a queue; two
// threads of the recorder's own compress the ticks and a third commits them
// in order, so recording costs the simulation little and changes nothing in
// it. Ticks are committed whole, in transactions of kTicksPerCommit ticks or
// kCommitDelayMs milliseconds, whichever comes first (SQLite in WAL mode): a
// program that crashes leaves a file that reads up to its last committed
// tick, at most that much before the crash.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/frame.h"
#include "format.h"
#include "tick_codec.h"
#include "tick_record.h"

namespace quarvex::replay {

class TDatabase;
class TStatement;

inline constexpr int kTicksPerCommit = 32;
inline constexpr int kCommitDelayMs = 100;

class TReplayRecorder {
public:
    // Creates the file (an existing one is replaced) for the battle just
    // populated in world. Throws TReplayError when it cannot be written.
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

    // After every tick, with its frame (prepared) and the world after it.
    void addTick(const TFrame& frame);
    // A plug-in that stopped working, reported after the tick of that cycle.
    void addFault(int32_t cycle, const std::string& kind, const std::string& text);
    // Waits until everything queued is in the file; for tests and viewers
    // that open a file still being written.
    void flush();
    // The end of the recording: the sorted ranking, written once.
    void finish(const TClassifica& ranking);

    const std::string& path() const { return path_; }
    // Empty while all is well; the first write error otherwise (recording
    // then stops, the battle goes on).
    std::string error() const;
    int ticks() const { return ticks_; }

private:
    struct TJob {
        enum { Tick, Event, Ranking } what;
        enum { Waiting, Packing, Ready } state = Ready;
        TWords words;                     // a tick: XORed onto the tick before unless a keyframe
        std::vector<unsigned char> data;  // a tick: packed
        int32_t cycle = 0;
        bool keyframe = false;
        TReplayEvent event;
        std::vector<TRankEntry> ranking;
    };

    void push(TJob job);
    void handOver();
    TWords spareWords();
    void pack();   // the packers' loop
    void write();  // the writer's loop
    void store(TJob& job);
    void stop();

    std::string path_;
    TReplayHeader header_;
    int wordsPerBrain_;
    std::vector<int32_t> ids_;  // identity in each slot, kept by the tick thread
    TWords raw_, previousRaw_;  // this tick's words and the last one's, tick thread
    int ticks_ = 0;
    bool finished_ = false;
    // Jobs are handed to the threads in bunches: waking a thread costs a
    // system call, more than laying out a tick.
    static constexpr int kTicksPerHandOver = 8;
    std::vector<TJob> pending_;
    int pendingTicks_ = 0;
    std::vector<TWords> spareHere_;  // spare buffers taken over by the tick thread

    std::unique_ptr<TDatabase> db_;  // the writer's, once it runs
    std::unique_ptr<TStatement> insertTick_;
    int written_ = 0;                // ticks in the file, the writer's

    mutable std::mutex mutex_;
    std::condition_variable wake_;     // work for the writer
    std::condition_variable packWake_; // work for the packers
    std::deque<TJob*> toPack_;         // ticks of queue_ still Waiting, in order
    std::condition_variable drained_;  // room in the queue, or all written
    std::deque<TJob> queue_;
    std::vector<TWords> spare_;        // tick buffers the writer is done with
    bool stopping_ = false;
    bool flushing_ = false;            // commit now: someone waits for the file
    bool idle_ = true;                 // the writer has committed all it took
    bool abandon_ = false;             // the writer is gone: pack nothing more
    std::string error_;
    std::vector<std::thread> packers_;
    std::thread writer_;
};

}  // namespace quarvex::replay
