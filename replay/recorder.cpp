#include "replay/recorder.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>
#include <type_traits>
#include <utility>

#include "engine/stream_copy.h"
#include "replay/sqlite_db.h"
#include "replay/tick_codec.h"

namespace quarvex::replay {

namespace {

// The threads fall behind only on a slow disk or a machine without a core
// to spare; past this many batches handed over and not packed, the tick
// waits (or packs one itself) instead of filling memory.
constexpr int kMaxBatches = 8;
// Packed batches waiting for the writer, as records (a block's bytes each,
// 10 to 100 kB): past this many, the packers wait for the writer.
constexpr int kMaxWrites = 64;
// Compressing takes longer than a tick; two packers keep up with the
// fastest simulation.
constexpr int kPackers = 2;
// Waking a sleeping thread is a system call, and on a virtual machine a
// dear one: about 25 µs, which the tick's thread paid once per batch, 5%
// of its time at 1200 x 900. So an idle packer does not sleep until woken
// at first: it looks for work every kPackerPoll, paying those calls on its
// own core, and only after kPackerPolls of them with nothing to do (10 ms:
// a battle paused, or slow enough that one wake per batch costs it little,
// like the desktop program's) sleeps until the tick's thread wakes it.
constexpr auto kPackerPoll = std::chrono::microseconds(500);
constexpr int kPackerPolls = 20;

// How long the tick's thread waits for a batch to come back from a packer
// before it packs one itself. A packer busy with a batch mostly gives it
// back sooner, while a batch packed here, with a cold packer and in the
// tick's caches, took the tick longer than that. The 200-robot battle on
// 1200 x 900 (tick/in_turn) recorded at 0.833 of its speed unrecorded on
// average over 14 runs helping at once, and at 0.849 waiting first; in one
// process, stretches of each way in turn gave 0.78 to 0.85 against 0.86
// to 0.92, the tick never helping when it waited first.
constexpr auto kHelpAfter = std::chrono::milliseconds(1);

// The packers keep the tick's priority: lowered, on a machine whose cores
// are all busy they got so little of them that the tick's thread ended up
// packing most batches itself, and a recorded battle ran at half its
// speed or less.

const char* typeName(TEventType type) {
    switch (type) {
    case TEventType::Death: return "death";
    case TEventType::Fault: return "fault";
    case TEventType::End: return "end";
    }
    return "?";
}

void writeHeader(TDatabase& db, const TReplayHeader& h, int wordsPerBrain) {
    // One transaction, one write of the new file.
    db.exec("BEGIN");
    db.exec(("PRAGMA application_id=" + std::to_string(kApplicationId)).c_str());
    db.exec(("PRAGMA user_version=" + std::to_string(kFormatVersion)).c_str());
    db.exec(kSchema);
    {
        TStatement meta(db, "INSERT INTO meta(key, value) VALUES(?, ?)");
        const auto text = [&](const char* key, const std::string& value) { meta.bind(1, std::string(key)).bind(2, value).run(); };
        const auto integer = [&](const char* key, int64_t value) { meta.bind(1, std::string(key)).bind(2, value).run(); };
        integer("format_version", kFormatVersion);
        text("program", "quarvex");
        text("scenario", h.scenario);
        integer("seed", h.seed);
        integer("arena_width", h.arena.width);
        integer("arena_height", h.arena.height);
        integer("brain_words", wordsPerBrain);
        integer("keyframe_interval", kKeyframeInterval);
        integer("created", int64_t(std::time(nullptr)));
    }
    {
        TStatement kind(db, "INSERT INTO kinds(kind, name, colour) VALUES(?, ?, ?)");
        for (size_t k = 0; k < h.kinds.size(); ++k)
            kind.bind(1, int64_t(k)).bind(2, h.kinds[k].name).bind(3, int64_t(h.kinds[k].colour)).run();
    }
    {
        TStatement robot(db, "INSERT INTO robots(robot, kind, colour, source, energy) VALUES(?, ?, ?, ?, ?)");
        for (size_t i = 0; i < h.robots.size(); ++i) {
            const TReplayRobot& r = h.robots[i];
            robot.bind(1, int64_t(i)).bind(2, int64_t(r.kind)).bind(3, int64_t(r.colour));
            robot.bind(4, int64_t(r.source ? 1 : 0)).bind(5, double(r.energy)).run();
        }
    }
    db.exec("COMMIT");
}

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

TReplayRecorder::TBatch::TBatch(std::pmr::memory_resource* memory) {
    frames.reserve(kTicksPerBatch);
    ids.reserve(kTicksPerBatch);
    for (int j = 0; j < kTicksPerBatch; ++j) {
        frames.emplace_back(memory);
        ids.emplace_back(memory);
    }
}

size_t TReplayRecorder::TBatch::bytesFor(size_t robots, size_t wordsPerRobot) {
    // Each buffer starts on a cache line of its own.
    const auto lines = [](size_t bytes) { return (bytes + 63) / 64 * 64; };
    return size_t(kTicksPerBatch) * (lines(robots * sizeof(TDrawnRobot)) + lines(robots * wordsPerRobot * 4) +
                                     lines(robots * sizeof(int32_t)));
}

void TReplayRecorder::TBatch::presize(size_t robots, size_t wordsPerRobot) {
    for (size_t j = 0; j < frames.size(); ++j) {
        frames[j].drawn.resize(robots);
        frames[j].brainWords.resize(robots * wordsPerRobot);
        ids[j].resize(robots);
    }
}

void TReplayRecorder::TBatch::restart(int first) {
    firstTick = first;
    count = 0;
    events.clear();
    ranked = false;
    ranking.clear();
}

TReplayRecorder::TReplayRecorder(const std::string& path, const TWorld& world, const std::string& scenario,
                                 uint32_t seed, bool brains)
    : path_(path),
      header_(headerOf(world, scenario, seed, brains)),
      wordsPerBrain_(brains ? kWordsPerBrain : kInspectorWordCount) {
    std::remove(path.c_str());
    std::remove((path + "-wal").c_str());
    std::remove((path + "-shm").c_str());
    // Made here, empty, so that a file that cannot be made is said at once
    // (an empty file is a new database to SQLite); opened and set up by the
    // writer's thread (setUp), which takes the tick's thread a few
    // milliseconds less: opening the first database of a process alone
    // took 0.65 to 0.9 ms. A new file, not one put in the name's place
    // since it was removed.
    const int made = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (made < 0) throw TReplayError(path + ": cannot open: " + std::strerror(errno));
    ::close(made);
    for (size_t i = 0; i < header_.robots.size(); ++i) ids_.push_back(int32_t(i));
    const size_t batchBytes = TBatch::bytesFor(header_.robots.size(), size_t(wordsPerBrain_));
    memory_ = std::make_unique<TBatchMemory>(size_t(kMaxBatches) * batchBytes);
    memory_->populateNext(batchBytes);
    filling_ = std::make_unique<TBatch>(memory_.get());
    filling_->presize(header_.robots.size(), size_t(wordsPerBrain_));
    batches_ = 1;
    // The threads' lists never grow as batches and records go round: a
    // thread short of memory there could only end the program.
    spare_.reserve(kMaxBatches);
    writing_.reserve(kMaxWrites);
    packersLeft_ = kPackers;
    // The packer that makes the spare batches starts last: its page faults
    // would hold up the making of the other threads. Each thread is named,
    // so that `top -H` and a profiler tell them from the tick's thread.
    try {
        writer_ = std::thread([this] {
            pthread_setname_np(pthread_self(), "qv-rec-writer");
            setUp();
            write();
        });
        for (int i = kPackers; i-- > 0;)
            packers_.emplace_back([this, i] {
                pthread_setname_np(pthread_self(), "qv-rec-packer");
                if (i == 0) makeSpares();
                pack();
            });
    } catch (const std::exception& e) {
        // No thread to spare (the system's limit, or no memory for one):
        // the ones that started are stopped, and the writer waits for no
        // packer that never ran.
        {
            std::lock_guard lock(mutex_);
            packersLeft_ = int(packers_.size());
        }
        stop();
        throw TReplayError(std::string("cannot start recording: ") + e.what());
    }
}

void TReplayRecorder::setUp() {
    std::string failure;
    try {
        // The file the constructor made.
        db_ = std::make_unique<TDatabase>(path_, SQLITE_OPEN_READWRITE);
        // Nothing waits for the disk: a crash of the program loses nothing
        // committed (the system holds what was written), and a replay is not
        // worth a disk sync every few megabytes, which on a busy machine held
        // the writer, and with it the battle, up for a tenth of a second. A
        // crash of the machine itself may leave the file damaged; the reader
        // then says so. Set first: turning the log on syncs the file otherwise.
        //
        // The log is copied into the database as it grows (every 256 kB), by
        // the writer's thread while the battle runs, not when the recording
        // closes, which the battle's end waits for: a long battle's log
        // copied at the end held it up by a second, and even a 4 MB log took
        // 3 ms. A short log is also written over from its start again, in
        // pages the system already holds.
        //
        // The writer only appends, and needs few pages at hand: a page cache
        // of 256 kB instead of SQLite's 2 MB spares it the page faults of a
        // cache that grows with the file (a third of its time in a short
        // battle).
        db_->exec("PRAGMA synchronous=OFF; PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=64; "
                  "PRAGMA cache_size=-256");
        writeHeader(*db_, header_, wordsPerBrain_);
        insertTick_ = std::make_unique<TStatement>(*db_, "INSERT INTO ticks(tick, cycle) VALUES(?, ?)");
        insertBlock_ = std::make_unique<TStatement>(
            *db_, "INSERT OR REPLACE INTO blocks(block, first_tick, ticks, data) VALUES(?, ?, ?, ?)");
        insertEvent_ = std::make_unique<TStatement>(
            *db_, "INSERT INTO events(tick, cycle, type, robot, kind, text) VALUES(?, ?, ?, ?, ?, ?)");
        insertRank_ =
            std::make_unique<TStatement>(*db_, "INSERT INTO ranking(place, kind, last_death) VALUES(?, ?, ?)");
    } catch (const std::exception& e) {
        failure = e.what();
    }
    std::lock_guard lock(mutex_);
    if (!failure.empty()) keepError(failure);
    setUp_ = true;
    drained_.notify_all();
}

TReplayRecorder::~TReplayRecorder() { stop(); }

void TReplayRecorder::keepError(const std::string& what) {
    if (error_.empty()) error_ = what;
}

void TReplayRecorder::stop() {
    if (!writer_.joinable()) return;
    handOver();
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    packWake_.notify_all();
    writeWake_.notify_all();
    for (std::thread& packer : packers_) packer.join();
    packers_.clear();
    writer_.join();
}

TKeptFrame* TReplayRecorder::keepTick(const TFrame& frame) {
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
    if (frame.wantsBrains) kept.brains = frame.brains; else kept.brains.clear();
    streamInto(batch.ids[size_t(batch.count)], ids_);
    return &kept;
}

void TReplayRecorder::tickKept() {
    ++filling_->count;
    ++ticks_;
    if (ticks_ % kKeyframeInterval == 0 || lastTickAt_ - fillingSince_ >= std::chrono::milliseconds(kBatchDelayMs))
        handOver();
}

void TReplayRecorder::openTick(TFrame& frame) {
    frame.brainWordsSink = {};
    if (finished_) return;
    // Room for the robots of the battle's start: a robot put in the table
    // later makes the tick write the words into the frame instead.
    std::pmr::vector<uint32_t>& room = filling_->frames[size_t(filling_->count)].brainWords;
    frame.brainWordsSink = {room.data(), room.size(), 0};
}

void TReplayRecorder::addTick(TFrame& frame) {
    // The frame never keeps a way into the recorder's memory past the tick.
    const TFrame::TWordSink sink = std::exchange(frame.brainWordsSink, {});
    TKeptFrame* kept = keepTick(frame);
    if (!kept) return;
    streamInto(kept->drawn, frame.drawn);
    if (sink.written > 0) {
        // The tick wrote them in place, unless the batch changed since
        // openTick: then they went to a batch no longer this thread's.
        if (sink.at != kept->brainWords.data()) {
            std::lock_guard lock(mutex_);
            keepError("a tick's brain words were written past the batch they were meant for");
        }
        kept->brainWordCount = sink.written;
    } else {
        if (kept->brainWords.size() < frame.brainWords.size()) kept->brainWords.resize(frame.brainWords.size());
        streamCopy(kept->brainWords.data(), frame.brainWords.data(), frame.brainWords.size() * sizeof(uint32_t));
        kept->brainWordCount = frame.brainWords.size();
    }
    tickKept();
}

void TReplayRecorder::addFault(int32_t cycle, const std::string& kind, const std::string& text) {
    if (finished_) return;
    filling_->events.push_back({ticks_ - 1, cycle, TEventType::Fault, -1, kindIndex(header_, kind), text});
}

void TReplayRecorder::finish(const TClassifica& ranking) {
    if (finished_) return;
    TBatch& batch = *filling_;
    batch.ranked = true;
    for (int k = 0; k < kKinds; ++k)
        if (!ranking.kind[size_t(k)].empty()) batch.ranking.push_back({ranking.kind[size_t(k)], ranking.lastdeath[size_t(k)]});
    finished_ = true;
    stop();
}

void TReplayRecorder::flush() {
    handOver();
    std::unique_lock lock(mutex_);
    drained_.wait(lock, [this] { return (setUp_ && inFlight_ == 0) || writerDone_ || !error_.empty(); });
}

std::string TReplayRecorder::error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

void TReplayRecorder::handOver() {
    TBatch& batch = *filling_;
    if (batch.count == 0 && batch.events.empty() && !batch.ranked) return;
    // The ticks' streamed stores reach memory before another thread reads
    // the batch: once per batch, not once per tick, which would hold every
    // tick up until its copies were out.
    streamFence();
    std::unique_lock lock(mutex_);
    if (!error_.empty() || writerDone_) {
        // Nothing more reaches the file: the batch is filled again (every
        // tick kept overwrites all of its frame).
        lock.unlock();
        batch.restart(ticks_);
        return;
    }
    filling_->sequence = handedOver_++;
    filling_->chainFrom = lastWithTicks_;
    if (filling_->count > 0) lastWithTicks_ = filling_->sequence;
    toPack_.push_back(std::move(filling_));
    ++inFlight_;
    // The batches are made by a packer, never here: new memory costs a
    // page fault at its first touch, dear on a virtual machine. Until all
    // are made, the next spare is waited for. Once every batch is out and
    // the packers lag, this thread first waits kHelpAfter for one to come
    // back, and only then (a machine with no core to spare for them) packs
    // the oldest batch itself instead of sleeping until they get a turn.
    const auto lagging = [this] { return batches_ >= kMaxBatches && !toPack_.empty(); };
    // What it packs with is made the first time; when that fails (no
    // memory) the recording stops, and the packers hand the batches back.
    const auto canHelp = [&] { return lagging() && (helper_ || error_.empty()); };
    while (spare_.empty()) {
        if (canHelp()) {
            if (sleepingPackers_ > 0) packWake_.notify_all();
            if (drained_.wait_for(lock, kHelpAfter, [&] { return !spare_.empty(); })) break;
        }
        if (canHelp() && !helper_) {
            try {
                helper_ = std::make_unique<THelper>();
            } catch (const std::exception& e) {
                keepError(e.what());
            }
        }
        if (canHelp()) {
            TBatchPtr oldest = std::move(toPack_.front());
            toPack_.pop_front();
            packBatch(std::move(oldest), &helper_->packer, helper_->block, lock);
        } else {
            packWake_.notify_one();
            drained_.wait(lock, [&] { return !spare_.empty() || canHelp(); });
        }
    }
    filling_ = std::move(spare_.back());
    spare_.pop_back();
    // Packers that look for work find it by themselves: they are woken only
    // when one sleeps, and then all of them, since one waiting for the
    // words of a block cut short waits on the same condition and could take
    // a single wake meant for a sleeper.
    const bool wake = sleepingPackers_ > 0;
    lock.unlock();
    filling_->restart(ticks_);
    if (wake) packWake_.notify_all();
}

void TReplayRecorder::makeSpares() {
    // New memory costs a page fault at its first touch, dear on a virtual
    // machine: the batches are made and made resident here, not by the
    // tick.
    const size_t robots = header_.robots.size(), words = size_t(wordsPerBrain_);
    // Only this thread adds batches once the recording runs: one is made
    // only when it will be kept.
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (batches_ >= kMaxBatches || stopping_) return;
        }
        TBatchPtr batch;
        try {
            memory_->populateNext(TBatch::bytesFor(robots, words));
            batch = std::make_unique<TBatch>(memory_.get());
            batch->presize(robots, words);
        } catch (const std::exception& e) {
            // No memory: the recording stops, with the batches there are.
            std::lock_guard lock(mutex_);
            keepError(e.what());
            return;
        }
        std::lock_guard lock(mutex_);
        ++batches_;
        spare_.push_back(std::move(batch));
        drained_.notify_all();
    }
}

