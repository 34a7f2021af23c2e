// [SECTION] Tuning: how many batches, records and packers, and when the tick helps
// [SECTION] Making the file and the threads, and stopping them
// [SECTION] The tick's thread: keeping a tick, handing a batch over
// [SECTION] The packers: spare batches, packing a batch
// [SECTION] The writer: records in order, one transaction at a time
#include "replay/recorder.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <utility>

#include "engine/stream_copy.h"
#include "replay/tick_codec.h"

namespace quarvex::replay {

// [SECTION] Tuning: how many batches, records and packers, and when the tick helps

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
// Waking a sleeping thread is a system call, dear on a virtual machine, and
// the tick's thread would pay it once per batch. So an idle packer does not
// sleep until woken at first: it looks for work every kPackerPoll, paying
// those calls on its own core, and only after kPackerPolls of them with
// nothing to do (10 ms: a battle paused, or slow enough that one wake per
// batch costs it little, like the desktop program's) sleeps until the
// tick's thread wakes it. Measured: docs/benchmarks.md, "Recording".
constexpr auto kPackerPoll = std::chrono::microseconds(500);
constexpr int kPackerPolls = 20;
// How long the tick's thread waits for a batch to come back from a packer
// before it packs one itself. A packer busy with a batch mostly gives it
// back sooner, while a batch packed here, with a cold packer and in the
// tick's caches, takes the tick longer than that (docs/benchmarks.md,
// "Recording").
constexpr auto kHelpAfter = std::chrono::milliseconds(1);
// The packers keep the tick's priority: lowered, on a machine whose cores
// are all busy they got so little of them that the tick's thread ended up
// packing most batches itself.

TBatchPtr firstBatch(TBatchMemory& memory, size_t robots, size_t words) {
    memory.populateNext(TBatch::bytesFor(robots, words));
    auto batch = std::make_unique<TBatch>(&memory);
    batch->presize(robots, words);
    return batch;
}

size_t memoryFor(size_t robots, size_t words) { return size_t(kMaxBatches) * TBatch::bytesFor(robots, words); }

// Made here, empty, so that a file that cannot be made is said at once (an
// empty file is a new database to SQLite); opened and set up by the
// writer's thread, which spares the tick's thread the opening of the
// process's first database. A new file, not one put in the name's place
// since it was removed.
const std::string& madeEmpty(const std::string& path) {
    std::remove(path.c_str());
    std::remove((path + "-wal").c_str());
    std::remove((path + "-shm").c_str());
    const int made = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (made < 0) throw TReplayError(path + ": cannot open: " + std::strerror(errno));
    ::close(made);
    return path;
}

}  // namespace

// [SECTION] Making the file and the threads, and stopping them

TReplayRecorder::TReplayRecorder(const std::string& path, const TWorld& world, const std::string& scenario,
                                 uint32_t seed, bool brains, uint64_t sizeLimit)
    : path_(madeEmpty(path)), header_(headerOf(world, scenario, seed, brains)),
      wordsPerBrain_(brains ? kWordsPerBrain : kInspectorWordCount), sizeLimit_(sizeLimit),
      memory_(std::make_unique<TBatchMemory>(memoryFor(header_.robots.size(), size_t(wordsPerBrain_)))),
      log_(header_, firstBatch(*memory_, header_.robots.size(), size_t(wordsPerBrain_))),
      pool_(
          kPackerPoll, kPackerPolls,
          [this](void* item, int worker, std::unique_lock<std::mutex>& lock) {
              packBatch(TBatchPtr(static_cast<TBatch*>(item)), packings_[size_t(worker)].get(), lock);
          },
          [this](int worker) { startPacker(worker); }, [this] { writeWake_.notify_one(); }) {
    batches_ = 1;
    // The threads' lists never grow as batches and records go round: a
    // thread short of memory there could only end the program.
    spare_.reserve(kMaxBatches);
    writing_.reserve(kMaxWrites);
    packings_.resize(kPackers);
    // The packer that makes the spare batches starts last: its page faults
    // would hold up the making of the other threads. Each thread is named,
    // so that `top -H` and a profiler tell them from the tick's thread.
    try {
        writer_ = std::thread([this] {
            pthread_setname_np(pthread_self(), "qv-rec-writer");
            write();
        });
        pool_.start(kPackers, "qv-rec-packer");
    } catch (const std::exception& e) {
        // No thread to spare (the system's limit, or no memory for one):
        // the ones that started are stopped, and the writer waits for no
        // packer that never ran.
        stop();
        throw TReplayError(std::string("cannot start recording: ") + e.what());
    }
}

