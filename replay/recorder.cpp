#include "recorder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "sqlite_db.h"
#include "tick_codec.h"

namespace quarvex::replay {

namespace {

// The worker falls behind only on a slow disk; past this many queued jobs
// the tick waits instead of filling memory.
constexpr size_t kMaxQueued = 512;
constexpr int kZstdLevel = -5;

const char* typeName(TEventType type) {
    switch (type) {
    case TEventType::Death: return "death";
    case TEventType::Fault: return "fault";
    case TEventType::End: return "end";
    }
    return "?";
}

void writeHeader(TDatabase& db, const TReplayHeader& h, int wordsPerBrain) {
    db.exec("BEGIN");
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

}  // namespace

TReplayRecorder::TReplayRecorder(const std::string& path, const TWorld& world, const std::string& scenario,
                                 uint32_t seed, bool brains)
    : path_(path),
      header_(headerOf(world, scenario, seed, brains)),
      wordsPerBrain_(brains ? kWordsPerBrain : kInspectorWordCount) {
    std::remove(path.c_str());
    std::remove((path + "-wal").c_str());
    std::remove((path + "-shm").c_str());
    db_ = std::make_unique<TDatabase>(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    db_->exec("PRAGMA journal_mode=WAL");
    // A crash of the program loses nothing committed; only a crash of the
    // machine may lose the last ticks.
    db_->exec("PRAGMA synchronous=NORMAL");
    // The log is checkpointed into the database once, when the recording
    // closes: a checkpoint syncs the disk, which costs more than all the
    // rest of the recording.
    db_->exec("PRAGMA wal_autocheckpoint=0");
    db_->exec(("PRAGMA application_id=" + std::to_string(kApplicationId)).c_str());
    db_->exec(("PRAGMA user_version=" + std::to_string(kFormatVersion)).c_str());
    writeHeader(*db_, header_, wordsPerBrain_);
    insertTick_ = std::make_unique<TStatement>(*db_, "INSERT INTO ticks(tick, cycle, keyframe, data) VALUES(?, ?, ?, ?)");
    for (size_t i = 0; i < header_.robots.size(); ++i) ids_.push_back(int32_t(i));
    for (int i = 0; i < 2; ++i) packers_.emplace_back([this] { pack(); });
    writer_ = std::thread([this] { write(); });
}

TReplayRecorder::~TReplayRecorder() { stop(); }

void TReplayRecorder::stop() {
    handOver();
    {
        std::lock_guard lock(mutex_);
        if (!writer_.joinable()) return;
        stopping_ = true;
    }
    wake_.notify_all();
    packWake_.notify_all();
    writer_.join();
    for (std::thread& packer : packers_) packer.join();
    packers_.clear();
}

void TReplayRecorder::addTick(const TFrame& frame) {
    if (finished_) return;
    // Identities follow the robots as the table closes up.
    std::vector<TReplayEvent> deaths;
    for (int32_t slot : frame.deaths) {
        if (slot < 0 || size_t(slot) >= ids_.size()) continue;
        const int32_t id = ids_[size_t(slot)];
        ids_.erase(ids_.begin() + slot);
        const int32_t kind = id < int32_t(header_.robots.size()) ? header_.robots[size_t(id)].kind : -1;
        deaths.push_back({ticks_, frame.cycle, TEventType::Death, id, kind, {}});
    }
    // Only a table the tick did not close up as told could differ.
    ids_.resize(size_t(std::max(frame.robotCount, 0)), -1);
    frameWords(frame, ids_, wordsPerBrain_, raw_);

    TJob job{TJob::Tick, TJob::Waiting, spareWords(), {}, frame.cycle, ticks_ % kKeyframeInterval == 0, {}, {}};
    // Copied and XORed in one pass over the words.
    job.words.resize(raw_.size());
    const size_t common = job.keyframe ? 0 : std::min(raw_.size(), previousRaw_.size());
    for (size_t i = 0; i < common; ++i) job.words[i] = raw_[i] ^ previousRaw_[i];
    std::copy(raw_.begin() + ptrdiff_t(common), raw_.end(), job.words.begin() + ptrdiff_t(common));
    std::swap(raw_, previousRaw_);
    push(std::move(job));
    for (TReplayEvent& e : deaths) push({TJob::Event, TJob::Ready, {}, {}, 0, false, std::move(e), {}});
    if (frame.ended)
        push({TJob::Event, TJob::Ready, {}, {}, 0, false, {ticks_, frame.cycle, TEventType::End, -1, -1, {}}, {}});
    ++ticks_;
}

void TReplayRecorder::addFault(int32_t cycle, const std::string& kind, const std::string& text) {
    if (finished_) return;
    TReplayEvent e{ticks_ - 1, cycle, TEventType::Fault, -1, kindIndex(header_, kind), text};
    push({TJob::Event, TJob::Ready, {}, {}, 0, false, std::move(e), {}});
}

void TReplayRecorder::finish(const TClassifica& ranking) {
    if (finished_) return;
    TJob job{TJob::Ranking, TJob::Ready, {}, {}, 0, false, {}, {}};
    for (int k = 0; k < kKinds; ++k)
        if (!ranking.kind[size_t(k)].empty()) job.ranking.push_back({ranking.kind[size_t(k)], ranking.lastdeath[size_t(k)]});
    push(std::move(job));
    finished_ = true;
    stop();
}

void TReplayRecorder::flush() {
    handOver();
    std::unique_lock lock(mutex_);
    flushing_ = true;
    wake_.notify_one();
    drained_.wait(lock, [this] { return (queue_.empty() && idle_) || !writer_.joinable() || !error_.empty(); });
    flushing_ = false;
}

std::string TReplayRecorder::error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

TWords TReplayRecorder::spareWords() {
    if (spareHere_.empty()) {
        // Taken over in bulk, like the jobs: one lock per hand-over.
        std::lock_guard lock(mutex_);
        std::swap(spareHere_, spare_);
    }
    if (spareHere_.empty()) return {};
    TWords words = std::move(spareHere_.back());
    spareHere_.pop_back();
    return words;
}

void TReplayRecorder::push(TJob job) {
    const bool tick = job.what == TJob::Tick;
    pending_.push_back(std::move(job));
    if (tick) ++pendingTicks_;
    if (pendingTicks_ >= kTicksPerHandOver) handOver();
}

void TReplayRecorder::handOver() {
    if (pending_.empty()) return;
    std::unique_lock lock(mutex_);
    if (!error_.empty() || !writer_.joinable()) {
        pending_.clear();
        pendingTicks_ = 0;
        return;
    }
    drained_.wait(lock, [this] { return queue_.size() < kMaxQueued || !error_.empty(); });
    for (TJob& job : pending_) {
        queue_.push_back(std::move(job));
        if (queue_.back().state == TJob::Waiting) toPack_.push_back(&queue_.back());
    }
    pending_.clear();
    pendingTicks_ = 0;
    lock.unlock();
    packWake_.notify_all();
    wake_.notify_one();
}

void TReplayRecorder::pack() {
    TPacker packer(kZstdLevel);
    std::unique_lock lock(mutex_);
    for (;;) {
        TJob* job = nullptr;
        packWake_.wait(lock, [&] { return abandon_ || stopping_ || !toPack_.empty(); });
        if (abandon_ || toPack_.empty()) return;  // nothing left to pack
        job = toPack_.front();
        toPack_.pop_front();
        job->state = TJob::Packing;
        // A deque keeps its elements in place while others are added at the
        // back; only the writer removes them, and only when Ready.
        lock.unlock();
        std::vector<unsigned char> data;
        std::string failure;
        try {
            data = packer.pack(job->words, nullptr);
        } catch (const std::exception& e) {
            failure = e.what();
        }
        lock.lock();
        job->data = std::move(data);
        job->state = TJob::Ready;
        if (!failure.empty() && error_.empty()) error_ = failure;
        // The writer waits for the front job only.
        if (job == &queue_.front() || !failure.empty()) wake_.notify_one();
        if (!failure.empty() || abandon_) drained_.notify_all();
    }
}

void TReplayRecorder::write() {
    using TClock = std::chrono::steady_clock;
    std::unique_lock lock(mutex_);
    int inTransaction = 0;  // ticks written since BEGIN
    TClock::time_point began;
    std::string failure;
    const auto commit = [&] {
        if (inTransaction == 0) return;
        lock.unlock();
        try {
            db_->exec("COMMIT");
        } catch (const std::exception& e) {
            failure = e.what();
        }
        lock.lock();
        inTransaction = 0;
    };
    while (failure.empty() && error_.empty()) {
        const bool ready = !queue_.empty() && queue_.front().state == TJob::Ready;
        if (!ready) {
            // Nothing to write now: commit what is open when it is due.
            if (inTransaction > 0 && (flushing_ || stopping_ || TClock::now() - began >= std::chrono::milliseconds(kCommitDelayMs))) {
                commit();
                continue;  // the lock was let go: look again before waiting
            }
            if (queue_.empty()) {
                idle_ = inTransaction == 0;
                drained_.notify_all();
                if (stopping_ && idle_) break;
            }
            if (inTransaction > 0)
                wake_.wait_until(lock, began + std::chrono::milliseconds(kCommitDelayMs));
            else
                wake_.wait(lock);
            continue;
        }
        TJob job = std::move(queue_.front());
        queue_.pop_front();
        idle_ = false;
        drained_.notify_all();
        lock.unlock();
        try {
            if (inTransaction == 0) {
                db_->exec("BEGIN");
                began = TClock::now();
            }
            store(job);
        } catch (const std::exception& e) {
            failure = e.what();
        }
        lock.lock();
        if (job.what == TJob::Tick) {
            ++inTransaction;
            // Kept for later ticks: fresh buffers cost page faults.
            if (spare_.size() < kMaxQueued) spare_.push_back(std::move(job.words));
        } else if (inTransaction == 0) {
            inTransaction = 1;  // an event alone still needs its COMMIT
        }
        if (inTransaction >= kTicksPerCommit) commit();
    }
    if (failure.empty()) commit();
    if (!failure.empty() && error_.empty()) error_ = failure;
    // No packer may still hold a job that goes now.
    abandon_ = true;
    packWake_.notify_all();
    drained_.wait(lock, [this] {
        for (const TJob& j : queue_)
            if (j.state == TJob::Packing) return false;
        return true;
    });
    queue_.clear();
    toPack_.clear();
    stopping_ = true;
    idle_ = true;
    lock.unlock();
    packWake_.notify_all();
    drained_.notify_all();
    // Closed by the thread that wrote it: the checkpoint at closing is file
    // work too. A failed transaction is rolled back by the close.
    insertTick_.reset();
    db_.reset();
}

void TReplayRecorder::store(TJob& job) {
    switch (job.what) {
    case TJob::Tick: {
        TStatement& insert = *insertTick_;
        insert.bind(1, int64_t(written_)).bind(2, int64_t(job.cycle)).bind(3, int64_t(job.keyframe ? 1 : 0));
        insert.bindBlob(4, job.data.data(), job.data.size()).run();
        ++written_;
        break;
    }
    case TJob::Event: {
        const TReplayEvent& e = job.event;
        TStatement insert(*db_, "INSERT INTO events(tick, cycle, type, robot, kind, text) VALUES(?, ?, ?, ?, ?, ?)");
        insert.bind(1, int64_t(e.tick)).bind(2, int64_t(e.cycle)).bind(3, std::string(typeName(e.type)));
        if (e.robot >= 0) insert.bind(4, int64_t(e.robot)); else insert.bindNull(4);
        if (e.kind >= 0) insert.bind(5, int64_t(e.kind)); else insert.bindNull(5);
        if (!e.text.empty()) insert.bind(6, e.text); else insert.bindNull(6);
        insert.run();
        break;
    }
    case TJob::Ranking: {
        TStatement insert(*db_, "INSERT INTO ranking(place, kind, last_death) VALUES(?, ?, ?)");
        for (size_t i = 0; i < job.ranking.size(); ++i)
            insert.bind(1, int64_t(i + 1)).bind(2, job.ranking[i].kind).bind(3, int64_t(job.ranking[i].lastDeath)).run();
        break;
    }
    }
}

}  // namespace quarvex::replay
