#include "replay/replay_writer.h"

#include <ctime>

#include "replay/sqlite_db.h"

namespace quarvex::replay {

namespace {

// What a row takes in its table, at most, beside its text: its key,
// header, cell pointer and numbers.
constexpr uint64_t kRowBytes = 48;
// Pages a transaction's tables may split into besides: measured, a block
// and its ticks grew the file by at most two pages more than the block's
// own.
constexpr uint64_t kSplitPages = 3;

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
        const auto text = [&](const char* key, const std::string& value) {
            meta.bind(1, std::string(key)).bind(2, value).run();
        };
        const auto integer = [&](const char* key, int64_t value) {
            meta.bind(1, std::string(key)).bind(2, value).run();
        };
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

TReplayWriter::TReplayWriter(const std::string& path, const TReplayHeader& header, int wordsPerBrain, uint64_t limit)
    : path_(path), limit_(limit) {
    db_ = std::make_unique<TDatabase>(path, SQLITE_OPEN_READWRITE);
    // Nothing waits for the disk: a crash of the program loses nothing
    // committed (the system holds what was written), and a replay is not
    // worth a disk sync every few megabytes, which on a busy machine held
    // the writer, and with it the battle, up. A crash of the machine itself
    // may leave the file damaged; the reader then says so. Set first:
    // turning the log on syncs the file otherwise.
    //
    // The log is copied into the database as it grows (every 256 kB), by
    // the writer's thread while the battle runs, not when the recording
    // closes, which the battle's end waits for. A short log is also written
    // over from its start again, in pages the system already holds.
    //
    // The writer only appends, and needs few pages at hand: a page cache
    // of 256 kB instead of SQLite's 2 MB spares it the page faults of a
    // cache that grows with the file.
    db_->exec(
        "PRAGMA synchronous=OFF; PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=64; "
        "PRAGMA cache_size=-256");
    writeHeader(*db_, header, wordsPerBrain);
    {
        TStatement size(*db_, "PRAGMA page_size");
        pageSize_ = size.step() ? uint64_t(size.integer(0)) : 4096;
    }
    countPages_ = std::make_unique<TStatement>(*db_, "PRAGMA page_count");
    if (bytes() > limit_) throw TReplayError(path_ + ": " + limitReached(limit_));
    insertTick_ = std::make_unique<TStatement>(*db_, "INSERT INTO ticks(tick, cycle) VALUES(?, ?)");
    insertBlock_ = std::make_unique<TStatement>(
        *db_, "INSERT OR REPLACE INTO blocks(block, first_tick, ticks, data) VALUES(?, ?, ?, ?)");
    insertEvent_ = std::make_unique<TStatement>(
        *db_, "INSERT INTO events(tick, cycle, type, robot, kind, text) VALUES(?, ?, ?, ?, ?, ?)");
    insertRank_ = std::make_unique<TStatement>(*db_, "INSERT INTO ranking(place, kind, last_death) VALUES(?, ?, ?)");
    insertDrawing_ = std::make_unique<TStatement>(
        *db_, "INSERT OR REPLACE INTO drawings(tick, slot, robot, shapes, text, dropped) VALUES(?, ?, ?, ?, ?, ?)");
    insertSize_ =
        std::make_unique<TStatement>(*db_, "INSERT OR REPLACE INTO arena_sizes(tick, width, height) VALUES(?, ?, ?)");
}

TReplayWriter::~TReplayWriter() {
    // The statements before the database they belong to.
    insertTick_.reset();
    insertBlock_.reset();
    insertEvent_.reset();
    insertRank_.reset();
    insertDrawing_.reset();
    insertSize_.reset();
    countPages_.reset();
    db_.reset();
}

uint64_t TReplayWriter::bytes() const {
    TStatement& pages = *countPages_;
    const uint64_t count = pages.step() ? uint64_t(pages.integer(0)) : 0;
    pages.reset();
    return count * pageSize_;
}

void TReplayWriter::store(const std::vector<TBatchRecordPtr>& records) {
    // What the records add at most: each block's pages (a block that
    // leaves a page part full takes a whole one), a page more for its row
    // and the tick rows around it, and pages the tables' trees split into
    // (a block replaced by a longer one frees the old one's pages, never
    // counted back here). Records that came together are kept as far as
    // they fit, in order: how many arrive at once depends on how fast the
    // writer follows, and that must not decide how much of a recording
    // that reaches its limit is kept.
    uint64_t total = bytes() + kSplitPages * pageSize_;
    size_t fitting = 0;
    for (; fitting < records.size(); ++fitting) {
        const TBatchRecord& r = *records[fitting];
        uint64_t adds = (r.packed.size() + pageSize_ - 1) / pageSize_ * pageSize_ + pageSize_;
        adds += kRowBytes * (uint64_t(r.count) + r.events.size() + r.ranking.size());
        for (const TReplayEvent& e : r.events) adds += e.text.size();
        adds += kRowBytes * (r.drawings.size() + r.sizes.size());
        for (const TReplayDrawing& d : r.drawings)
            adds += d.drawing.text.size() + d.drawing.shapes.size() * kShapeWords * 4;
        // The drawings' and sizes' trees may split a page each besides.
        if (!r.drawings.empty() || !r.sizes.empty()) adds += 2 * pageSize_;
        if (total + adds > limit_) break;
        total += adds;
    }
    if (fitting > 0) {
        // A commit costs the writer as much as a block: records that are
        // ready together go in one.
        db_->exec("BEGIN");
        for (size_t i = 0; i < fitting; ++i) storeOne(*records[i]);
        db_->exec("COMMIT");
    }
    if (fitting < records.size()) throw TReplayError(path_ + ": " + limitReached(limit_));
}

void TReplayWriter::storeOne(const TBatchRecord& batch) {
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
        if (e.robot >= 0)
            event.bind(4, int64_t(e.robot));
        else
            event.bindNull(4);
        if (e.kind >= 0)
            event.bind(5, int64_t(e.kind));
        else
            event.bindNull(5);
        if (!e.text.empty())
            event.bind(6, e.text);
        else
            event.bindNull(6);
        event.run();
    }
    TStatement& drawing = *insertDrawing_;
    for (const TReplayDrawing& d : batch.drawings) {
        const std::vector<unsigned char> shapes = packShapes(d.drawing.shapes);
        drawing.bind(1, int64_t(d.tick)).bind(2, int64_t(d.drawing.slot));
        if (d.robot >= 0)
            drawing.bind(3, int64_t(d.robot));
        else
            drawing.bindNull(3);
        static const unsigned char kNoShapes = 0;  // an empty blob, not NULL
        drawing.bindBlob(4, shapes.empty() ? &kNoShapes : shapes.data(), shapes.size())
            .bind(5, d.drawing.text)
            .bind(6, int64_t(d.drawing.dropped));
        drawing.run();
    }
    TStatement& size = *insertSize_;
    for (const TArenaSize& s : batch.sizes)
        size.bind(1, int64_t(s.tick)).bind(2, int64_t(s.size.width)).bind(3, int64_t(s.size.height)).run();
    if (batch.ranked) {
        TStatement& rank = *insertRank_;
        for (size_t i = 0; i < batch.ranking.size(); ++i)
            rank.bind(1, int64_t(i + 1))
                .bind(2, batch.ranking[i].kind)
                .bind(3, int64_t(batch.ranking[i].lastDeath))
                .run();
    }
}

}  // namespace quarvex::replay