TReplayRecorder::~TReplayRecorder() { stop(); }

void TReplayRecorder::keepError(const std::string& what) {
    if (error_.empty()) error_ = what;
}

void TReplayRecorder::stop() {
    if (!writer_.joinable()) return;
    handOver();
    pool_.stop();
    writeWake_.notify_all();
    writer_.join();
    // Batches the pool never took (it could not start) go back to the
    // memory they came from.
    std::lock_guard lock(pool_.mutex());
    while (!pool_.empty()) delete static_cast<TBatch*>(pool_.takeOldest());
}

std::string TReplayRecorder::error() const {
    std::lock_guard lock(pool_.mutex());
    return error_;
}

// [SECTION] The tick's thread: keeping a tick, handing a batch over

void TReplayRecorder::addTick(TFrame& frame) {
    bool misplaced = false;
    const bool due = log_.addTick(frame, misplaced);
    if (misplaced) {
        std::lock_guard lock(pool_.mutex());
        keepError("a tick's brain words were written past the batch they were meant for");
    }
    if (due) handOver();
}

void TReplayRecorder::finish(const TClassifica& ranking) {
    if (log_.finished()) return;
    log_.finish(ranking);
    stop();
}

void TReplayRecorder::flush() {
    handOver();
    std::unique_lock lock(pool_.mutex());
    drained_.wait(lock, [this] { return (setUp_ && inFlight_ == 0) || writerDone_ || !error_.empty(); });
}

void TReplayRecorder::handOver() {
    TBatch& batch = log_.filling();
    if (batch.empty()) return;
    // The ticks' streamed stores reach memory before another thread reads
    // the batch: once per batch, not once per tick, which would hold every
    // tick up until its copies were out.
    streamFence();
    std::unique_lock lock(pool_.mutex());
    if (!error_.empty() || writerDone_) {
        // Nothing more reaches the file: the batch is filled again.
        lock.unlock();
        log_.refill();
        return;
    }
    batch.sequence = handedOver_++;
    batch.chainFrom = lastWithTicks_;
    if (batch.count > 0) lastWithTicks_ = batch.sequence;
    pool_.add(log_.take().release());
    ++inFlight_;
    // The batches are made by a packer, never here: new memory costs a
    // page fault at its first touch, dear on a virtual machine. Until all
    // are made, the next spare is waited for. Once every batch is out and
    // the packers lag, this thread first waits kHelpAfter for one to come
    // back, and only then (a machine with no core to spare for them) packs
    // the oldest batch itself instead of sleeping until they get a turn.
    const auto lagging = [this] { return batches_ >= kMaxBatches && !pool_.empty(); };
    // What it packs with is made the first time; when that fails (no
    // memory) the recording stops, and the packers hand the batches back.
    const auto canHelp = [&] { return lagging() && (helping_ || error_.empty()); };
    while (spare_.empty()) {
        if (canHelp()) {
            if (pool_.anySleeping()) pool_.wakeAll();
            if (drained_.wait_for(lock, kHelpAfter, [&] { return !spare_.empty(); })) break;
        }
        if (canHelp() && !helping_) {
            try {
                helping_ = std::make_unique<TPacking>();
            } catch (const std::exception& e) {
                keepError(e.what());
            }
        }
        if (canHelp()) {
            packBatch(TBatchPtr(static_cast<TBatch*>(pool_.takeOldest())), helping_.get(), lock);
        } else {
            pool_.wakeOne();
            drained_.wait(lock, [&] { return !spare_.empty() || canHelp(); });
        }
    }
    TBatchPtr next = std::move(spare_.back());
    spare_.pop_back();
    // Packers that look for work find it by themselves: they are woken only
    // when one sleeps, and then all of them, since one waiting for the
    // words of a block cut short waits on the same condition and could take
    // a single wake meant for a sleeper.
    const bool wake = pool_.anySleeping();
    lock.unlock();
    log_.give(std::move(next));
    if (wake) pool_.wakeAll();
}

