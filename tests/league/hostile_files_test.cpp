// League databases and output paths as a hostile participant would hand
// them over: shards that carry SQL of their own or rows that lie, and
// outputs that name the league's own inputs.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "league_fixture.h"

namespace quarvex::testing {
namespace {

namespace fs = std::filesystem;

// Runs the league and league-merge commands on altered shard databases and on output paths that
// collide with inputs, then checks the exit code, the message and that the input's bytes are
// unchanged. The HostileLeague fixture plays one small league as two shards. Tests that need a bad
// shard copy the first one to bad.db, change the copy with SQL through execute and hand it back,
// so the original shards stay intact. The honest merge is compared with the same league played
// whole, through schema and contents.
void execute(const std::string& db, const std::string& sql) {
    sqlite3* handle = nullptr;
    // Without SQLITE_OPEN_CREATE a wrong path fails here instead of leaving a new, empty database
    // behind.
    ASSERT_EQ(sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, &error);
    // The message is copied before sqlite3_free releases it; error stays null when every statement
    // succeeds.
    const std::string why = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(handle);
    // Checked only after the handle is closed, so failing SQL leaves no connection open on the
    // file. A failed ASSERT returns from this function alone; the calling test runs on, already
    // marked as failed.
    ASSERT_EQ(rc, SQLITE_OK) << sql << ": " << why;
}

// Every entry of the schema, in order, as text.
std::string schema(const std::string& db) {
    sqlite3* handle = nullptr;
    // EXPECT and not ASSERT, because ASSERT returns without a value and so does not compile in a
    // function that returns a string.
    EXPECT_EQ(sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    std::string text;
    // Sorting by type and name makes the text independent of the order in which the entries were
    // created. The callback has to be a plain C function pointer, so the lambda captures nothing
    // and gets the string through the void pointer.
    sqlite3_exec(
        handle, "SELECT type, name, sql FROM sqlite_master ORDER BY type, name",
        [](void* out, int columns, char** values, char**) {
            // The sql column is NULL for indexes SQLite makes by itself, and a std::string must
            // not be built from a null pointer, so NULL becomes an empty field. Each field ends
            // with a bar, as in "table|battles|CREATE TABLE ...|".
            for (int i = 0; i < columns; ++i)
                *static_cast<std::string*>(out) += std::string(values[i] ? values[i] : "") + "|";
            // Anything but zero would make sqlite3_exec stop after this row.
            return 0;
        },
        &text, nullptr);
    sqlite3_close(handle);
    return text;
}

class HostileLeague : public LeagueTest {
protected:
    void SetUp() override {
        file = smallLeague();  // 24 battles
        for (int k = 1; k <= 2; ++k) {
            shards.push_back(dir / ("s" + std::to_string(k) + ".db"));
            // A fatal failure in SetUp keeps the test body from running, so the tests may index
            // both shards without checking.
            ASSERT_EQ(run({"league", file, "--shard", std::to_string(k) + "/2", "--db", shards.back()}).exitCode, 0);
        }
    }
    std::string file;
    std::vector<std::string> shards;
};

// Each case spoils one thing in a copy of the first shard and expects both commands to refuse it
// with the same fault text. That shard holds battles 0 and 2 but not 1, which is why the cases
// edit those two and add a stray placement for battle 1.
TEST_F(HostileLeague, CraftedShardsAreRefusedNamingTheFileAndTheFault) {
    const struct {
        const char* what;
        const char* sql;
        // A part of the message, searched for in the error output of the merge and of the resumed
        // league alike.
        const char* fault;
    } cases[] = {
        // The forged league: every later write makes mind 0 the winner.
        {"a trigger",
         "CREATE TRIGGER forge AFTER INSERT ON battles BEGIN UPDATE placements SET place = 1 WHERE mind = 0; END",
         "holds a trigger \"forge\""},
        {"a recursive view for placements",
         "DROP TABLE placements; CREATE VIEW placements (battle, mind, row, place, lastdeath, robots_left) AS "
         "WITH RECURSIVE r(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM r) SELECT x, 0, 0, 1, 0, 0 FROM r",
         "holds a view \"placements\""},
        {"a virtual table", "CREATE VIRTUAL TABLE notes USING fts4(text)", "holds a virtual table \"notes\""},
        {"an extra index", "CREATE INDEX by_seed ON battles (seed)", "holds an index \"by_seed\""},
        {"an extra column", "ALTER TABLE placements ADD COLUMN bonus INTEGER",
         "its table \"placements\" is not the league's"},
        {"a table missing", "DROP TABLE placements", "has no table \"placements\""},
        {"battles the league does not schedule",
         "INSERT INTO battles SELECT battle + 1000, lineup, round, rotation, minds, row_order, seed, status, failure, "
         "cycles, ended, robots_left, ranking, faults FROM battles",
         "battle 1000: no battle of its league"},
        {"more placements than minds",
         "INSERT INTO placements SELECT battle, mind + 10, row, place, lastdeath, robots_left FROM placements "
         "WHERE battle = 0; INSERT INTO placements SELECT battle, mind + 20, row, place, lastdeath, robots_left "
         "FROM placements WHERE battle = 0 AND mind < 10",
         "battle 0: more placements than minds"},
        {"a placement its ranking contradicts", "UPDATE placements SET place = 1 WHERE mind = 0",
         "its placements contradict its ranking"},
        {"a placement of a battle it does not hold", "INSERT INTO placements VALUES (1, 0, 0, 1, 0, 0)",
         "a placement of battle 1, which it does not hold"},
        {"a failed battle with placements", "UPDATE battles SET status = 'failed', failure = 'x' WHERE battle = 0",
         "battle 0: a failed battle with placements"},
        {"a ranking that is no JSON", "UPDATE battles SET ranking = '[{' WHERE battle = 2",
         "battle 2: its ranking cannot be read"},
        {"a fault that is no cycle",
         "UPDATE battles SET ranking = json_set(ranking, '$[0].fault_cycle', 'soon') WHERE battle = 2",
         "battle 2: its ranking cannot be read"},
        {"a fault its placements ignore",
         "UPDATE battles SET ranking = json_set(ranking, '$[0].fault_cycle', 3) WHERE battle = 2",
         "battle 2: its placements contradict its ranking"},
        // Values of another type than their columns': battle 0.5 reads as 0
        // but joins no battle, so its placements would vanish in the merge.
        {"a placement of battle 0.5", "UPDATE placements SET battle = battle + 0.5 WHERE battle = 0",
         "its table \"placements\" holds a value of another type in column \"battle\""},
        {"a kind stored as bytes", "UPDATE minds SET kind = CAST(kind AS BLOB) WHERE mind = 0",
         "its table \"minds\" holds a value of another type in column \"kind\""},
        {"a seed that is text", "UPDATE battles SET seed = 'forty-one' WHERE battle = 0",
         "its table \"battles\" holds a value of another type in column \"seed\""},
        {"a faults value of 2 MiB",
         "UPDATE battles SET faults = replace(hex(zeroblob(1048577)), '0', 'x') WHERE battle = 0",
         "its table \"battles\" holds a value of more than 1 MiB in column \"faults\""},
        {"faults that are not JSON", "UPDATE battles SET faults = '[[[' WHERE battle = 0",
         "its faults are not a JSON list"},
        {"a failed battle's minds as bytes",
         "DELETE FROM placements WHERE battle = 0; "
         "UPDATE battles SET status = 'failed', failure = 'x', ranking = NULL, minds = X'302C31' WHERE battle = 0",
         "its table \"battles\" holds a value of another type in column \"minds\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bad = dir.copy(shards[0], "bad.db");
        execute(bad, c.sql);
        // Taken after the SQL has run, so the comparisons below show that the program itself wrote
        // nothing to the file, be it a repair, a schema change or a new row.
        const std::string before = readFile(bad);

        // The sound shard comes first, so a merge that wrote while it read would already have
        // created merged.db by the time it met the bad one.
        const TRunResult merge = run({"league-merge", shards[1], bad, "--db", dir / "merged.db"});
        EXPECT_EQ(merge.exitCode, 2) << merge.err;
        EXPECT_NE(merge.err.find(bad + ": "), std::string::npos) << merge.err;
        EXPECT_NE(merge.err.find(c.fault), std::string::npos) << merge.err;
        EXPECT_EQ(readFile(bad), before);
        // Every shard is read before anything is written: no merge at all.
        EXPECT_FALSE(fs::exists(dir / "merged.db"));

        // Given back to the league, it is refused before any battle runs.
        const TRunResult resumed = run({"league", file, "--shard", "1/2", "--db", bad});
        EXPECT_EQ(resumed.exitCode, 2) << resumed.err;
        EXPECT_NE(resumed.err.find(c.fault), std::string::npos) << resumed.err;
        EXPECT_EQ(readFile(bad), before);
        // The next case copies the untouched shard to this same name, so no change carries over
        // from one case to another.
        fs::remove(bad);
    }
}

TEST_F(HostileLeague, AFailureOfAShardIsShownEscapedAndCutShort) {
    // A failed battle whose text is a megabyte of screen clears.
    const std::string bad = dir.copy(shards[0], "bad.db");
    // The printf yields 262144 exclamation marks and each becomes the four bytes of ESC[2J, which
    // makes 1048576 bytes. That is exactly 1 MiB, so the value is not refused as one of more than
    // 1 MiB and gets as far as being printed.
    execute(bad,
            "DELETE FROM placements WHERE battle = 0; UPDATE battles SET status = 'failed', ranking = NULL, "
            "failure = replace(printf('%.*c', 262144, '!'), '!', char(27) || '[2J') WHERE battle = 0");
    const TRunResult merge = run({"league-merge", shards[1], bad, "--db", dir / "merged.db"});
    // Exit code 1 and not 2: the shard is accepted as well formed, and the failed battle in it is
    // reported.
    EXPECT_EQ(merge.exitCode, 1) << merge.err.substr(0, 2000);
    EXPECT_NE(merge.err.find("  battle 0, seed "), std::string::npos) << merge.err.substr(0, 2000);
    EXPECT_NE(merge.err.find(": \\x1b[2J\\x1b[2J"), std::string::npos) << merge.err.substr(0, 2000);
    // The escape byte itself must not reach the terminal; only its spelling as backslash, x, 1, b
    // may.
    EXPECT_EQ(merge.err.find('\x1b'), std::string::npos);
    // A megabyte of text has to shrink to a short excerpt. The failure messages of these checks
    // are cut for the same reason, to keep the test's own log readable.
    EXPECT_LT(merge.err.size(), 4000u) << merge.err.substr(0, 2000);
}

TEST_F(HostileLeague, AShardsOwnWordsAreQuotedCutShort) {
    // What it says of its shard, given back to the league as another shard.
    const std::string bad = dir.copy(shards[0], "bad.db");
    // Five bytes repeated 100000 times give 500000, well under 1 MiB, so the size limit does not
    // apply and the shard comparison has to deal with the value.
    execute(bad,
            "UPDATE league SET value = replace(printf('%.*c', 100000, '!'), '!', char(27) || '[2J7') "
            "WHERE key = 'shard'");
    const TRunResult resumed = run({"league", file, "--shard", "1/2", "--db", bad});
    EXPECT_EQ(resumed.exitCode, 2) << resumed.err.substr(0, 2000);
    EXPECT_NE(resumed.err.find(bad + ": holds shard \\x1b[2J7"), std::string::npos) << resumed.err.substr(0, 2000);
    // The dots mark where the quoted value was cut. The copy really was played as 1/2, so only the
    // rewritten value makes it differ from the shard asked for.
    EXPECT_NE(resumed.err.find("... of this league, not 1/2"), std::string::npos) << resumed.err.substr(0, 2000);
    EXPECT_EQ(resumed.err.find('\x1b'), std::string::npos);
    EXPECT_LT(resumed.err.size(), 1000u);
}

// The counterpart of the refusals: two untouched shards merged must equal the same league played
// in one go, in schema as well as in contents.
TEST_F(HostileLeague, AnHonestMergeHasTheLeaguesOwnSchemaAndRows) {
    ASSERT_EQ(run({"league", file, "--db", dir / "whole.db"}).exitCode, 0);
    // A shard whose schema is the league's, written by a hand other than
    // this program's, merges like any other.
    const TRunResult merged = run({"league-merge", shards[0], shards[1], "--db", dir / "all.db"});
    ASSERT_EQ(merged.exitCode, 0) << merged.err;
    EXPECT_EQ(schema(dir / "all.db"), schema(dir / "whole.db"));
    EXPECT_EQ(contents(dir / "all.db"), contents(dir / "whole.db"));
}

// Each case points an output at something the command reads, at its own database or at something
// that is no regular file. Some do so through links, where comparing the paths as text would find
// no match.
TEST_F(HostileLeague, OutputsNamingInputsAreRefusedBeforeAnyBattle) {
    ASSERT_EQ(run({"league", file, "--db", dir / "whole.db"}).exitCode, 0);
    fs::create_symlink(dir / "a.so", dir / "link.png");
    // A hard link is a second name for the same file with no link to resolve, so only the file's
    // identity, not its path, shows that hard.db is the league file.
    ASSERT_EQ(::link((dir / "league.json").c_str(), (dir / "hard.db").c_str()), 0);
    fs::create_symlink(shards[0], dir / "shard-link.svg");
    fs::create_symlink(file, dir / "league-link.svg");
    // Nothing ever opens this pipe for writing, so a plain blocking open for reading would hang
    // the test instead of failing it.
    ASSERT_EQ(::mkfifo((dir / "pipe.db").c_str(), 0600), 0);
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::string input;  // what must stay as it was
        std::string fault;
    } cases[] = {
        {"results over the league file",
         {"league", file, "--db", dir / "new.db", "--results", file},
         file,
         "the same file as the league file"},
        {"results over a mind",
         {"league", file, "--db", dir / "new.db", "--results", dir / "b.so"},
         dir / "b.so",
         "the same file as the plug-in b.so"},
        {"results over the database",
         {"league", file, "--db", dir / "whole.db", "--results", dir / "whole.db"},
         dir / "whole.db",
         "--results " + dir / "whole.db" + ": the same file as --db"},
        {"plot over a mind through a link",
         {"league", file, "--db", dir / "new.db", "--plot", dir / "link.png"},
         dir / "a.so",
         "the same file as the plug-in a.so"},
        {"database over the league file by a hard link",
         {"league", file, "--db", dir / "hard.db"},
         file,
         "the same file as the league file"},
        {"database over a mind",
         {"league", file, "--db", dir / "c.so"},
         dir / "c.so",
         "the same file as the plug-in c.so"},
        {"results onto a device",
         {"league", file, "--db", dir / "new.db", "--results", "/dev/null"},
         file,
         "not a regular file"},
        {"merge results over a shard",
         {"league-merge", shards[0], shards[1], "--db", dir / "m.db", "--results", shards[1]},
         shards[1],
         "the same file as the shard " + shards[1]},
        {"merge plot over a shard through a link",
         {"league-merge", shards[0], shards[1], "--db", dir / "m.db", "--plot", dir / "shard-link.svg"},
         shards[0],
         "the same file as the shard " + shards[0]},
        {"merge results over a mind the shards name",
         {"league-merge", shards[0], shards[1], "--db", dir / "m.db", "--results", dir / "b.so"},
         dir / "b.so",
         "the same file as the plug-in b.so"},
        {"merge plot over the league file the shards were played from",
         {"league-merge", shards[0], shards[1], "--db", dir / "m.db", "--plot", dir / "league-link.svg"},
         file,
         "the same file as the league file"},
        // A pipe would keep the merge waiting for a writer.
        {"merge of a pipe",
         {"league-merge", dir / "pipe.db", shards[1], "--db", dir / "m.db"},
         shards[1],
         "pipe.db: not a regular file"},
        {"merge into a shard",
         {"league-merge", shards[0], shards[1], "--db", shards[1]},
         shards[1],
         "the same file as the shard " + shards[1]},
        {"merge results over the merged database",
         {"league-merge", shards[0], "--db", dir / "whole.db", "--results", dir / "whole.db"},
         dir / "whole.db",
         "the same file as --db"},
        {"merge database onto a device",
         {"league-merge", shards[0], "--db", "/dev/null"},
         shards[0],
         "not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // For outputs given through a link, input names the link's target, since that is the file
        // a write would have changed.
        const std::string before = readFile(c.input);
        const TRunResult r = run(c.args);
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_NE(r.err.find(c.fault), std::string::npos) << r.err;
        EXPECT_EQ(readFile(c.input), before);
        // The cases use new.db and m.db as databases that collide with nothing, so finding either
        // one would mean that work began before the bad path was noticed.
        EXPECT_FALSE(fs::exists(dir / "new.db"));
        EXPECT_FALSE(fs::exists(dir / "m.db"));
    }
    // Several cases aim at whole.db, which must still hold all 24 battles of the league played at
    // the start.
    EXPECT_EQ(count(dir / "whole.db", "SELECT count(*) FROM battles"), 24);
}

// Needs no shards and so uses LeagueTest directly. The same league is run with a plain third name
// and with the forged one, and the two outputs are compared.
TEST_F(LeagueTest, MindNamesThatForgeRowsAreShownEscaped) {
    // A row of the table of its own, then the terminal cleared; the league
    // file is JSON, so the name is valid UTF-8 (U+009B is a C1 control).
    const std::string forged =
        "z\n   1  winner.so                   9999\x1b[2J\xc2\x9b"
        "1m.so";
    const auto table = [&](const std::vector<std::string>& minds, const std::string& name) {
        for (const std::string& m : minds) grellox(m);
        const std::string file = league({{"minds", minds}, {"robots_per_kind", 3}, {"ticks", 200}, {"seed", 5}}, name);
        // The plot's name is built from the league file's, as in hostile.json.png, so the two runs
        // do not write over each other's picture.
        return run({"league", file, "--plot", dir / (name + ".png")});
    };
    const TRunResult honest = table({"a.so", "b.so", "c.so"}, "honest.json");
    const TRunResult hostile = table({"a.so", "b.so", forged}, "hostile.json");
    ASSERT_EQ(honest.exitCode, 0) << honest.err;
    ASSERT_EQ(hostile.exitCode, 0) << hostile.err;
    for (const std::string* text : {&hostile.out, &hostile.err}) {
        // Newline is the one control byte allowed. The upper bound rejects DEL and everything
        // beyond ASCII, which covers both bytes of U+009B, so that character has to be escaped
        // too.
        for (const unsigned char c : *text) EXPECT_FALSE((c < 0x20 && c != '\n') || c >= 0x7f) << *text;
    }
    const auto lines = [](const std::string& text) { return std::count(text.begin(), text.end(), '\n'); };
    // Both leagues have three minds and the same settings, so a newline let through from the name
    // would show up as an extra line.
    EXPECT_EQ(lines(hostile.out), lines(honest.out)) << hostile.out;
    // The newline inside the name appears as the four characters \x0a, which leaves the would-be
    // row on the line of the mind it belongs to.
    EXPECT_NE(hostile.out.find("z\\x0a   1  winner.so"), std::string::npos) << hostile.out;
    // A PNG file starts with a byte that is not text, followed by these three letters, hence the
    // offset of 1. The odd name must not keep the plot from being drawn.
    EXPECT_EQ(readFile(dir / "hostile.json.png").substr(1, 3), "PNG");
}

}  // namespace
}  // namespace quarvex::testing
