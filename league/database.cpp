/*
 * Keeps a league's battles in an SQLite file, so that a run can be resumed, split into shards and
 * merged. Opening a file checks it and compares its format, and a resumed run also its identity
 * and shard, before a row is used. Battles are added inside a transaction that add() opens and the
 * caller commits; readers then turn the rows into counts, failure lines and placements for rating.
 * Merging copies rows between two checked files with this code's own statements. Errors surface as
 * TLeagueError, and a mind's number is its index in the league's list throughout.
 */
#include "league/database.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "league/database_check.h"
#include "league/placement.h"
#include "runner/clipped.h"

namespace quarvex {

namespace {

using nlohmann::json;

// Raised with the schema's shape; a file of another format is refused.
constexpr const char* kFormat = "quarvex-league 1";

// Of a failed battle's text, what a list of failures shows.
constexpr std::size_t kShownFailureBytes = 300;


// Owns one prepared statement and finalizes it on every way out, exceptions included. Copying is
// barred because two owners would finalize the same statement. It must be gone before its
// connection is closed, since sqlite3_close refuses while statements are open.
class TStatement {
public:
    TStatement(sqlite3* db, const std::string& sql) {
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt_, nullptr) != SQLITE_OK)
            throw TLeagueError(std::string("league database: ") + sqlite3_errmsg(db));
    }
    ~TStatement() { sqlite3_finalize(stmt_); }
    TStatement(const TStatement&) = delete;
    TStatement& operator=(const TStatement&) = delete;
    sqlite3_stmt* get() const { return stmt_; }
    // True means a row is ready to read, false that the statement has finished. Anything else
    // throws, so loops over rows cannot mistake an error for the end of the data.
    bool step() {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw TLeagueError(std::string("league database: ") + sqlite3_errmsg(sqlite3_db_handle(stmt_)));
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

// The list as it is stored in a text column: {3, 0, 2} becomes "3,0,2", and an empty list an empty
// text.
std::string joined(const std::vector<int>& values) {
    std::string text;
    for (const int v : values) text += (text.empty() ? "" : ",") + std::to_string(v);
    return text;
}

// SQLITE_TRANSIENT has SQLite take its own copy at once. Callers pass temporaries such as
// joined(...), which are gone by the time the statement is stepped.
void bindText(sqlite3_stmt* s, int i, const std::string& text) {
    sqlite3_bind_text(s, i, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// The form stored under the key "shard" and compared on reopening; "1/1" marks a file for the
// whole league.
std::string shardText(const TShard& shard) { return std::to_string(shard.k) + "/" + std::to_string(shard.n); }

sqlite3* openDatabase(const std::string& path, int flags) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        // SQLite usually hands out a connection even when opening fails. It holds the message, so
        // the text is copied first, and it still has to be closed.
        const std::string why = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        throw TLeagueError(path + ": cannot open the league database: " + why);
    }
    hardenConnection(db);
    // Waits up to ten seconds for a lock held by another process instead of failing at once.
    sqlite3_busy_timeout(db, 10000);
    return db;
}

// Empty means that the file has no table or other schema object. A query that fails answers false,
// so a file that is no database is never taken for a fresh one.
bool emptyFile(sqlite3* db) {
    sqlite3_stmt* s = nullptr;
    bool empty = false;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master", -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
        empty = sqlite3_column_int64(s, 0) == 0;
    sqlite3_finalize(s);
    return empty;
}

}  // namespace

// Opens an existing league; without the create flag a missing file is an error. A constructor that
// throws does not run the destructor, so the connection is closed by hand here and in the
// constructor below.
TLeagueDb::TLeagueDb(const std::string& path, bool readOnly) : path_(path) {
    db_ = openDatabase(path, readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE);
    try {
        checkLeagueDatabase(db_, path);
        if (value("format") != kFormat) throw TLeagueError(path + ": not a league database of this program");
    } catch (...) {
        sqlite3_close(db_);
        throw;
    }
}

TLeagueDb::TLeagueDb(const std::string& path, const TLeague& league, const TShard& shard, int64_t battles)
    : path_(path) {
    db_ = openDatabase(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    try {
        const bool fresh = emptyFile(db_);
        // A file given back is checked whole before any battle runs into it.
        if (!fresh) checkLeagueDatabase(db_, path);
        const std::string identity = leagueIdentity(league);
        if (fresh) {
            // Schema, keys and minds go in as one transaction. If the program dies halfway, SQLite
            // discards the lot and the next open finds an empty file again, not a league lacking
            // its keys.
            exec("BEGIN");
            exec(kLeagueSchema);
            TStatement meta(db_, "INSERT INTO league (key, value) VALUES (?, ?)");
            // "battles" is the size of the whole league, also in a shard's file; mergeFrom
            // compares it, and a report measures missing battles against it.
            const std::pair<const char*, std::string> rows[] = {{"format", kFormat},
                                                                {"identity", identity},
                                                                {"battles", std::to_string(battles)},
                                                                {"shard", shardText(shard)},
                                                                {"league_file", league.file}};
            for (const auto& [key, text] : rows) {
                // A statement that has been stepped must be reset before it takes new bindings.
                sqlite3_reset(meta.get());
                bindText(meta.get(), 1, key);
                bindText(meta.get(), 2, text);
                meta.step();
            }
            TStatement mind(db_, "INSERT INTO minds (mind, kind, plugin) VALUES (?, ?, ?)");
            for (std::size_t i = 0; i < league.minds.size(); ++i) {
                sqlite3_reset(mind.get());
                // The mind's number is its position in the league's list. Placements refer to it,
                // and readers sort by it to get that order back.
                sqlite3_bind_int64(mind.get(), 1, static_cast<int64_t>(i));
                bindText(mind.get(), 2, league.minds[i].kind);
                bindText(mind.get(), 3, league.minds[i].path);
                mind.step();
            }
            exec("COMMIT");
        } else {
            // The format is compared first, since the other keys mean something only in a file of
            // this format.
            if (value("format") != kFormat) throw TLeagueError(path + ": not a league database of this program");
            if (value("identity") != identity)
                throw TLeagueError(path +
                                   ": holds another league (other minds, plug-in files or format); "
                                   "give this league its own --db");
            // Shards are kept apart because the caller counts its remaining battles by shard. The
            // stored text comes from the file, so it is cut to a bounded length for the message.
            if (value("shard") != shardText(shard))
                throw TLeagueError(path + ": holds shard " + clipped(value("shard"), 40) + " of this league, not " +
                                   shardText(shard));
        }
    } catch (...) {
        sqlite3_close(db_);
        throw;
    }
}

// Commits what add() has left open, so finished battles survive an exception in the caller. The
// result is ignored because a destructor must not throw. The two statements may still be null,
// which finalize accepts, and they must go before the connection does.
TLeagueDb::~TLeagueDb() {
    if (inTransaction_) sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_finalize(addBattle_);
    sqlite3_finalize(addPlace_);
    sqlite3_close(db_);
}

void TLeagueDb::exec(const std::string& sql) const {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        // The message belongs to SQLite, so it is copied before it is freed.
        const std::string why = error ? error : "unknown error";
        sqlite3_free(error);
        throw TLeagueError(path_ + ": " + why);
    }
}

std::string TLeagueDb::value(const std::string& key) const {
    TStatement s(db_, "SELECT value FROM league WHERE key = ?");
    bindText(s.get(), 1, key);
    // A missing key is an error and not an empty text, so a caller's comparison cannot run against
    // a value that is not there.
    if (!s.step()) throw TLeagueError(path_ + ": the league table has no \"" + key + "\"");
    return reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0));
}