void TReplayRecorder::pack() {
    // A packer that cannot be made (no memory) stops the recording; this
    // thread still hands every batch on, packing nothing.
    std::unique_ptr<TBlockPacker> packer;
    try {
        packer = std::make_unique<TBlockPacker>();
    } catch (const std::exception& e) {
        std::lock_guard lock(mutex_);
        keepError(e.what());
    }
    std::vector<TWords> block;  // the words of the ticks of the block packed
    std::unique_lock lock(mutex_);
    int idlePolls = 0;
    for (;;) {
        if (toPack_.empty() && !stopping_) {
            if (idlePolls < kPackerPolls) {
                ++idlePolls;
                packWake_.wait_for(lock, kPackerPoll);
                continue;
            }
            ++sleepingPackers_;
            packWake_.wait(lock, [&] { return stopping_ || !toPack_.empty(); });
            --sleepingPackers_;
        }
        if (toPack_.empty()) break;  // stopping, and all is packed
        idlePolls = 0;
        TBatchPtr batch = std::move(toPack_.front());
        toPack_.pop_front();
        packBatch(std::move(batch), packer.get(), block, lock);
    }
    if (--packersLeft_ == 0) writeWake_.notify_one();
}

void TReplayRecorder::packBatch(TBatchPtr batch, TBlockPacker* packer, std::vector<TWords>& block,
                                std::unique_lock<std::mutex>& lock) {
    // Ticks of the batch's block before its first tick.
    const size_t before = size_t(batch->firstTick % kKeyframeInterval);
    const bool continues = batch->count > 0 && before > 0;
    if (continues) {
        // The batch before ended within the block: the block is packed again
        // from its words and this batch's.
        packWake_.wait(lock, [&] { return chains_.count(batch->chainFrom) > 0 || !error_.empty(); });
        const auto chain = chains_.find(batch->chainFrom);
        if (chain != chains_.end()) {
            block = std::move(chain->second);
            chains_.erase(chain);
        }
    }
    const bool failed = !error_.empty() || !packer;
    lock.unlock();
    std::string failure;
    if (!failed && batch->count > 0) {
        try {
            if (continues && block.size() != before) throw TReplayError("a batch does not continue its block");
            if (before == 0 && !batch->cutShort()) {
                // A whole block on its own: each tick is laid out as the
                // packer comes to it, the two words in front taking turns,
                // so that they stay in the cache (no later batch needs them).
                if (block.size() < 2) block.resize(2);
                std::vector<TTickCounts> counts(size_t(batch->count));
                for (size_t j = 0; j < counts.size(); ++j)
                    counts[j] = {batch->frames[j].deaths.size(), batch->frames[j].drawn.size(), batch->ids[j].size()};
                size_t next = 0;  // the next tick to lay out
                const auto words = [&](size_t t) -> const TWords& {
                    TWords& w = block[t % 2];
                    if (t == next) {
                        frameWords(batch->frames[t], batch->ids[t], wordsPerBrain_, w);
                        ++next;
                    }
                    return w;
                };
                const std::vector<unsigned char>& data = packer->pack(counts, wordsPerBrain_, words);
                batch->packed.assign(data.begin(), data.end());
                batch->blockTicks = batch->count;
            } else {
                block.resize(before + size_t(batch->count));
                for (int j = 0; j < batch->count; ++j)
                    frameWords(batch->frames[size_t(j)], batch->ids[size_t(j)], wordsPerBrain_, block[before + size_t(j)]);
                const std::vector<unsigned char>& data = packer->pack(block, wordsPerBrain_);
                batch->packed.assign(data.begin(), data.end());
                batch->blockTicks = int(block.size());
            }
        } catch (const std::exception& e) {
            failure = e.what();
        }
    }
    lock.lock();
    if (!failure.empty()) keepError(failure);
    // Handing on takes memory too. Short of it, the recording stops, and
    // the batch still goes back: the tick's thread may be waiting for it,
    // and the writer writes nothing more (it waits for no record then).
    try {
        // Cut short: the next batch with ticks goes on from here.
        if (batch->cutShort()) chains_[batch->sequence] = block;
        TWritePtr out = spareWrite(batch->sequence, lock);
        out->sequence = batch->sequence;
        out->firstTick = batch->firstTick;
        out->count = batch->count;
        out->blockTicks = batch->blockTicks;
        out->cycles.resize(size_t(batch->count));
        for (int j = 0; j < batch->count; ++j) out->cycles[size_t(j)] = batch->frames[size_t(j)].cycle;
        // Swapped, not copied: the buffers change hands with their capacity.
        std::swap(out->packed, batch->packed);
        std::swap(out->events, batch->events);
        out->ranked = batch->ranked;
        std::swap(out->ranking, batch->ranking);
        toWrite_.push_back(std::move(out));  // room made with the record
        writeWake_.notify_one();
    } catch (const std::exception& e) {
        keepError(e.what());
    }
    // A batch that waits for this one's words wakes to them, or to the
    // error.
    if (batch->cutShort() || !error_.empty()) packWake_.notify_all();
    spare_.push_back(std::move(batch));  // room made for every batch
    drained_.notify_all();
}

