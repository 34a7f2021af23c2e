/*
 * Decides whether an open SQLite file can be read as a league database, and throws TLeagueError at
 * the first thing that does not fit. The schema is compared with that of a fresh in-memory
 * database; then value sizes, the league's battle count and minds, the battles with their
 * placements, and the column types are checked in that order. The steps share one TChecker, which
 * holds the connection and the path for messages and turns SQLite errors into the same exception.
 * The order matters, since later steps query tables and rely on limits that earlier ones have
 * established. The checks only read the database; setting up the connection is a separate call.
 */
#include "league/database_check.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <tuple>
#include <vector>

#include "league/league_file.h"
#include "league/placement.h"

namespace quarvex {

// checkSchema compares the stored statements with this text character by character, so even a
// change of spacing or of a comment inside it makes existing files be refused. A column added here
// also needs an entry in columnTypes, or its values go unchecked.
const char* const kLeagueSchema = R"sql(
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

namespace {

// The league table holds a handful of keys; a ranking names each kind of a
// battle once (at most 200, with the sources).
constexpr int kMostLeagueKeys = 16;
// kinds() asks for one row more than this, so a longer table is noticed without reading it to its
// end.
constexpr int kMostMinds = 1000000;
// Tested before the JSON is parsed, so the size of the parsed tree stays bounded too.
constexpr int kMostRankingBytes = 64 * 1024;
// Far above any text this program stores (a path, a kind's name, a
// battle's faults): a shard cannot make the merge read or copy a value of
// hundreds of megabytes.
constexpr int kMostValueBytes = 1 << 20;

struct TStatementDeleter {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using TStatementPtr = std::unique_ptr<sqlite3_stmt, TStatementDeleter>;

// One pass of checks over one connection. It owns neither the connection nor the path and keeps
// only a pointer and a reference, so both must outlive it.
class TChecker {
public:
    TChecker(sqlite3* db, const std::string& path) : db_(db), path_(path) {}

    // Never returns, so callers may use a value right after the test that would have failed, as
    // scheduledBattles does with *n.
    [[noreturn]] void fail(const std::string& why) const { throw TLeagueError(path_ + ": " + why); }

    // Compiles one statement and hands over its ownership. A statement that does not compile is
    // reported as a file of another kind, because the SQL here is fixed and fits the league's
    // tables.
    TStatementPtr prepare(const char* sql) const {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &s, nullptr) != SQLITE_OK) {
            // SQLite leaves s null after a failed prepare, and finalizing null does nothing, so
            // the error message read next is still the one from the prepare.
            sqlite3_finalize(s);
            fail(std::string("not a league database of this program (") + sqlite3_errmsg(db_) + ")");
        }
        return TStatementPtr(s);
    }

    // True with a row to read, false at the end of the result. A damaged page or a lock is
    // neither: it throws, so a read error cannot pass for a shorter table.
    bool step(sqlite3_stmt* s) const {
        const int rc = sqlite3_step(s);
        if (rc == SQLITE_ROW) return true;
        if (rc != SQLITE_DONE) fail(std::string("cannot be read: ") + sqlite3_errmsg(db_));
        return false;
    }

    // NULL becomes an empty string. The text is fetched before its byte count because fetching may
    // convert the value, and the count must be that of the converted form.
    static std::string text(sqlite3_stmt* s, int column) {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
        return t ? std::string(t, static_cast<std::size_t>(sqlite3_column_bytes(s, column))) : std::string();
    }