std::vector<int64_t> TLeagueDb::doneBattles() const {
    std::vector<int64_t> done;
    // The order is part of the contract: the league run walks this list alongside the schedule and
    // would replay stored battles if it were not ascending. Failed battles are included and so
    // count as done.
    TStatement s(db_, "SELECT battle FROM battles ORDER BY battle");
    while (s.step()) done.push_back(sqlite3_column_int64(s.get(), 0));
    return done;
}

void TLeagueDb::setValue(const std::string& key, const std::string& text) {
    TStatement s(db_, "UPDATE league SET value = ? WHERE key = ?");
    bindText(s.get(), 1, text);
    bindText(s.get(), 2, key);
    s.step();
}

// Begin and commit may be called at any time; the flag makes a repeated call do nothing, where
// SQLite would refuse a BEGIN inside a transaction.
void TLeagueDb::begin() {
    if (inTransaction_) return;
    exec("BEGIN");
    inTransaction_ = true;
}

void TLeagueDb::commit() {
    if (!inTransaction_) return;
    exec("COMMIT");
    inTransaction_ = false;
}

// Stores one battle and, when it completed, a placement for each of its rows. Nothing is durable
// until commit() or the destructor runs, which lets the caller group many battles into one write.
void TLeagueDb::add(const TScheduledBattle& battle, const TRunRecord& record, const std::vector<std::string>& kinds) {
    // Prepared at the first battle and reused for the rest; the destructor finalizes both.
    if (!addBattle_) {
        const char* battleSql =
            "INSERT INTO battles (battle, lineup, round, rotation, minds, row_order, seed, status, failure, cycles, "
            "ended, robots_left, ranking, faults) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
        const char* placeSql =
            "INSERT INTO placements (battle, mind, row, place, lastdeath, robots_left) VALUES (?, ?, ?, ?, ?, ?)";
        if (sqlite3_prepare_v2(db_, battleSql, -1, &addBattle_, nullptr) != SQLITE_OK ||
            sqlite3_prepare_v2(db_, placeSql, -1, &addPlace_, nullptr) != SQLITE_OK)
            throw TLeagueError(path_ + ": " + sqlite3_errmsg(db_));
    }
    begin();
    // The caller has checked the record (result_check.h): a completed
    // battle names each of its kinds once.
    const bool ok = record.ok;
    const std::string& failure = record.failure;

    sqlite3_stmt* s = addBattle_;
    sqlite3_reset(s);
    // A reset keeps the old bindings. Without this, a failed battle stored after a completed one
    // would carry over its cycles and ranking; cleared parameters are stored as NULL.
    sqlite3_clear_bindings(s);
    sqlite3_bind_int64(s, 1, battle.index);
    sqlite3_bind_int64(s, 2, battle.lineup);
    sqlite3_bind_int(s, 3, battle.round);
    sqlite3_bind_int(s, 4, battle.rotation);
    bindText(s, 5, joined(battle.minds));
    bindText(s, 6, joined(battle.order));
    sqlite3_bind_int64(s, 7, battle.seed);
    bindText(s, 8, ok ? "completed" : "failed");
    json faults = json::array();
    // Minds that stopped working during the battle (their robots stood still
    // from then on), then what the plug-ins had the program say.
    for (const TMindFault& f : record.faults) faults.push_back(faultJson(f));
    for (const std::string& m : record.messages) faults.push_back({{"message", m}});
    if (ok) {
        sqlite3_bind_int(s, 10, record.cycles);
        sqlite3_bind_int(s, 11, record.ended ? 1 : 0);
        sqlite3_bind_int(s, 12, record.robotsLeft);
        json ranking = json::array();
        for (const TRankEntry& e : record.ranking) {
            json entry = {{"kind", e.kind}, {"lastdeath", e.lastdeath}, {"robots_left", e.alive}};
            // The key is present only for a kind that has a fault cycle, so readers must test for
            // it.
            if (e.fault != kNoFault) entry["fault_cycle"] = e.fault;
            ranking.push_back(std::move(entry));
        }
        bindText(s, 13, ranking.dump());
    } else {
        bindText(s, 9, failure);
    }
    bindText(s, 14, faults.dump());
    if (sqlite3_step(s) != SQLITE_DONE) throw TLeagueError(path_ + ": " + sqlite3_errmsg(db_));

    // A failed battle has its row but no placements, so it has no part in the ratings.
    if (!ok) return;
    for (const TPlacementRow& row : battlePlacements(record.ranking, battle.order, kinds)) {
        sqlite3_stmt* p = addPlace_;
        // No clearing is needed here, as all six parameters are bound anew for each row.
        sqlite3_reset(p);
        sqlite3_bind_int64(p, 1, battle.index);
        sqlite3_bind_int(p, 2, row.mind);
        sqlite3_bind_int(p, 3, row.row);
        sqlite3_bind_int(p, 4, row.place);
        sqlite3_bind_int(p, 5, row.lastdeath);
        sqlite3_bind_int(p, 6, row.robotsLeft);
        if (sqlite3_step(p) != SQLITE_DONE) throw TLeagueError(path_ + ": " + sqlite3_errmsg(db_));
    }
}

