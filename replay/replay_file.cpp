/*
 * Opens a replay database defensively, loads the small parts of it into memory at once, and
 * decodes ticks only when they are asked for. The constructor runs in a fixed order: identity and
 * version, tables, header, ticks, then what refers to ticks, kinds or robots, since each later
 * check measures against lists loaded earlier. Afterwards tick() does the decoding, through blocks
 * from format 2 on and through a chain of keyframes and differences in format 1. It keeps the last
 * result in members that the next call may overwrite, so calls on one object share state even when
 * they only read. Numbers from the file are range-checked as 64-bit values before they are
 * narrowed.
 */
#include "replay/replay_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>

#include "engine/ranking.h"
#include "replay/block_codec.h"
#include "replay/sqlite_db.h"

namespace quarvex::replay {

namespace {

// Being noreturn lets callers use it as the last branch of a function that returns a value, as
// eventType does.
[[noreturn]] void damaged(const std::string& path, const std::string& what) {
    throw TReplayError(path + ": the file is damaged: " + what);
}

int64_t pragma(TDatabase& db, const char* sql) {
    TStatement s(db, sql);
    return s.step() ? s.integer(0) : 0;
}

std::unique_ptr<TDatabase> openDatabase(const std::string& path) {
    struct stat st {};
    // The plain cases are told apart before SQLite sees the path, so each gets a message of its
    // own.
    if (stat(path.c_str(), &st) != 0) throw TReplayError(path + ": no such file");
    if (!S_ISREG(st.st_mode)) throw TReplayError(path + ": not a Quarvex replay (not a file)");
    // SQLite opens an empty file as a valid empty database, so without this test the open itself
    // would succeed.
    if (st.st_size == 0) throw TReplayError(path + ": not a Quarvex replay (the file is empty)");
    std::unique_ptr<TDatabase> db;
    try {
        // Read-write only so that SQLite can bring in what a crashed writer
        // left in the write-ahead log; nothing is written otherwise.
        db = std::make_unique<TDatabase>(path, SQLITE_OPEN_READWRITE);
    } catch (const TReplayError&) {
        // A failure of this second attempt is not caught: its error is the one that reaches the
        // caller.
        db = std::make_unique<TDatabase>(path, SQLITE_OPEN_READONLY);
    }
    // A foreign file may carry views and triggers of its own: never run them,
    // and let SQLite check every cell it reads.
    sqlite3_db_config(db->handle(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db->handle(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    db->exec("PRAGMA cell_size_check=ON");
    // From here on a statement that would change the database fails, even where the file was
    // opened for writing.
    db->exec("PRAGMA query_only=ON");
    return db;
}

// Must run before the queries on these tables, so that a missing table or column is reported as
// damage by name. The version has to be checked first, because it decides which tables are asked
// for.
void checkTables(TDatabase& db, int version) {
    struct TTable {
        const char* name;
        std::vector<const char*> columns;  // those the reader asks for
    };
    std::vector<TTable> tables = {
        {"meta", {"key", "value"}},
        {"kinds", {"kind", "name", "colour"}},
        {"robots", {"robot", "kind", "colour", "source", "energy"}},
        {"ticks", {"tick", "cycle"}},
        {"events", {"tick", "cycle", "type", "robot", "kind", "text"}},
        {"ranking", {"place", "kind", "last_death"}},
    };
    if (version >= 2) tables.push_back({"blocks", {"block", "first_tick", "ticks", "data"}});
    if (version >= 3) {
        tables.push_back({"drawings", {"tick", "slot", "robot", "shapes", "text", "dropped"}});
        tables.push_back({"arena_sizes", {"tick", "width", "height"}});
    } else
        tables[3].columns.insert(tables[3].columns.end(), {"keyframe", "data"});
    TStatement s(db, "SELECT type FROM sqlite_master WHERE name = ?");
    // A table another program made may lack a column: said so, rather than
    // in the words of the query that would fail.
    TStatement column(db, "SELECT count(*) FROM pragma_table_info(?) WHERE name = ?");
    for (const TTable& t : tables) {
        s.bind(1, std::string(t.name));
        // The type is compared as well as the name: a view called "ticks" counts as missing, since
        // a view would run a query of the file's own making.
        if (!s.step() || s.text(0) != "table") damaged(db.path(), std::string("the table ") + t.name + " is missing");
        s.reset();
        for (const char* c : t.columns) {
            column.bind(1, std::string(t.name));
            column.bind(2, std::string(c));
            if (!column.step() || column.integer(0) == 0)
                damaged(db.path(), std::string("the table ") + t.name + " has no column " + c);
            // SQLite takes new bindings only on a statement that has been reset, and both
            // statements are used again in the next round.
            column.reset();
        }
    }
}

// For values the reader cannot do without: a missing row, a NULL and a number outside low..high,
// both ends included, all throw.
int64_t metaInteger(TDatabase& db, const char* key, int64_t low, int64_t high) {
    TStatement s(db, "SELECT value FROM meta WHERE key = ?");
    s.bind(1, std::string(key));
    if (!s.step() || s.isNull(0)) damaged(db.path(), std::string("no ") + key);
    const int64_t v = s.integer(0);
    if (v < low || v > high) damaged(db.path(), std::string(key) + " is out of range");
    return v;
}

// Unlike metaInteger, a missing key is no error here and gives an empty text.
std::string metaText(TDatabase& db, const char* key) {
    TStatement s(db, "SELECT value FROM meta WHERE key = ?");
    s.bind(1, std::string(key));
    return s.step() ? s.text(0) : std::string();
}

// Compares at 64 bits and narrows afterwards, so a value too large for 32 bits is refused instead
// of wrapping into a plausible one. The bounds must themselves fit int32_t.
int32_t checkedInt(TDatabase& db, int64_t v, int64_t low, int64_t high, const char* what) {
    if (v < low || v > high) damaged(db.path(), std::string(what) + " is out of range");
    return int32_t(v);
}

TEventType eventType(TDatabase& db, const std::string& name) {
    if (name == "death") return TEventType::Death;
    if (name == "fault") return TEventType::Fault;
    if (name == "end") return TEventType::End;
    damaged(db.path(), "an event of unknown type " + name);
}

}  // namespace

TReplayFile::TReplayFile(const std::string& path) : path_(path) {
    db_ = openDatabase(path);
    TDatabase& db = *db_;
    // The first read of a file that is no database fails here.
    const int64_t app = pragma(db, "PRAGMA application_id");
    // Tested before the version and the tables, so another program's database is called no replay
    // rather than a damaged one.
    if (app != kApplicationId) throw TReplayError(path + ": not a Quarvex replay");
    const int64_t version = pragma(db, "PRAGMA user_version");
    if (version > kFormatVersion)
        throw TReplayError(path + ": recorded in replay format " + std::to_string(version) +
                           ", newer than this program reads (format " + std::to_string(kFormatVersion) +
                           "): open it with a newer Quarvex");
    if (version < 1) throw TReplayError(path + ": not a Quarvex replay (no format version)");
    version_ = int(version);
    checkTables(db, version_);

    header_.scenario = metaText(db, "scenario");
    // The upper bound keeps the cast exact: 4294967295 is accepted, while 4294967296 throws
    // instead of becoming seed 0.
    header_.seed = uint32_t(metaInteger(db, "seed", 0, UINT32_MAX));
    header_.arena.width = int32_t(metaInteger(db, "arena_width", INT32_MIN, INT32_MAX));
    header_.arena.height = int32_t(metaInteger(db, "arena_height", INT32_MIN, INT32_MAX));
    wordsPerBrain_ = int(metaInteger(db, "brain_words", 0, kWordsPerBrain));
    if (wordsPerBrain_ != kWordsPerBrain && wordsPerBrain_ != kInspectorWordCount)
        damaged(path, "brain_words is neither " + std::to_string(kInspectorWordCount) + " nor 108");
    // Only two sizes passed the test above, so the size alone tells whether whole brains were kept
    // or just the inspector's words.
    header_.brains = wordsPerBrain_ == kWordsPerBrain;

    {
        TStatement s(db, "SELECT kind, name, colour FROM kinds ORDER BY kind");
        while (s.step()) {
            // Each row's number must equal its position, because kinds are later used as indexes
            // into this list. Rows 0, 1, 3 fail at the third, where 3 meets a size of 2; a
            // duplicate fails the same way.
            if (s.integer(0) != int64_t(header_.kinds.size())) damaged(path, "the kinds are not numbered 0, 1, 2...");
            if (header_.kinds.size() >= size_t(kKinds + kMaxRobots)) damaged(path, "too many kinds");
            header_.kinds.push_back({s.text(1), checkedInt(db, s.integer(2), INT32_MIN, INT32_MAX, "a colour")});
        }
    }
    {
        TStatement s(db, "SELECT robot, kind, colour, source, energy FROM robots ORDER BY robot");
        while (s.step()) {
            if (s.integer(0) != int64_t(header_.robots.size())) damaged(path, "the robots are not numbered 0, 1, 2...");
            if (header_.robots.size() >= size_t(kMaxRobots)) damaged(path, "more than 200 robots");
            TReplayRobot r;
            // The kinds must be loaded by now. With no kinds at all the upper bound is -1, so any
            // robot is refused.
            r.kind = checkedInt(db, s.integer(1), 0, int64_t(header_.kinds.size()) - 1, "a robot's kind");
            r.colour = checkedInt(db, s.integer(2), INT32_MIN, INT32_MAX, "a colour");
            r.source = s.integer(3) != 0;
            r.energy = float(s.real(4));
            header_.robots.push_back(r);
        }
    }
    // Ticks come before blocks, sizes and events, which are all checked against the number of
    // ticks.
    loadTicks();
    if (version_ >= 2) loadBlocks();
    if (version_ >= 3) loadSizes();
    {
        TStatement s(db, "SELECT tick, cycle, type, robot, kind, text FROM events ORDER BY rowid");
        while (s.step()) {
            TReplayEvent e;
            // The range runs from -1 to one past the last tick. With 10 ticks, numbered 0 to 9, an
            // event at 10 is accepted and then left out below, while one at 11 is damage.
            e.tick = checkedInt(db, s.integer(0), -1, int64_t(cycles_.size()), "an event's tick");
            e.cycle = checkedInt(db, s.integer(1), INT32_MIN, INT32_MAX, "an event's cycle");
            e.type = eventType(db, s.text(2));
            // NULL means that the event names no robot and becomes -1; a stored -1 is out of range
            // and throws.
            e.robot = s.isNull(3)
                          ? -1
                          : checkedInt(db, s.integer(3), 0, int64_t(header_.robots.size()) - 1, "an event's robot");
            e.kind = s.isNull(4)
                         ? -1
                         : checkedInt(db, s.integer(4), 0, int64_t(header_.kinds.size()) - 1, "an event's kind");
            e.text = s.text(5);
            // Events of ticks a crash kept out of the file are left out too.
            if (e.tick < int32_t(cycles_.size())) events_.push_back(std::move(e));
        }
    }
    {
        TStatement s(db, "SELECT kind, last_death FROM ranking ORDER BY place");
        // Rows beyond kKinds are ignored, not treated as damage.
        while (s.step() && ranking_.size() < size_t(kKinds))
            ranking_.push_back({s.text(0), checkedInt(db, s.integer(1), INT32_MIN, INT32_MAX, "a death cycle")});
    }
}

TReplayFile::~TReplayFile() = default;

void TReplayFile::loadTicks() {
    TDatabase& db = *db_;
    const bool one = version_ == 1;
    TStatement s(db, one ? "SELECT tick, cycle, keyframe FROM ticks ORDER BY tick"
                         : "SELECT tick, cycle FROM ticks ORDER BY tick");
    while (s.step()) {
        // The rows must count 0, 1, 2 without a gap, so that a position in cycles_ is also the
        // tick's number in the file.
        if (s.integer(0) != int64_t(cycles_.size())) damaged(path_, "ticks are missing");
        if (cycles_.size() >= size_t(INT32_MAX)) damaged(path_, "too many ticks");
        if (one) {
            // Every kKeyframeInterval-th tick was written as a keyframe: a
            // seek decodes no more ticks than that, whatever the file says.
            const bool keyframe = s.integer(2) != 0;
            // Tick 0 falls under this rule too, as 0 leaves no remainder. The walk back in tick()
            // can therefore stop at 0 and still stand on a keyframe.
            if (!keyframe && cycles_.size() % size_t(kKeyframeInterval) == 0)
                damaged(path_, "tick " + std::to_string(cycles_.size()) + " is no keyframe");
            keyframes_.push_back(keyframe);
        }
        cycles_.push_back(checkedInt(db, s.integer(1), INT32_MIN, INT32_MAX, "a cycle"));
    }
}

void TReplayFile::loadBlocks() {
    // Block b holds the ticks from b * kBlockTicks on, as many as there are
    // up to the next block: a tick and its block are committed together.
    TStatement s(*db_, "SELECT block, first_tick, ticks FROM blocks ORDER BY block");
    const int64_t ticks = tickCount();
    int64_t blocks = 0;
    while (s.step()) {
        if (s.integer(0) != blocks) damaged(path_, "a block is missing");
        const int64_t first = blocks * kBlockTicks;
        // Also catches a block in a file without ticks, where first and ticks are both 0.
        if (first >= ticks) damaged(path_, "a block holds ticks that are missing");
        // Only the last block may be short. With 2 * kBlockTicks + 3 ticks, blocks 0 and 1 must
        // hold kBlockTicks each and block 2 must hold 3.
        if (s.integer(1) != first || s.integer(2) != std::min<int64_t>(kBlockTicks, ticks - first))
            damaged(path_, "block " + std::to_string(blocks) + " does not hold its ticks");
        ++blocks;
    }
    // The loop finds gaps between rows but not rows absent at the end. With 2 * kBlockTicks + 3
    // ticks and only two blocks, 2 * kBlockTicks is still too few.
    if (blocks * kBlockTicks < ticks) damaged(path_, "a block is missing");
}

// Keeps one unpacked block, so playing through its ticks in order unpacks it once. The reference
// holds only until a call that loads another block.
const TWords& TReplayFile::blockWords(int index) {
    const int block = index / kBlockTicks;
    if (block != cachedBlock_) {
        // Forgotten before the read, so that after a failure no block counts as loaded and the
        // next call reads again.
        cachedBlock_ = -1;
        TStatement s(*db_, "SELECT data FROM blocks WHERE block = ?");
        s.bind(1, int64_t(block));
        if (!s.step()) damaged(path_, "block " + std::to_string(block) + " is missing");
        const int first = block * kBlockTicks;
        const int count = std::min(kBlockTicks, tickCount() - first);
        try {
            blockWords_ = unpackBlock(s.blob(0), s.blobSize(0), wordsPerBrain_, count);
        } catch (const TReplayError& e) {
            throw TReplayError(path_ + ": " + e.what() + " (ticks " + std::to_string(first) + " to " +
                               std::to_string(first + count - 1) + ")");
        }
        cachedBlock_ = block;
    }
    return blockWords_[size_t(index % kBlockTicks)];
}

int TReplayFile::indexOfCycle(int32_t cycle) const {
    // Searches from the end, so cycles 10, 20, 20 give index 2 for 20. The decrement sits in the
    // condition because i is unsigned; an empty list ends the loop at once.
    for (size_t i = cycles_.size(); i-- > 0;)
        if (cycles_[i] == cycle) return int(i);
    return -1;
}

TWords TReplayFile::loadWords(int index, const TWords* previous) {
    TStatement s(*db_, "SELECT data FROM ticks WHERE tick = ?");
    s.bind(1, int64_t(index));
    if (!s.step()) damaged(path_, "tick " + std::to_string(index) + " is missing");
    try {
        // A keyframe stands alone and gets no previous words; for any other tick, previous must
        // hold the words of tick index - 1.
        return unpackWords(s.blob(0), s.blobSize(0), keyframes_[size_t(index)] ? nullptr : previous);
    } catch (const TReplayError& e) {
        throw TReplayError(path_ + ": " + e.what() + " (tick " + std::to_string(index) + ")");
    }
}

const TTickRecord& TReplayFile::tick(int index) {
    if (index < 0 || index >= tickCount()) throw TReplayError(path_ + ": no tick " + std::to_string(index));
    if (index == cachedIndex_) return cached_;
    try {
        if (version_ >= 2) {
            cachedIndex_ = -1;
            cached_ = tickFromWords(blockWords(index), wordsPerBrain_);
            if (version_ >= 3) loadDrawings(index, cached_.frame.drawings);
            // Set only once the drawings are in as well, so a tick that failed halfway is never
            // handed out as the cached one.
            cachedIndex_ = index;
            return cached_;
        }
        // Forward from the tick decoded last when no keyframe lies closer,
        // else from the keyframe at or before the index.
        int from = index;
        while (from > 0 && !keyframes_[size_t(from)]) --from;
        // With a keyframe at 100 and tick 130 decoded last, a request for 140 starts at 131. A
        // request for 120 starts at 100, because differences cannot be undone backwards from 130.
        if (cachedIndex_ >= from && cachedIndex_ < index) from = cachedIndex_ + 1;
        // Each tick is XORed onto the one before, unless it is a keyframe.
        for (int i = from; i <= index; ++i) {
            // The words of the tick before go in and are replaced by those of tick i. At a
            // keyframe whatever they held is ignored.
            cachedWords_ = loadWords(i, &cachedWords_);
            cachedIndex_ = i;
        }
        cached_ = tickFromWords(cachedWords_, wordsPerBrain_);
    } catch (const TReplayError& e) {
        // The loop may have moved the index on while cached_ still holds an older tick. If 130 was
        // cached and 135 fails on the way to 140, the index stands at 134, and without this
        // tick(134) would return tick 130.
        cachedIndex_ = -1;
        const std::string what = e.what();
        // Errors that already start with the path pass unchanged; only the others gain the path
        // and the tick, so the path is not printed twice.
        throw TReplayError(what.rfind(path_, 0) == 0 ? what
                                                     : path_ + ": " + what + " (tick " + std::to_string(index) + ")");
    }
    return cached_;
}

void TReplayFile::loadSizes() {
    TStatement s(*db_, "SELECT tick, width, height FROM arena_sizes ORDER BY tick");
    while (s.step()) {
        TArenaSize a;
        // As with events, a size at one past the last tick is accepted and then left out, and one
        // further on is damage.
        a.tick = checkedInt(*db_, s.integer(0), 0, int64_t(cycles_.size()), "an arena size's tick");
        a.size.width = checkedInt(*db_, s.integer(1), INT32_MIN, INT32_MAX, "an arena's width");
        a.size.height = checkedInt(*db_, s.integer(2), INT32_MIN, INT32_MAX, "an arena's height");
        if (a.tick < int32_t(cycles_.size())) sizes_.push_back(a);
    }
}

namespace {

// A recorded text as a recorder keeps it: printable ASCII within the bound.
std::string checkedText(const std::string& path, const std::string& text) {
    if (text.size() > size_t(kDebugTextBytes)) damaged(path, "a drawing's text is too long");
    for (const char c : text) {
        // Space (0x20) to tilde (0x7E) pass; a line break, the delete character 0x7F and the bytes
        // of UTF-8 beyond ASCII do not. The cast makes the result the same whether char is signed
        // or not.
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F)
            damaged(path, "a drawing's text holds a byte that is not printable");
    }
    return text;
}

}  // namespace

void TReplayFile::loadDrawings(int index, TMindDrawings& into) {
    into.clear();
    TStatement s(*db_, "SELECT slot, shapes, text, dropped FROM drawings WHERE tick = ? ORDER BY slot");
    s.bind(1, int64_t(index));
    while (s.step()) {
        TMindDrawing d;
        d.slot = checkedInt(*db_, s.integer(0), 0, kMaxRobots - 1, "a drawing's slot");
        d.shapes = unpackShapes(s.blob(1), s.blobSize(1), path_);
        d.text = checkedText(path_, s.text(2));
        // The bound is INT32_MAX although the field is unsigned, because checkedInt returns an
        // int32_t.
        d.dropped = uint32_t(checkedInt(*db_, s.integer(3), 0, INT32_MAX, "a drawing's dropped calls"));
        into.robots.push_back(std::move(d));
    }
}

// Lists the ticks at which a robot's text begins or changes, with the new text. The query skips
// empty texts, so the end of a text gets no entry. Rows with "a" at 3 and 4, "a" at 6 and "b" at 7
// give 3 "a", 6 "a" and 7 "b".
std::vector<std::pair<int, std::string>> TReplayFile::textChanges(int32_t robot) {
    std::vector<std::pair<int, std::string>> changes;
    // Earlier formats are not checked for a drawings table, and the query below needs one.
    if (version_ < 3) return changes;
    TStatement s(*db_, "SELECT tick, text FROM drawings WHERE robot = ? AND text != '' ORDER BY tick");
    s.bind(1, int64_t(robot));
    int last = -2;
    std::string lastText;
    while (s.step()) {
        const int tick = checkedInt(*db_, s.integer(0), 0, int64_t(cycles_.size()), "a drawing's tick");
        // The rows come sorted by tick, so nothing after this one can belong to a loaded tick.
        if (tick >= tickCount()) break;
        std::string text = checkedText(path_, s.text(1));
        // A tick without text between two of the same text is a change too.
        if (tick != last + 1 && !lastText.empty()) lastText.clear();
        if (text != lastText) changes.emplace_back(tick, text);
        last = tick;
        lastText = std::move(text);
    }
    return changes;
}

TFrame TReplayFile::frame(int index) {
    // A copy, so that filling in the ranking leaves the cached tick as it was decoded.
    TFrame f = tick(index).frame;
    if (f.ended) {
        // A file with fewer ranking rows leaves the remaining places as the decoded frame has
        // them.
        for (size_t k = 0; k < ranking_.size() && k < size_t(kKinds); ++k) {
            f.ranking.kind[k] = ranking_[k].kind;
            f.ranking.lastdeath[k] = ranking_[k].lastDeath;
        }
    }
    return f;
}

}  // namespace quarvex::replay