    void checkSchema() const;
    int64_t scheduledBattles() const;
    std::vector<std::string> kinds() const;
    void checkBattles(int64_t scheduled, const std::vector<std::string>& kinds) const;
    void checkTypes() const;
    void checkValues() const;

private:
    sqlite3* db_;
    const std::string& path_;
};

using TSchemaEntry = std::tuple<std::string, std::string, std::string>;  // type, name, sql

// Used for the file under check and for the fresh database alike, so both lists are made the same
// way. The indexes SQLite creates by itself for primary keys have a NULL statement, which reads as
// empty text on both sides.
std::vector<TSchemaEntry> schemaOf(const TChecker& checker) {
    std::vector<TSchemaEntry> entries;
    // Tables first: a virtual table's own indexes are not the fault to name.
    const TStatementPtr s = checker.prepare(
        "SELECT type, name, sql FROM sqlite_master ORDER BY CASE type WHEN 'table' THEN 0 WHEN 'view' THEN 1 "
        "WHEN 'trigger' THEN 2 ELSE 3 END, name");
    while (checker.step(s.get()))
        entries.emplace_back(TChecker::text(s.get(), 0), TChecker::text(s.get(), 1), TChecker::text(s.get(), 2));
    return entries;
}

// The entries a league database has, read from one made afresh: the text
// SQLite keeps of each statement, so the comparison needs no parser.
const std::vector<TSchemaEntry>& expectedSchema() {
    // Built on the first call and kept for the life of the process, so checking many shards
    // creates the in-memory database once.
    static const std::vector<TSchemaEntry> entries = [] {
        sqlite3* db = nullptr;
        sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        sqlite3_exec(db, kLeagueSchema, nullptr, nullptr, nullptr);
        const std::string name = ":memory:";
        std::vector<TSchemaEntry> out = schemaOf(TChecker(db, name));
        // schemaOf has finalized its statement by now; sqlite3_close refuses to close a connection
        // that still has one open.
        sqlite3_close(db);
        return out;
    }();
    return entries;
}

// SQLite lists a virtual table under the type "table", so only the start of its statement tells it
// apart.
std::string described(const std::string& type, const std::string& sql) {
    if (type == "table" && sql.rfind("CREATE VIRTUAL TABLE", 0) == 0) return "a virtual table";
    if (type == "index") return "an index";
    return "a " + type;
}

// Works in two passes: what the file holds must be expected with the same statement, then what is
// expected must be there. The first alone would accept an empty database, the second alone would
// accept extra triggers or views.
void TChecker::checkSchema() const {
    const std::vector<TSchemaEntry> found = schemaOf(*this);
    const std::vector<TSchemaEntry>& expected = expectedSchema();
    for (const auto& [type, name, sql] : found) {
        const auto same = std::find_if(expected.begin(), expected.end(), [&](const TSchemaEntry& e) {
            return std::get<0>(e) == type && std::get<1>(e) == name;
        });
        if (same == expected.end())
            fail("holds " + described(type, sql) + " \"" + name + "\", which no league database has; refused");
        if (std::get<2>(*same) != sql)
            fail("its " + type + " \"" + name + "\" is not the league's (other columns or constraints); refused");
    }
    for (const auto& [type, name, sql] : expected) {
        const bool there = std::any_of(found.begin(), found.end(), [&](const TSchemaEntry& e) {
            return std::get<0>(e) == type && std::get<1>(e) == name;
        });
        if (!there) fail("has no " + type + " \"" + name + "\"; not a league database of this program");
    }
}

// The whole text must be one decimal number: "12" gives 12, while "", "12x", " 12", "+12" and a
// value beyond 64 bits give nullopt. "-3" is accepted, so callers must test the sign themselves.
std::optional<int64_t> wholeNumber(const std::string& text) {
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

int64_t TChecker::scheduledBattles() const {
    const TStatementPtr count = prepare("SELECT count(*) FROM league");
    // A count without GROUP BY yields exactly one row, so the result of step needs no test.
    step(count.get());
    if (sqlite3_column_int64(count.get(), 0) > kMostLeagueKeys) fail("its league table holds more than a league's");
    const TStatementPtr s = prepare("SELECT value FROM league WHERE key = 'battles'");
    // No such key and a value that is not a number both end as nullopt and get the same message.
    const std::optional<int64_t> n = step(s.get()) ? wholeNumber(text(s.get(), 0)) : std::nullopt;
    if (!n || *n < 0) fail("its league table has no number of battles");
    return *n;
}

std::vector<std::string> TChecker::kinds() const {
    std::vector<std::string> kinds;
    const TStatementPtr s = prepare("SELECT mind, kind FROM minds ORDER BY mind LIMIT ?");
    sqlite3_bind_int(s.get(), 1, kMostMinds + 1);
    while (step(s.get())) {
        // The number must equal the count read so far, which makes the vector's index the mind's
        // number. With minds 0, 1 and 3, the third row finds size 2 against mind 3 and fails.
        if (sqlite3_column_int64(s.get(), 0) != static_cast<int64_t>(kinds.size()))
            fail("its minds are not numbered 0, 1, 2, ...");
        kinds.push_back(text(s.get(), 1));
    }
    if (kinds.size() > static_cast<std::size_t>(kMostMinds)) fail("more minds than a league can have");
    return kinds;
}

// "3,0,2" as numbers of minds, each below `minds`.
std::optional<std::vector<int>> mindList(const std::string& text, std::size_t minds) {
    std::vector<int> out;
    std::size_t at = 0;
    // The bound is <= so that an empty last piece is still looked at: "3," reaches at = 2 with
    // size 2, finds no digits and is refused, as is an empty text. For "3,0,2" at runs 0, 2, 4 and
    // then 6, which ends the loop.
    while (at <= text.size()) {
        const std::size_t end = std::min(text.find(',', at), text.size());
        int value = 0;
        const auto [stop, error] = std::from_chars(text.data() + at, text.data() + end, value);
        // The length test stops the list at as many entries as there are minds, so a long text
        // cannot grow the vector beyond that.
        if (error != std::errc() || stop != text.data() + end || value < 0 ||
            static_cast<std::size_t>(value) >= minds || out.size() >= minds)
            return std::nullopt;
        out.push_back(value);
        at = end + 1;
    }
    return out;
}

// The placements a completed battle's ranking gives, by mind; nullopt when
// the ranking cannot be read.
std::optional<std::vector<TPlacementRow>> placementsOf(const std::string& rankingText, const std::vector<int>& order,
                                                       const std::vector<std::string>& kinds) {
    if (rankingText.size() > static_cast<std::size_t>(kMostRankingBytes)) return std::nullopt;
    // With exceptions turned off, malformed text gives a discarded value, which is not an array
    // and so leaves at the next test. A NULL ranking arrives as empty text and goes the same way.
    const nlohmann::json ranking = nlohmann::json::parse(rankingText, nullptr, false);
    if (!ranking.is_array()) return std::nullopt;
    std::vector<TRankEntry> entries;
    for (const nlohmann::json& e : ranking) {
        // Each contains comes before its lookup, because operator[] on a const JSON object
        // requires the key to exist.
        if (!e.is_object() || !e.contains("kind") || !e["kind"].is_string() || !e.contains("lastdeath") ||
            !e["lastdeath"].is_number_integer() || !e.contains("robots_left") || !e["robots_left"].is_number_integer())
            return std::nullopt;
        const int64_t lastdeath = e["lastdeath"].get<int64_t>(), alive = e["robots_left"].get<int64_t>();
        // Tested in 64 bits, ahead of the narrowing casts below, which would otherwise turn a
        // large number into a different one that might look plausible.
        if (lastdeath < INT32_MIN || lastdeath > INT32_MAX || alive < INT32_MIN || alive > INT32_MAX)
            return std::nullopt;
        // A kind whose library faulted is placed after every kind that did
        // not, so its places are read with its fault.
        int64_t fault = kNoFault;
        if (e.contains("fault_cycle")) {
            if (!e["fault_cycle"].is_number_integer()) return std::nullopt;
            fault = e["fault_cycle"].get<int64_t>();
            if (fault < 0 || fault > INT32_MAX) return std::nullopt;
        }
        entries.push_back({e["kind"].get<std::string>(), static_cast<int32_t>(lastdeath), static_cast<int>(alive),
                           static_cast<int32_t>(fault)});
    }
    // The same ranking, row order and kinds are turned into places here by battlePlacements, and
    // checkBattles compares the result with the stored rows.
    return battlePlacements(entries, order, kinds);
}

// A stored placement's columns, or nullopt when one is out of its type's range.
std::optional<TPlacementRow> storedPlacement(sqlite3_stmt* p) {
    int64_t v[5];
    for (int k = 0; k < 5; ++k) {
        // Column 0 is the battle, which the caller has already matched, so the five values start
        // at column 1.
        v[k] = sqlite3_column_int64(p, k + 1);
        if (sqlite3_column_type(p, k + 1) != SQLITE_INTEGER || v[k] < INT32_MIN || v[k] > INT32_MAX)
            return std::nullopt;
    }
    // The values follow the SELECT in checkBattles: mind, row, place, lastdeath, robots_left.
    // Reordering that query's columns would put them in the wrong fields without an error.
    return TPlacementRow{static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]),
                         static_cast<int32_t>(v[3]), static_cast<int>(v[4])};
}

