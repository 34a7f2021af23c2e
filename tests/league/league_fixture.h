// A folder of plug-in copies and league files per test, quarvex-run to run
// on them, and the contents of the databases it writes.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "subprocess.h"
#include "temp_dir.h"

namespace quarvex::testing {

using nlohmann::json;

// Gives each test a temporary folder to fill with minds and league files, a way to run the program
// on them, and two readers for the databases that come out. contents turns the tables into text
// for comparing whole leagues, and count answers with a single number, or -1 when the query cannot
// be answered. Both open the file read-only, so a missing database is not created by looking for
// it.
class LeagueTest : public ::testing::Test {
protected:
    TTempDir dir;

    std::string grellox(const std::string& name) { return dir.copy(GRELLOX_PATH, name); }
    std::string league(const json& content, const std::string& name = "league.json") {
        return dir.write(name, content.dump(2));
    }
    TRunResult run(const std::vector<std::string>& args) { return runProgram(QUARVEX_RUN, args); }

    // Four copies of grellox in 3-kind battles: 4 line-ups, 3 rotations each.
    std::string smallLeague(int rounds = 2, const std::string& name = "league.json") {
        for (const char* m : {"a.so", "b.so", "c.so", "d.so"}) grellox(m);
        return league({{"minds", {"a.so", "b.so", "c.so", "d.so"}},
                       {"kinds_per_battle", 3},
                       {"robots_per_kind", 6},
                       {"energy", 300},
                       {"width", 400},
                       {"height", 300},
                       {"ticks", 2000},
                       {"rounds", rounds},
                       {"seed", 41}},
                      name);
    }

    // Every row of the battles and placements tables, in order, as text.
    static std::string contents(const std::string& db) {
        sqlite3* handle = nullptr;
        // EXPECT and not ASSERT, because ASSERT returns without a value and so fits only functions
        // returning void.
        EXPECT_EQ(sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK) << db;
        std::string text;
        const auto dump = [&](const char* sql) {
            // SQLite takes a plain C function, so the lambda captures nothing and reaches text
            // through the void pointer. Returning 0 lets the query go on to the next row.
            sqlite3_exec(
                handle, sql,
                [](void* out, int columns, char** values, char**) {
                    auto& t = *static_cast<std::string*>(out);
                    for (int i = 0; i < columns; ++i) t += std::string(values[i] ? values[i] : "NULL") + "|";
                    t += "\n";
                    return 0;
                },
                &text, nullptr);
        };
        // The sort matters: with several jobs, or after a merge, rows may have been stored in
        // another order.
        dump("SELECT * FROM battles ORDER BY battle");
        dump("SELECT * FROM placements ORDER BY battle, mind");
        sqlite3_close(handle);
        return text;
    }

    static int64_t count(const std::string& db, const std::string& sql) {
        sqlite3* handle = nullptr;
        if (sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(handle);
            return -1;
        }
        // The database may be in use by a running league; this waits up to two seconds for a lock
        // instead of failing at once.
        sqlite3_busy_timeout(handle, 2000);
        int64_t n = -1;
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(handle, sql.c_str(), -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
            n = sqlite3_column_int64(s, 0);
        sqlite3_finalize(s);
        sqlite3_close(handle);
        return n;
    }
};

}  // namespace quarvex::testing