TReplayRecorder::TWritePtr TReplayRecorder::spareWrite(int64_t sequence, std::unique_lock<std::mutex>& lock) {
    for (;;) {
        if (!spareWrites_.empty()) {
            TWritePtr w = std::move(spareWrites_.back());
            spareWrites_.pop_back();
            return w;
        }
        // The batch the writer waits for always gets one: the records out
        // may all hold later batches (a packer held up while the other
        // packed dozens), which the writer only gives back once it has
        // written this one.
        // After an error the writer may wait for a batch that never
        // reaches it: nothing waits for it then.
        if (writes_ < kMaxWrites || sequence == nextToWrite_ || !error_.empty()) {
            // Room for every record wherever it goes, made here, where
            // running short stops the recording: the writer's lists never
            // grow while they are handed over.
            toWrite_.reserve(size_t(writes_) + 1);
            spareWrites_.reserve(size_t(writes_) + 1);
            auto w = std::make_unique<TWrite>();
            ++writes_;
            return w;
        }
        // The writer gives every record back, written or (after an error)
        // not.
        drained_.wait(lock, [&] { return !spareWrites_.empty() || sequence == nextToWrite_ || !error_.empty(); });
    }
}

void TReplayRecorder::write() {
    std::vector<TWritePtr>& taken = writing_;
    std::unique_lock lock(mutex_);
    for (;;) {
        // In the order they were handed over.
        const auto next = [&] {
            return std::find_if(toWrite_.begin(), toWrite_.end(),
                                [&](const TWritePtr& b) { return b->sequence == nextToWrite_; });
        };
        writeWake_.wait(lock, [&] { return next() != toWrite_.end() || packersLeft_ == 0; });
        // Every record that is next in order, in one transaction: a commit
        // costs the writer as much as a block, and when the battle runs
        // fast the records come quicker than one commit each can follow.
        // As many as there is room for: taking one never allocates.
        for (auto it = next(); it != toWrite_.end() && taken.size() < taken.capacity(); it = next()) {
            taken.push_back(std::move(*it));
            toWrite_.erase(it);
            ++nextToWrite_;
        }
        if (taken.empty()) break;  // the packers are done, and all is written
        const bool failed = !error_.empty();
        lock.unlock();
        std::string failure;
        if (!failed) {
            try {
                db_->exec("BEGIN");
                for (const TWritePtr& record : taken) store(*record);
                db_->exec("COMMIT");
            } catch (const std::exception& e) {
                failure = e.what();
            }
        }
        lock.lock();
        if (!failure.empty()) keepError(failure);
        inFlight_ -= int(taken.size());
        for (TWritePtr& record : taken) spareWrites_.push_back(std::move(record));
        taken.clear();
        drained_.notify_all();
    }
    lock.unlock();
    // Closed by the thread that wrote it: the checkpoint at closing is file
    // work too. A failed transaction is rolled back by the close.
    insertTick_.reset();
    insertBlock_.reset();
    insertEvent_.reset();
    insertRank_.reset();
    db_.reset();
    lock.lock();
    writerDone_ = true;
    drained_.notify_all();
}