// Walks battles and placements side by side like a merge of two sorted lists, so only one battle's
// placements are in memory at a time. Both queries must keep their ORDER BY, or rows would look
// like strays.
void TChecker::checkBattles(int64_t scheduled, const std::vector<std::string>& kinds) const {
    // Both ordered by battle: one walk over each, at most the league's
    // battles read and at most as many placements as their minds.
    const TStatementPtr battles =
        prepare("SELECT battle, status, minds, row_order, ranking FROM battles ORDER BY battle LIMIT ?");
    // One row over the schedule is enough to prove an excess: with 10 battles scheduled, at most
    // 11 rows are asked for and the 11th fails.
    sqlite3_bind_int64(battles.get(), 1, scheduled + 1);
    const TStatementPtr placements =
        prepare("SELECT battle, mind, row, place, lastdeath, robots_left FROM placements ORDER BY battle, mind");
    // Tells whether the placements cursor stands on a row. Its columns may be read only while this
    // is true.
    bool placement = step(placements.get());
    int64_t count = 0;
    while (step(battles.get())) {
        if (++count > scheduled) fail("holds more battles than its league schedules");
        const int64_t battle = sqlite3_column_int64(battles.get(), 0);
        const std::string where = "battle " + std::to_string(battle) + ": ";
        if (battle < 0 || battle >= scheduled) fail(where + "no battle of its league");
        // The cursor has passed the placements of earlier battles, so a lower number belongs to a
        // battle with no row. With battles 0 and 2 and a placement of 1, this fires when the walk
        // reaches battle 2.
        if (placement && sqlite3_column_int64(placements.get(), 0) < battle)
            fail("a placement of battle " + std::to_string(sqlite3_column_int64(placements.get(), 0)) +
                 ", which it does not hold");
        std::vector<TPlacementRow> stored;
        while (placement && sqlite3_column_int64(placements.get(), 0) == battle) {
            if (stored.size() >= kinds.size()) fail(where + "more placements than minds");
            const std::optional<TPlacementRow> row = storedPlacement(placements.get());
            if (!row) fail(where + "a placement that is not a whole number of its kind");
            stored.push_back(*row);
            placement = step(placements.get());
        }
        // Any status but "completed" is handled as a failed battle: it must have no placements,
        // and its lists and ranking are not read.
        if (text(battles.get(), 1) != "completed") {
            if (!stored.empty()) fail(where + "a failed battle with placements");
            continue;
        }
        const auto minds = mindList(text(battles.get(), 2), kinds.size());
        const auto order = mindList(text(battles.get(), 3), kinds.size());
        // The two lists must name the same minds in any order: "0,2,3" goes with "3,0,2". Lists of
        // different length do not match.
        if (!minds || !order || !std::is_permutation(minds->begin(), minds->end(), order->begin(), order->end()))
            fail(where + "its minds are not the league's");
        const auto expected = placementsOf(text(battles.get(), 4), *order, kinds);
        if (!expected) fail(where + "its ranking cannot be read");
        // Compares length and contents in order. It works because the stored rows come sorted by
        // mind and placementsOf returns its rows by mind as well.
        if (stored != *expected) fail(where + "its placements contradict its ranking");
    }
    // The loop only sees strays numbered below some battle it holds; those after the last battle,
    // or in a file with no battles, are still under the cursor here.
    if (placement)
        fail("a placement of battle " + std::to_string(sqlite3_column_int64(placements.get(), 0)) +
             ", which it does not hold");
}