// A null status counts every stored battle, failed ones included. The query yields exactly one row
// even for an empty table, so the step's result needs no test.
int64_t TLeagueDb::countBattles(const char* status) const {
    TStatement s(db_, status ? "SELECT count(*) FROM battles WHERE status = ?" : "SELECT count(*) FROM battles");
    if (status) bindText(s.get(), 1, status);
    s.step();
    return sqlite3_column_int64(s.get(), 0);
}

std::vector<std::string> TLeagueDb::failures(int limit) const {
    TStatement s(db_, "SELECT battle, seed, failure FROM battles WHERE status = 'failed' ORDER BY battle LIMIT ?");
    sqlite3_bind_int(s.get(), 1, limit);
    std::vector<std::string> lines;
    while (s.step()) {
        const unsigned char* why = sqlite3_column_text(s.get(), 2);
        // A shard's text may be of any length; a line stays a line.
        lines.push_back("battle " + std::to_string(sqlite3_column_int64(s.get(), 0)) + ", seed " +
                        std::to_string(sqlite3_column_int64(s.get(), 1)) + ": " +
                        (why ? clipped(reinterpret_cast<const char*>(why), kShownFailureBytes) : "failed"));
    }
    return lines;
}

// Flattens the completed battles into parallel lists: mind and place hold one entry per placement,
// battle one per battle, and offsets mark where each battle's entries end.
TPlacements TLeagueDb::placements() const {
    TPlacements p;
    {
        TStatement s(db_, "SELECT kind FROM minds ORDER BY mind");
        while (s.step()) p.kinds.push_back(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0)));
        p.minds = static_cast<int>(p.kinds.size());
    }
    TStatement s(db_,
                 "SELECT placements.battle, mind, place FROM placements JOIN battles USING (battle) "
                 "WHERE status = 'completed' ORDER BY placements.battle, place, mind");
    int64_t current = -1;
    while (s.step()) {
        const int64_t battle = sqlite3_column_int64(s.get(), 0);
        const int mind = sqlite3_column_int(s.get(), 1);
        // The number comes from the file and must fall inside the list of kinds just read.
        if (mind < 0 || mind >= p.minds) throw TLeagueError(path_ + ": a placement names no mind of the league");
        // A change of battle closes the one before. With three rows for battle 4 and two for
        // battle 7, this pushes 3 when battle 7 begins, and the line after the loop pushes 5.
        // Sorting by battle is what keeps the rows of one battle together.
        if (battle != current) {
            if (current >= 0) p.offsets.push_back(static_cast<int>(p.mind.size()));
            p.battle.push_back(battle);
            current = battle;
        }
        p.mind.push_back(mind);
        p.place.push_back(sqlite3_column_int(s.get(), 2));
    }
    if (current >= 0) p.offsets.push_back(static_cast<int>(p.mind.size()));

    // The faults of the completed battles, by the kind each names.
    p.faulted.assign(static_cast<std::size_t>(p.minds), 0);
    // "[]" is what add() stores for a battle without faults or messages, so those rows are spared
    // the parsing.
    TStatement f(db_, "SELECT faults FROM battles WHERE status = 'completed' AND faults <> '[]'");
    while (f.step()) {
        const unsigned char* text = sqlite3_column_text(f.get(), 0);
        // With exceptions turned off, broken JSON gives a discarded value. That is not an array,
        // so the row is skipped and the report goes on.
        const json faults = json::parse(text ? reinterpret_cast<const char*>(text) : "", nullptr, false);
        if (!faults.is_array()) continue;
        // Started afresh for each battle, so `faulted` counts battles and not faults: a mind
        // listed three times in one battle adds 1.
        std::vector<bool> counted(p.faulted.size(), false);
        for (const json& fault : faults) {
            // Plug-in messages share this array but carry only a "message" key, so they are passed
            // over here.
            if (!fault.is_object() || !fault.contains("plugin") || !fault["plugin"].is_string()) continue;
            const auto it = std::find(p.kinds.begin(), p.kinds.end(), fault["plugin"].get<std::string>());
            if (it == p.kinds.end()) continue;
            const auto m = static_cast<std::size_t>(it - p.kinds.begin());
            if (!counted[m]) ++p.faulted[m];
            counted[m] = true;
        }
    }
    return p;
}

