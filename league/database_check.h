// A league database is data from elsewhere: a shard comes from another
// machine, perhaps another person, and a file given to --db may have been
// changed since this program wrote it. What SQLite would run on its own
// (triggers, views, virtual tables) must never reach a connection that
// writes, and what its rows claim must hold before it is rated or merged.
#pragma once

#include <sqlite3.h>

#include <string>

namespace quarvex {

// The schema of every league database, as this program creates it.
extern const char* const kLeagueSchema;

// Sets the connection up for a file it does not trust: defensive mode,
// no function or virtual table the schema names is trusted, and no trigger
// or view runs.
void hardenConnection(sqlite3* db);

// Throws TLeagueError, naming path and the fault, unless the file holds
// exactly the league's tables with their columns and nothing else (no
// trigger, view, virtual table or extra index), in each column only values
// of the column's type, no more battles than its
// league schedules, and, for every completed battle, placements that are
// the places its stored ranking gives (none for a failed battle).
void checkLeagueDatabase(sqlite3* db, const std::string& path);

}  // namespace quarvex