// What each column may hold. SQLite keeps any value in any column, and a
// value of another type compares unequal to what the program binds: a
// placement of battle 0.5 passes for battle 0 read as a number, yet joins
// no battle, and a kind stored as bytes reads as text cut at its first NUL.
struct TColumnTypes {
    const char* column;
    const char* types;  // as typeof() names them, quoted for SQL
};

struct TTableTypes {
    const char* table;
    std::vector<TColumnTypes> columns;
};

// The keys minds.mind and battles.battle are left out because an INTEGER PRIMARY KEY in SQLite is
// the row's id and can hold nothing but an integer. checkTypes and checkValues both build their
// queries from this list.
const std::vector<TTableTypes>& columnTypes() {
    static const std::vector<TTableTypes> tables = {
        {"league", {{"key", "'text'"}, {"value", "'text'"}}},
        {"minds", {{"kind", "'text'"}, {"plugin", "'text'"}}},
        {"battles",
         {{"lineup", "'integer'"},
          {"round", "'integer'"},
          {"rotation", "'integer'"},
          {"minds", "'text'"},
          {"row_order", "'text'"},
          {"seed", "'integer'"},
          {"status", "'text'"},
          {"failure", "'text', 'null'"},
          {"cycles", "'integer', 'null'"},
          {"ended", "'integer', 'null'"},
          {"robots_left", "'integer', 'null'"},
          {"ranking", "'text', 'null'"},
          {"faults", "'text'"}}},
        {"placements",
         {{"battle", "'integer'"},
          {"mind", "'integer'"},
          {"row", "'integer'"},
          {"place", "'integer'"},
          {"lastdeath", "'integer'"},
          {"robots_left", "'integer'"}}},
    };
    return tables;
}