void TReplayRecorder::store(const TWrite& batch) {
    if (batch.count > 0) {
        TStatement& tick = *insertTick_;
        for (int j = 0; j < batch.count; ++j)
            tick.bind(1, int64_t(batch.firstTick + j)).bind(2, int64_t(batch.cycles[size_t(j)])).run();
        const int first = batch.firstTick + batch.count - batch.blockTicks;
        TStatement& block = *insertBlock_;
        block.bind(1, int64_t(first / kKeyframeInterval)).bind(2, int64_t(first)).bind(3, int64_t(batch.blockTicks));
        block.bindBlob(4, batch.packed.data(), batch.packed.size()).run();
    }
    TStatement& event = *insertEvent_;
    for (const TReplayEvent& e : batch.events) {
        event.bind(1, int64_t(e.tick)).bind(2, int64_t(e.cycle)).bind(3, std::string(typeName(e.type)));
        if (e.robot >= 0) event.bind(4, int64_t(e.robot)); else event.bindNull(4);
        if (e.kind >= 0) event.bind(5, int64_t(e.kind)); else event.bindNull(5);
        if (!e.text.empty()) event.bind(6, e.text); else event.bindNull(6);
        event.run();
    }
    if (batch.ranked) {
        TStatement& rank = *insertRank_;
        for (size_t i = 0; i < batch.ranking.size(); ++i)
            rank.bind(1, int64_t(i + 1)).bind(2, batch.ranking[i].kind).bind(3, int64_t(batch.ranking[i].lastDeath)).run();
    }
}

}  // namespace quarvex::replay