// Sorted like kinds(), so that entry i of both lists belongs to the same mind; the merge command
// pairs them by index.
std::vector<std::string> TLeagueDb::pluginPaths() const {
    std::vector<std::string> paths;
    TStatement s(db_, "SELECT plugin FROM minds ORDER BY mind");
    while (s.step()) paths.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0)));
    return paths;
}

std::vector<std::string> TLeagueDb::kinds() const {
    std::vector<std::string> kinds;
    TStatement s(db_, "SELECT kind FROM minds ORDER BY mind");
    while (s.step()) kinds.push_back(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0)));
    return kinds;
}

namespace {

// Column a of statement s and column b of statement t hold the same value.
bool sameValue(sqlite3_stmt* s, int a, sqlite3_stmt* t, int b) {
    // The stored types must agree before the values are compared, so the number 1 and the text "1"
    // differ. Two NULLs count as equal here, unlike with SQL's =, which matters for columns that a
    // failed battle leaves unset.
    const int type = sqlite3_column_type(s, a);
    if (type != sqlite3_column_type(t, b)) return false;
    switch (type) {
    case SQLITE_NULL: return true;
    case SQLITE_INTEGER: return sqlite3_column_int64(s, a) == sqlite3_column_int64(t, b);
    case SQLITE_FLOAT: return sqlite3_column_double(s, a) == sqlite3_column_double(t, b);
    default: {
        const int n = sqlite3_column_bytes(s, a);
        const void* x = sqlite3_column_blob(s, a);
        const void* y = sqlite3_column_blob(t, b);
        // The length test comes first and guards memcmp, since SQLite may return a null pointer
        // for a value of no bytes.
        return n == sqlite3_column_bytes(t, b) && (n == 0 || std::memcmp(x, y, static_cast<std::size_t>(n)) == 0);
    }
    }
}

// Binds every column of the row at `from` to the parameters of `to`.
void bindRow(sqlite3_stmt* to, sqlite3_stmt* from, int columns) {
    // Columns count from 0 and parameters from 1, hence i + 1. Values keep their type, NULL
    // included, and earlier bindings are replaced as long as `columns` covers all the parameters.
    sqlite3_reset(to);
    for (int i = 0; i < columns; ++i) sqlite3_bind_value(to, i + 1, sqlite3_column_value(from, i));
}

}  // namespace