// One walk over each table, naming the first column found holding a value
// of another type. Run after the rows are bounded: by then no table holds
// more than the league's battles give it.
void TChecker::checkTypes() const {
    for (const TTableTypes& t : columnTypes()) {
        // For the league table this becomes CASE WHEN typeof(key) NOT IN ('text') THEN 'key' WHEN
        // typeof(value) NOT IN ('text') THEN 'value' END. Without an ELSE, a row that fits gives
        // NULL, and the WHERE drops it.
        std::string which = "CASE";
        for (const TColumnTypes& c : t.columns)
            which += std::string(" WHEN typeof(") + c.column + ") NOT IN (" + c.types + ") THEN '" + c.column + "'";
        const std::string sql = "SELECT " + which + " END AS odd FROM " + t.table + " WHERE odd IS NOT NULL LIMIT 1";
        const TStatementPtr s = prepare(sql.c_str());
        if (step(s.get()))
            fail(std::string("its table \"") + t.table + "\" holds a value of another type in column \"" +
                 text(s.get(), 0) + "\"");
    }
}

// Every value within kMostValueBytes, before anything reads one whole, and
// each battle's faults a JSON list, as the program writes them.
void TChecker::checkValues() const {
    for (const TTableTypes& t : columnTypes()) {
        std::string which = "CASE";
        // length() of text counts characters and stops at a NUL; cast to a blob it counts all the
        // bytes. A NULL value makes the comparison NULL, so it passes. Exactly 1048576 bytes are
        // still accepted.
        for (const TColumnTypes& c : t.columns)
            which += std::string(" WHEN length(CAST(") + c.column + " AS BLOB)) > " + std::to_string(kMostValueBytes) +
                     " THEN '" + c.column + "'";
        const std::string sql = "SELECT " + which + " END AS odd FROM " + t.table + " WHERE odd IS NOT NULL LIMIT 1";
        const TStatementPtr s = prepare(sql.c_str());
        if (step(s.get()))
            fail(std::string("its table \"") + t.table + "\" holds a value of more than 1 MiB in column \"" +
                 text(s.get(), 0) + "\"");
    }
    // Faults that are not text are left for checkTypes to name. json_valid stands before
    // json_type, which raises an error on malformed text instead of giving an answer.
    const TStatementPtr faults = prepare(
        "SELECT battle FROM battles WHERE typeof(faults) = 'text' AND "
        "(NOT json_valid(faults) OR json_type(faults) <> 'array') LIMIT 1");
    if (step(faults.get()))
        fail("battle " + std::to_string(sqlite3_column_int64(faults.get(), 0)) + ": its faults are not a JSON list");
}

}  // namespace

// These settings belong to the connection and are not stored in the file, so they have to be made
// again for each connection opened. checkLeagueDatabase does not make them itself.
void hardenConnection(sqlite3* db) {
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
}

// The schema comes first because the later queries name its tables and columns, and the value
// sizes come before the steps that copy kinds, lists and rankings into memory. checkBattles needs
// both the scheduled count and the kinds, whose number bounds the minds and the placements per
// battle.
void checkLeagueDatabase(sqlite3* db, const std::string& path) {
    const TChecker checker(db, path);
    checker.checkSchema();
    checker.checkValues();
    const int64_t scheduled = checker.scheduledBattles();
    checker.checkBattles(scheduled, checker.kinds());
    checker.checkTypes();
}

}  // namespace quarvex