// [SECTION] The packers: spare batches, packing a batch

void TReplayRecorder::startPacker(int worker) {
    if (worker == 0) makeSpares();
    // A packer that cannot be made (no memory) stops the recording; its
    // thread still hands every batch on, packing nothing.
    try {
        auto packing = std::make_unique<TPacking>();
        std::lock_guard lock(pool_.mutex());
        packings_[size_t(worker)] = std::move(packing);
    } catch (const std::exception& e) {
        std::lock_guard lock(pool_.mutex());
        keepError(e.what());
    }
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
            std::lock_guard lock(pool_.mutex());
            if (batches_ >= kMaxBatches || pool_.stopping()) return;
        }
        TBatchPtr batch;
        try {
            batch = firstBatch(*memory_, robots, words);
        } catch (const std::exception& e) {
            // No memory: the recording stops, with the batches there are.
            std::lock_guard lock(pool_.mutex());
            keepError(e.what());
            return;
        }
        std::lock_guard lock(pool_.mutex());
        ++batches_;
        spare_.push_back(std::move(batch));
        drained_.notify_all();
    }
}

void TReplayRecorder::packBatch(TBatchPtr batch, TPacking* packing, std::unique_lock<std::mutex>& lock) {
    // Ticks of the batch's block before its first tick.
    const size_t before = size_t(batch->firstTick % kKeyframeInterval);
    const bool continues = batch->count > 0 && before > 0;
    std::vector<TWords> unpacked;  // the block's words, without a packer
    std::vector<TWords>& block = packing ? packing->block : unpacked;
    if (continues) {
        // The batch before ended within the block: the block is packed again
        // from its words and this batch's.
        pool_.wait(lock, [&] { return chains_.count(batch->chainFrom) > 0 || !error_.empty(); });
        const auto chain = chains_.find(batch->chainFrom);
        if (chain != chains_.end()) {
            block = std::move(chain->second);
            chains_.erase(chain);
        }
    }
    const bool failed = !error_.empty() || !packing;
    lock.unlock();
    std::string failure;
    if (!failed && batch->count > 0) {
        try {
            if (continues && block.size() != before) throw TReplayError("a batch does not continue its block");
            packInto(*batch, *packing);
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
        TBatchRecordPtr out = spareRecord(batch->sequence, lock);
        out->sequence = batch->sequence;
        out->firstTick = batch->firstTick;
        out->count = batch->count;
        out->blockTicks = batch->blockTicks;
        out->cycles.resize(size_t(batch->count));
        for (int j = 0; j < batch->count; ++j) out->cycles[size_t(j)] = batch->frames[size_t(j)].cycle;
        // Swapped, not copied: the buffers change hands with their capacity.
        std::swap(out->packed, batch->packed);
        std::swap(out->events, batch->events);
        std::swap(out->drawings, batch->drawings);
        std::swap(out->sizes, batch->sizes);
        out->ranked = batch->ranked;
        std::swap(out->ranking, batch->ranking);
        toWrite_.put(std::move(out));  // room made with the record
        writeWake_.notify_one();
    } catch (const std::exception& e) {
        keepError(e.what());
    }
    // A batch that waits for this one's words wakes to them, or to the
    // error.
    if (batch->cutShort() || !error_.empty()) pool_.wakeAll();
    spare_.push_back(std::move(batch));  // room made for every batch
    drained_.notify_all();
}

void TReplayRecorder::packInto(TBatch& batch, TPacking& packing) {
    std::vector<TWords>& block = packing.block;
    const size_t before = size_t(batch.firstTick % kKeyframeInterval);
    if (before == 0 && !batch.cutShort()) {
        // A whole block on its own: each tick is laid out as the packer
        // comes to it, the two words in front taking turns, so that they
        // stay in the cache (no later batch needs them).
        if (block.size() < 2) block.resize(2);
        std::vector<TTickCounts> counts(size_t(batch.count));
        for (size_t j = 0; j < counts.size(); ++j)
            counts[j] = {batch.frames[j].deaths.size(), batch.frames[j].drawn.size(), batch.ids[j].size()};
        size_t next = 0;  // the next tick to lay out
        const auto words = [&](size_t t) -> const TWords& {
            TWords& w = block[t % 2];
            if (t == next) {
                frameWords(batch.frames[t], batch.ids[t], wordsPerBrain_, w);
                ++next;
            }
            return w;
        };
        const std::vector<unsigned char>& data = packing.packer.pack(counts, wordsPerBrain_, words);
        batch.packed.assign(data.begin(), data.end());
        batch.blockTicks = batch.count;
    } else {
        block.resize(before + size_t(batch.count));
        for (int j = 0; j < batch.count; ++j)
            frameWords(batch.frames[size_t(j)], batch.ids[size_t(j)], wordsPerBrain_, block[before + size_t(j)]);
        const std::vector<unsigned char>& data = packing.packer.pack(block, wordsPerBrain_);
        batch.packed.assign(data.begin(), data.end());
        batch.blockTicks = int(block.size());
    }
}

TBatchRecordPtr TReplayRecorder::spareRecord(int64_t sequence, std::unique_lock<std::mutex>& lock) {
    for (;;) {
        if (!spareRecords_.empty()) {
            TBatchRecordPtr r = std::move(spareRecords_.back());
            spareRecords_.pop_back();
            return r;
        }
        // The batch the writer waits for always gets one: the records out
        // may all hold later batches (a packer held up while the other
        // packed dozens), which the writer only gives back once it has
        // written this one.
        // After an error the writer may wait for a batch that never
        // reaches it: nothing waits for it then.
        if (records_ < kMaxWrites || sequence == toWrite_.next() || !error_.empty()) {
            // Room for every record wherever it goes, made here, where
            // running short stops the recording: the writer's lists never
            // grow while they are handed over.
            toWrite_.reserve(size_t(records_) + 1);
            spareRecords_.reserve(size_t(records_) + 1);
            auto r = std::make_unique<TBatchRecord>();
            ++records_;
            return r;
        }
        // The writer gives every record back, written or (after an error)
        // not.
        drained_.wait(lock, [&] { return !spareRecords_.empty() || sequence == toWrite_.next() || !error_.empty(); });
    }
}

// [SECTION] The writer: records in order, one transaction at a time

void TReplayRecorder::write() {
    {
        // The file's settings, header and statements; a failure is the
        // recording's error.
        std::string failure;
        try {
            file_ = std::make_unique<TReplayWriter>(path_, header_, wordsPerBrain_, sizeLimit_);
        } catch (const std::exception& e) {
            failure = e.what();
        }
        std::lock_guard lock(pool_.mutex());
        if (!failure.empty()) keepError(failure);
        setUp_ = true;
        drained_.notify_all();
    }
    std::vector<TBatchRecordPtr>& taken = writing_;
    std::unique_lock lock(pool_.mutex());
    for (;;) {
        writeWake_.wait(lock, [&] { return toWrite_.nextReady() || (pool_.stopping() && pool_.running() == 0); });
        // Every record that is next in order, in one transaction: when the
        // battle runs fast the records come quicker than one commit each
        // can follow. As many as there is room for: taking one never
        // allocates.
        toWrite_.takeInOrder(taken);
        if (taken.empty()) break;  // the packers are done, and all is written
        const bool failed = !error_.empty() || !file_;
        lock.unlock();
        std::string failure;
        if (!failed) {
            try {
                file_->store(taken);
            } catch (const std::exception& e) {
                failure = e.what();
            }
        }
        lock.lock();
        if (!failure.empty()) keepError(failure);
        inFlight_ -= int(taken.size());
        for (TBatchRecordPtr& record : taken) spareRecords_.push_back(std::move(record));
        taken.clear();
        drained_.notify_all();
    }
    lock.unlock();
    // Closed by the thread that wrote it.
    file_.reset();
    lock.lock();
    writerDone_ = true;
    drained_.notify_all();
}

}  // namespace quarvex::replay
