// The league's results in SQLite: one row per battle as it finishes, so a
// stopped league resumes where it was, and shards merge into one file.
// The schema is described in docs/league.md.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

#include "league/league_file.h"
#include "league/schedule.h"
#include "runner/run_record.h"

namespace quarvex {

// The completed battles' places, as the ratings read them: entry i of
// battle b is offsets[b] .. offsets[b+1]-1, sorted by place.
struct TPlacements {
    int minds = 0;
    std::vector<std::string> kinds;  // by mind number
    std::vector<int64_t> battle;     // the battle's number, per battle
    std::vector<int> offsets{0};
    std::vector<int> mind;
    std::vector<int> place;
    std::vector<int64_t> faulted;  // by mind number: the completed battles its library faulted in
    std::size_t battles() const { return battle.size(); }
};

class TLeagueDb {
public:
    // Opens or creates path. A new file gets the schema and the league; an
    // existing one must hold the same league and shard. Throws TLeagueError.
    TLeagueDb(const std::string& path, const TLeague& league, const TShard& shard, int64_t battles);
    // Opens an existing file (for merging and reading), checked whole
    // (database_check.h) before anything else is read of it.
    explicit TLeagueDb(const std::string& path, bool readOnly = false);
    ~TLeagueDb();
    TLeagueDb(const TLeagueDb&) = delete;
    TLeagueDb& operator=(const TLeagueDb&) = delete;

    // The numbers of the battles this file holds, ascending.
    std::vector<int64_t> doneBattles() const;
    // Writes one finished battle; it reaches the disk at the next commit.
    void add(const TScheduledBattle& battle, const TRunRecord& record, const std::vector<std::string>& kinds);
    void commit();

    // Copies every battle of other in; a battle both hold must agree.
    // Throws TLeagueError when other is another league or disagrees.
    void mergeFrom(const std::string& other);

    // Creates path, which must not exist, as the start of a merge of first:
    // the schema, first's league and minds, no battles.
    static void createMergeOf(const std::string& path, const TLeagueDb& first);

    std::string value(const std::string& key) const;
    std::vector<std::string> kinds() const;        // by mind number
    std::vector<std::string> pluginPaths() const;  // by mind number, as the league file named them
    void setValue(const std::string& key, const std::string& text);
    sqlite3* handle() const { return db_; }
    int64_t totalBattles() const { return std::stoll(value("battles")); }
    int64_t countBattles(const char* status = nullptr) const;
    TPlacements placements() const;
    // Failed battles, "battle B, seed S: why", the first `limit` of them,
    // each text cut short.
    std::vector<std::string> failures(int limit) const;

private:
    void exec(const std::string& sql) const;
    void begin();

    std::string path_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* addBattle_ = nullptr;
    sqlite3_stmt* addPlace_ = nullptr;
    bool inTransaction_ = false;
};

// Creates (or, when it holds the same league, extends) path from the shard
// files; the caller has made sure that path is none of them. Throws
// TLeagueError.
// Throws TLeagueError unless every shard is a regular file (a pipe would
// keep the merge waiting for a writer).
void checkShardFiles(const std::vector<std::string>& shards);
void mergeLeagues(const std::vector<std::string>& shards, const std::string& path);

}  // namespace quarvex