// Copies the battles this file lacks from another shard, in one transaction: either the whole
// shard goes in or none of it. Merging the same shard twice is harmless, since battles already
// held are compared and not inserted again.
void TLeagueDb::mergeFrom(const std::string& other) {
    // Read-only and checked whole before a row of it is read: its rows are
    // copied by this program's statements, its schema never reaches this file.
    const TLeagueDb shard(other, true);
    // The shard numbers are not compared, because differing shards are just what a merge brings
    // together.
    if (shard.value("identity") != value("identity") || shard.value("battles") != value("battles"))
        throw TLeagueError(other + ": holds another league than " + path_);
    if (shard.kinds() != kinds()) throw TLeagueError(other + ": names the league's minds otherwise than " + path_);
    // Ends a transaction that add() may have left open, since SQLite does not nest them. The one
    // below is opened without begin(), so the flag stays false and this method alone commits or
    // rolls back.
    commit();
    exec("BEGIN");
    try {
        TStatement from(shard.db_,
                        "SELECT battle, lineup, round, rotation, minds, row_order, seed, status, failure, cycles, "
                        "ended, robots_left, ranking, faults FROM battles ORDER BY battle");
        TStatement mine(db_,
                        "SELECT row_order, seed, status, failure, cycles, ended, robots_left, ranking FROM battles "
                        "WHERE battle = ?");
        // Inserted by position: the columns selected from the shard must stand in the order in
        // which the table declares them. The same holds for the placements below.
        TStatement addBattle(db_, "INSERT INTO battles VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        TStatement places(shard.db_,
                          "SELECT battle, mind, row, place, lastdeath, robots_left FROM placements WHERE battle = ?");
        TStatement addPlace(db_, "INSERT INTO placements VALUES (?, ?, ?, ?, ?, ?)");
        int64_t clashes = 0;
        while (from.step()) {
            const int64_t battle = sqlite3_column_int64(from.get(), 0);
            sqlite3_reset(mine.get());
            sqlite3_bind_int64(mine.get(), 1, battle);
            if (mine.step()) {
                // Held by both: it must agree in all but its faults (times
                // and messages of a rerun may differ).
                bool same = true;
                // Columns 5 to 12 of the shard's row, row_order to ranking, are matched with
                // columns 0 to 7 of this file's row. The faults are column 13 and stay outside the
                // loop.
                for (int k = 0; k < 8; ++k) same = same && sameValue(from.get(), 5 + k, mine.get(), k);
                // Adds 1 for a battle that differs. The loop goes on, so that the message can give
                // the full number of clashes.
                clashes += !same;
                continue;
            }
            bindRow(addBattle.get(), from.get(), 14);
            addBattle.step();
            // Reached only for a battle just inserted, so placements already held are not added a
            // second time.
            sqlite3_reset(places.get());
            sqlite3_bind_int64(places.get(), 1, battle);
            while (places.step()) {
                bindRow(addPlace.get(), places.get(), 6);
                addPlace.step();
            }
        }
        // Thrown inside the try, so the rows inserted from this shard are rolled back with it.
        if (clashes > 0)
            throw TLeagueError(other + ": " + std::to_string(clashes) + " battles disagree with the same battles in " +
                               path_);
        exec("COMMIT");
    } catch (...) {
        // Called directly, with its result ignored, so that a failing rollback cannot replace the
        // error being passed on.
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

// Makes a merged file with the keys and minds of `first` but none of its battles; mergeFrom brings
// those in afterwards, for this shard as for the others.
void TLeagueDb::createMergeOf(const std::string& path, const TLeagueDb& first) {
    // The schema is this program's; only the league's keys and its minds
    // come from the shard, which has been checked.
    sqlite3* db = openDatabase(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    const auto run = [&](const char* sql) {
        char* error = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string why = error ? error : "unknown error";
            sqlite3_free(error);
            throw TLeagueError(path + ": " + why);
        }
    };
    try {
        if (!emptyFile(db)) throw TLeagueError(path + ": is not empty");
        run("BEGIN");
        run(kLeagueSchema);
        {
            TStatement from(first.db_, "SELECT key, value FROM league ORDER BY key");
            TStatement to(db, "INSERT INTO league (key, value) VALUES (?, ?)");
            while (from.step()) {
                bindRow(to.get(), from.get(), 2);
                // The row was bound as it stands, and its second parameter is now replaced: the
                // new file stands for the whole league, and mergeLeagues insists on "1/1".
                if (std::strcmp(reinterpret_cast<const char*>(sqlite3_column_text(from.get(), 0)), "shard") == 0)
                    bindText(to.get(), 2, "1/1");
                to.step();
            }
        }
        {
            TStatement from(first.db_, "SELECT mind, kind, plugin FROM minds ORDER BY mind");
            TStatement to(db, "INSERT INTO minds (mind, kind, plugin) VALUES (?, ?, ?)");
            while (from.step()) {
                bindRow(to.get(), from.get(), 3);
                to.step();
            }
        }
        run("COMMIT");
    } catch (...) {
        // Closed before it is removed. A half-made file left behind would be taken by the next
        // merge for an existing one to extend. The removal's own error is ignored so that the
        // first one reaches the caller.
        sqlite3_close(db);
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        throw;
    }
    sqlite3_close(db);
}

void checkShardFiles(const std::vector<std::string>& shards) {
    for (const std::string& shard : shards) {
        // Opening a pipe or a device would wait for a writer, or read for
        // ever. (One that is not there is left for the open to report.)
        std::error_code error;
        // Follows symbolic links, so a link to a regular file passes.
        const std::filesystem::file_status status = std::filesystem::status(shard, error);
        if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
            throw TLeagueError(shard + ": not a regular file");
    }
}

// Creates the merged file from the first shard if it is not there, then merges the shards in the
// order given. Each is committed by itself, so when a later one is refused, those before it stay
// in the file and the command can be repeated.
void mergeLeagues(const std::vector<std::string>& shards, const std::string& path) {
    if (shards.empty()) throw TLeagueError("league-merge: name the shard databases to merge");
    checkShardFiles(shards);
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        const TLeagueDb first(shards.front(), true);
        TLeagueDb::createMergeOf(path, first);
    }
    TLeagueDb merged(path);
    // Guards an existing file: extending a single shard's database would leave it marked as that
    // shard while holding battles of others.
    if (merged.value("shard") != "1/1") throw TLeagueError(path + ": holds one shard of a league, not a merge");
    // The first shard is included, because creating the file copied only its keys and minds.
    for (const std::string& shard : shards) merged.mergeFrom(shard);
}

}  // namespace quarvex
