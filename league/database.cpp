#include "league/database.h"

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "league/placement.h"

namespace quarvex {

namespace {

using nlohmann::json;

// Raised with the schema's shape; a file of another format is refused.
constexpr const char* kFormat = "quarvex-league 1";

constexpr const char* kSchema = R"sql(
CREATE TABLE league (
  key   TEXT PRIMARY KEY,
  value TEXT NOT NULL
);
CREATE TABLE minds (
  mind   INTEGER PRIMARY KEY,
  kind   TEXT NOT NULL,
  plugin TEXT NOT NULL
);
CREATE TABLE battles (
  battle      INTEGER PRIMARY KEY,
  lineup      INTEGER NOT NULL,
  round       INTEGER NOT NULL,
  rotation    INTEGER NOT NULL,
  minds       TEXT NOT NULL,
  row_order   TEXT NOT NULL,
  seed        INTEGER NOT NULL,
  status      TEXT NOT NULL CHECK (status IN ('completed', 'failed')),
  failure     TEXT,
  cycles      INTEGER,
  ended       INTEGER,
  robots_left INTEGER,
  ranking     TEXT,
  faults      TEXT NOT NULL
);
CREATE TABLE placements (
  battle      INTEGER NOT NULL REFERENCES battles (battle),
  mind        INTEGER NOT NULL REFERENCES minds (mind),
  row         INTEGER NOT NULL,
  place       INTEGER NOT NULL,
  lastdeath   INTEGER NOT NULL,
  robots_left INTEGER NOT NULL,
  PRIMARY KEY (battle, mind)
);
)sql";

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
    bool step() {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw TLeagueError(std::string("league database: ") + sqlite3_errmsg(sqlite3_db_handle(stmt_)));
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

std::string joined(const std::vector<int>& values) {
    std::string text;
    for (const int v : values) text += (text.empty() ? "" : ",") + std::to_string(v);
    return text;
}

void bindText(sqlite3_stmt* s, int i, const std::string& text) {
    sqlite3_bind_text(s, i, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

std::string shardText(const TShard& shard) { return std::to_string(shard.k) + "/" + std::to_string(shard.n); }

}  // namespace

TLeagueDb::TLeagueDb(const std::string& path) : path_(path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        throw TLeagueError(path + ": cannot open the league database: " + why);
    }
    sqlite3_busy_timeout(db_, 10000);
    try {
        if (value("format") != kFormat) throw TLeagueError(path + ": not a league database of this program");
    } catch (const TLeagueError&) {
        sqlite3_close(db_);
        throw TLeagueError(path + ": not a league database of this program");
    }
}

TLeagueDb::TLeagueDb(const std::string& path, const TLeague& league, const TShard& shard, int64_t battles)
    : path_(path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        throw TLeagueError(path + ": cannot open the league database: " + why);
    }
    sqlite3_busy_timeout(db_, 10000);
    try {
        TStatement tables(db_, "SELECT count(*) FROM sqlite_master WHERE type = 'table'");
        tables.step();
        const std::string identity = leagueIdentity(league);
        if (sqlite3_column_int(tables.get(), 0) == 0) {
            exec("BEGIN");
            exec(kSchema);
            TStatement meta(db_, "INSERT INTO league (key, value) VALUES (?, ?)");
            const std::pair<const char*, std::string> rows[] = {{"format", kFormat},
                                                                {"identity", identity},
                                                                {"battles", std::to_string(battles)},
                                                                {"shard", shardText(shard)},
                                                                {"league_file", league.file}};
            for (const auto& [key, text] : rows) {
                sqlite3_reset(meta.get());
                bindText(meta.get(), 1, key);
                bindText(meta.get(), 2, text);
                meta.step();
            }
            TStatement mind(db_, "INSERT INTO minds (mind, kind, plugin) VALUES (?, ?, ?)");
            for (std::size_t i = 0; i < league.minds.size(); ++i) {
                sqlite3_reset(mind.get());
                sqlite3_bind_int64(mind.get(), 1, static_cast<int64_t>(i));
                bindText(mind.get(), 2, league.minds[i].kind);
                bindText(mind.get(), 3, league.minds[i].path);
                mind.step();
            }
            exec("COMMIT");
        } else {
            if (value("format") != kFormat) throw TLeagueError(path + ": not a league database of this program");
            if (value("identity") != identity)
                throw TLeagueError(path + ": holds another league (other minds, plug-in files or format); "
                                          "give this league its own --db");
            if (value("shard") != shardText(shard))
                throw TLeagueError(path + ": holds shard " + value("shard") + " of this league, not " +
                                   shardText(shard));
        }
    } catch (...) {
        sqlite3_close(db_);
        throw;
    }
}

TLeagueDb::~TLeagueDb() {
    if (inTransaction_) sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_finalize(addBattle_);
    sqlite3_finalize(addPlace_);
    sqlite3_close(db_);
}

void TLeagueDb::exec(const std::string& sql) const {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string why = error ? error : "unknown error";
        sqlite3_free(error);
        throw TLeagueError(path_ + ": " + why);
    }
}

std::string TLeagueDb::value(const std::string& key) const {
    TStatement s(db_, "SELECT value FROM league WHERE key = ?");
    bindText(s.get(), 1, key);
    if (!s.step()) throw TLeagueError(path_ + ": the league table has no \"" + key + "\"");
    return reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0));
}

std::vector<int64_t> TLeagueDb::doneBattles() const {
    std::vector<int64_t> done;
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

void TLeagueDb::add(const TScheduledBattle& battle, const TRunRecord& record, const std::vector<std::string>& kinds) {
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
    // The battle's kinds in row order, to find each mind in the ranking.
    std::vector<std::string> rowKinds;
    for (const int m : battle.order) rowKinds.push_back(kinds[static_cast<std::size_t>(m)]);
    // The caller has checked the record (result_check.h): a completed
    // battle names each of its kinds once.
    const bool ok = record.ok;
    const std::string& failure = record.failure;
    std::vector<int> places;
    if (ok) places = leaguePlaces(record.ranking, rowKinds);

    sqlite3_stmt* s = addBattle_;
    sqlite3_reset(s);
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
        for (const TRankEntry& e : record.ranking)
            ranking.push_back({{"kind", e.kind}, {"lastdeath", e.lastdeath}, {"robots_left", e.alive}});
        bindText(s, 13, ranking.dump());
    } else {
        bindText(s, 9, failure);
    }
    bindText(s, 14, faults.dump());
    if (sqlite3_step(s) != SQLITE_DONE) throw TLeagueError(path_ + ": " + sqlite3_errmsg(db_));

    if (!ok) return;
    for (std::size_t i = 0; i < record.ranking.size(); ++i) {
        const auto row = std::find(rowKinds.begin(), rowKinds.end(), record.ranking[i].kind) - rowKinds.begin();
        if (row >= static_cast<std::ptrdiff_t>(rowKinds.size())) continue;
        sqlite3_stmt* p = addPlace_;
        sqlite3_reset(p);
        sqlite3_bind_int64(p, 1, battle.index);
        sqlite3_bind_int(p, 2, battle.order[static_cast<std::size_t>(row)]);
        sqlite3_bind_int(p, 3, static_cast<int>(row));
        sqlite3_bind_int(p, 4, places[i]);
        sqlite3_bind_int(p, 5, record.ranking[i].lastdeath);
        sqlite3_bind_int(p, 6, record.ranking[i].alive);
        if (sqlite3_step(p) != SQLITE_DONE) throw TLeagueError(path_ + ": " + sqlite3_errmsg(db_));
    }
}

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
        lines.push_back("battle " + std::to_string(sqlite3_column_int64(s.get(), 0)) + ", seed " +
                        std::to_string(sqlite3_column_int64(s.get(), 1)) + ": " +
                        (why ? reinterpret_cast<const char*>(why) : "failed"));
    }
    return lines;
}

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
        if (mind < 0 || mind >= p.minds) throw TLeagueError(path_ + ": a placement names no mind of the league");
        if (battle != current) {
            if (current >= 0) p.offsets.push_back(static_cast<int>(p.mind.size()));
            p.battle.push_back(battle);
            current = battle;
        }
        p.mind.push_back(mind);
        p.place.push_back(sqlite3_column_int(s.get(), 2));
    }
    if (current >= 0) p.offsets.push_back(static_cast<int>(p.mind.size()));
    return p;
}

void TLeagueDb::mergeFrom(const std::string& other) {
    {
        const TLeagueDb shard(other);
        if (shard.value("identity") != value("identity") || shard.value("battles") != value("battles"))
            throw TLeagueError(other + ": holds another league than " + path_);
    }
    TStatement attach(db_, "ATTACH DATABASE ? AS shard");
    bindText(attach.get(), 1, other);
    attach.step();
    try {
        commit();
        exec("BEGIN");
        TStatement clash(db_,
                         "SELECT count(*) FROM shard.battles AS s JOIN main.battles AS m USING (battle) WHERE "
                         "s.seed IS NOT m.seed OR s.status IS NOT m.status OR s.failure IS NOT m.failure OR "
                         "s.cycles IS NOT m.cycles OR s.ended IS NOT m.ended OR s.robots_left IS NOT m.robots_left "
                         "OR s.ranking IS NOT m.ranking OR s.row_order IS NOT m.row_order");
        clash.step();
        if (const int64_t n = sqlite3_column_int64(clash.get(), 0); n > 0)
            throw TLeagueError(other + ": " + std::to_string(n) + " battles disagree with the same battles in " + path_);
        exec("INSERT INTO main.placements SELECT * FROM shard.placements WHERE battle NOT IN "
             "(SELECT battle FROM main.battles)");
        exec("INSERT INTO main.battles SELECT * FROM shard.battles WHERE battle NOT IN "
             "(SELECT battle FROM main.battles)");
        exec("COMMIT");
    } catch (...) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_exec(db_, "DETACH DATABASE shard", nullptr, nullptr, nullptr);
        throw;
    }
    exec("DETACH DATABASE shard");
}

void mergeLeagues(const std::vector<std::string>& shards, const std::string& path) {
    if (shards.empty()) throw TLeagueError("league-merge: name the shard databases to merge");
    std::error_code error;
    for (const std::string& shard : shards) {
        if (std::filesystem::equivalent(shard, path, error))
            throw TLeagueError(path + ": is also one of the shards; merge into a file of its own");
    }
    if (!std::filesystem::exists(path, error)) {
        // The merged file starts as a copy of the first shard, unsharded.
        {
            const TLeagueDb first(shards.front());
            TStatement copy(first.handle(), "VACUUM INTO ?");
            bindText(copy.get(), 1, path);
            copy.step();
        }
        TLeagueDb merged(path);
        merged.setValue("shard", "1/1");
    }
    TLeagueDb merged(path);
    if (merged.value("shard") != "1/1") throw TLeagueError(path + ": holds one shard of a league, not a merge");
    for (const std::string& shard : shards) merged.mergeFrom(shard);
}

}  // namespace quarvex
