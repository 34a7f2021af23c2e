// quarvex-run league and league-merge as a user runs them: results in the
// database, the same whatever the jobs, shards or interruptions, and bad
// league files refused.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "league_fixture.h"

namespace quarvex::testing {
namespace {

namespace fs = std::filesystem;

// The small league has 4 minds in 3-kind battles, so 4 line-ups. Each is played in 3 starting
// rotations over 2 rounds, which makes the 24 battles counted below. The first half checks the
// rows in the database with SQL, the second half the rating file, the printed tables and the plots
// derived from those rows.
TEST_F(LeagueTest, RunsEveryBattleIntoTheDatabaseAndRatesTheMinds) {
    const std::string file = smallLeague();
    const TRunResult r = run({"league", file, "--jobs", "3", "--results", dir / "r.json", "--plot", dir / "p.svg"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string db = dir / "league.db";
    EXPECT_EQ(count(db, "SELECT count(*) FROM battles WHERE status = 'completed'"), 24);
    // As many distinct seeds as battles: two battles with one seed would partly repeat each other
    // and add less to the ratings than they seem to.
    EXPECT_EQ(count(db, "SELECT count(DISTINCT seed) FROM battles"), 24);
    // One row for each kind of each battle: 24 battles of 3 kinds make 72.
    EXPECT_EQ(count(db, "SELECT count(*) FROM placements"), 72);
    // Each battle's places are its kinds' standing: 1 for the best, shared
    // places allowed, none above the line-up's size.
    EXPECT_EQ(count(db,
                    "SELECT count(*) FROM battles b WHERE (SELECT min(place) FROM placements p WHERE "
                    "p.battle = b.battle) <> 1 OR (SELECT max(place) FROM placements p WHERE p.battle = "
                    "b.battle) > 3"),
              0);
    // Every mind of a line-up starts in every row equally often.
    EXPECT_EQ(count(db,
                    "SELECT count(*) FROM (SELECT mind, row, count(*) AS n FROM placements JOIN battles "
                    "USING (battle) GROUP BY lineup, mind, row) WHERE n <> 2"),
              0);

    const json results = json::parse(readFile(dir / "r.json"));
    EXPECT_EQ(results["battles_scheduled"], 24);
    EXPECT_EQ(results["battles_rated"], 24);
    ASSERT_EQ(results["minds"].size(), 4u);
    // The start value lies above any rating, so the first mind passes the comparison and the
    // following ones must come in falling order.
    double previous = 1e9, sum = 0.0;
    for (const json& m : results["minds"]) {
        const double rating = m["rating"];
        EXPECT_LE(rating, previous);
        previous = rating;
        sum += rating;
        EXPECT_LE(m["interval95"][0].get<double>(), rating);
        EXPECT_GE(m["interval95"][1].get<double>(), rating);
        // A mind sits in 3 of the 4 line-ups, and each line-up plays 3 rotations in 2 rounds: 3 *
        // 6 = 18.
        EXPECT_EQ(m["battles"], 18);
    }
    // The fit settles only the differences between ratings, so their mean is fixed at 1500.
    // Without that, equal leagues could print shifted numbers.
    EXPECT_NEAR(sum / 4.0, 1500.0, 1e-6);
    // The matrix's shares of each pair add up to 1.
    const json& share = results["win_matrix"]["share_ahead"];
    for (std::size_t i = 0; i < 4; ++i) {
        for (std::size_t j = 0; j < 4; ++j) {
            // A mind has no share against itself, so the diagonal is left out. A shared place
            // counts half for each side, which keeps the sum at 1 when there are ties.
            if (i != j) {
                EXPECT_DOUBLE_EQ(share[i][j].get<double>() + share[j][i].get<double>(), 1.0);
            }
        }
    }
    EXPECT_NE(r.out.find("Rating"), std::string::npos);
    EXPECT_NE(r.out.find("Wins against each other"), std::string::npos);
    EXPECT_NE(readFile(dir / "p.svg").find("<svg"), std::string::npos);

    // Run again: nothing left to run, the same ratings.
    const TRunResult again = run({"league", file, "--results", dir / "again.json", "--plot", dir / "p.png"});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    // The files are compared as text, so nothing that differs from run to run, such as a time or
    // the number of jobs, may go into the results.
    EXPECT_EQ(readFile(dir / "again.json"), readFile(dir / "r.json"));
    // A PNG file starts with a byte that is not text, followed by the letters PNG, hence the
    // offset of 1. The same option gave an SVG above: the ending of the file name picks the
    // format.
    EXPECT_EQ(readFile(dir / "p.png").substr(1, 3), "PNG");
}

TEST_F(LeagueTest, ShardsMergedGiveTheUnshardedLeague) {
    const std::string file = smallLeague();
    // The reference for the whole test: one unsharded run in a database of its own, against which
    // the merged ones are compared.
    const TRunResult whole =
        run({"league", file, "--jobs", "2", "--db", dir / "whole.db", "--results", dir / "whole.json"});
    ASSERT_EQ(whole.exitCode, 0) << whole.err;

    std::vector<std::string> shards;
    for (int k = 1; k <= 3; ++k) {
        const std::string db = dir / ("s" + std::to_string(k) + ".db");
        // The shard number serves as the number of jobs too, so the shards run with 1, 2 and 3
        // jobs and the merge must hide that difference as well.
        const TRunResult r =
            run({"league", file, "--shard", std::to_string(k) + "/3", "--jobs", std::to_string(k), "--db", db});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(count(db, "SELECT count(*) FROM battles"), 8);
        // Shard k of 3 holds the battles whose index leaves k - 1 when divided by 3. Shard 2 has
        // 1, 4, 7 and so on up to 22, which is 8 of the 24.
        EXPECT_EQ(count(db, "SELECT count(*) FROM battles WHERE battle % 3 <> " + std::to_string(k - 1)), 0);
        shards.push_back(db);
    }
    // Two of three: merged, but incomplete.
    const TRunResult part = run({"league-merge", shards[0], shards[1], "--db", dir / "part.db"});
    // Exit code 1 means that the merge was done but battles are missing; refused input gives 2.
    // The 16 battles merged here stay in part.db, which is completed further down.
    EXPECT_EQ(part.exitCode, 1);
    EXPECT_NE(part.err.find("incomplete: 8 of 24 battles are missing"), std::string::npos) << part.err;

    const TRunResult merged =
        run({"league-merge", shards[2], shards[0], shards[1], "--db", dir / "all.db", "--results", dir / "all.json"});
    // The shards were given in the order 3, 1, 2, so the result may not depend on the order of the
    // arguments.
    ASSERT_EQ(merged.exitCode, 0) << merged.err;
    EXPECT_EQ(contents(dir / "all.db"), contents(dir / "whole.db"));
    EXPECT_EQ(readFile(dir / "all.json"), readFile(dir / "whole.json"));
    // The printed tables must agree as well, so they may not mention shards, merging or database
    // names.
    EXPECT_EQ(merged.out, whole.out);

    // Adding the missing shard to the partial merge completes it too.
    const TRunResult completed = run({"league-merge", shards[2], "--db", dir / "part.db"});
    // Here the target already holds shards 1 and 2, and the merge adds to it instead of starting
    // afresh: 16 battles plus 8 make 24, and the exit code turns from 1 to 0.
    ASSERT_EQ(completed.exitCode, 0) << completed.err;
    EXPECT_EQ(contents(dir / "part.db"), contents(dir / "whole.db"));

    // A shard of another league does not mix in.
    const std::string other = smallLeague(1, "other.json");
    // The other league has one round instead of two. It gets a file name of its own because the
    // first league's file is used again below.
    ASSERT_EQ(run({"league", other, "--shard", "1/2", "--db", dir / "o.db"}).exitCode, 0);
    const TRunResult foreign = run({"league-merge", shards[0], dir / "o.db", "--db", dir / "mixed.db"});
    EXPECT_EQ(foreign.exitCode, 2);
    EXPECT_NE(foreign.err.find("holds another league"), std::string::npos) << foreign.err;
    // Nor does a database of the same league but another shard resume it.
    const TRunResult wrongShard = run({"league", file, "--shard", "2/3", "--db", shards[0]});
    // Resuming goes by the shard as well as the league. Were shard 2's battles added to shard 1's
    // database, it would no longer match the shard it is recorded as.
    EXPECT_EQ(wrongShard.exitCode, 2);
    EXPECT_NE(wrongShard.err.find("holds shard 1/3"), std::string::npos) << wrongShard.err;
}

// A run is stopped midway, once for each signal, then started again on the same database. What it
// ends with must equal a run that was never stopped.
TEST_F(LeagueTest, ResumesAfterAStopWithIdenticalResults) {
    // Eight rounds instead of two: 4 line-ups * 3 rotations * 8 rounds. The league has to last
    // long enough to be caught between its 10th and its last battle.
    const std::string file = smallLeague(8);  // 96 battles
    ASSERT_EQ(run({"league", file, "--jobs", "2", "--db", dir / "whole.db", "--results", dir / "whole.json"}).exitCode,
              0);

    // Killed without warning (a crash, a lost machine), or Ctrl-C.
    const struct {
        // SIGKILL cannot be caught, so the program gets no chance to tidy up, and only what is
        // already stored survives. SIGINT is handled and ends in an ordinary exit with 130, the
        // shell's 128 plus signal number 2.
        int signal;
        int exitCode;  // -1: killed by the signal
    } stops[] = {{SIGKILL, -1}, {SIGINT, 130}};
    for (const auto& stop : stops) {
        SCOPED_TRACE(strsignal(stop.signal));
        // Each signal has a database of its own; otherwise the second pass would find the first
        // one's finished league and have nothing to stop.
        const std::string db = dir / ("stopped-" + std::to_string(stop.signal) + ".db");
        // The process is started by hand because the test needs its pid while it is still running,
        // whereas run() hands back a finished result.
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The child's output goes to /dev/null so that it does not mix with the test's own.
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 1);
            dup2(null, 2);
            execl(QUARVEX_RUN, QUARVEX_RUN, "league", file.c_str(), "--jobs", "2", "--db", db.c_str(), nullptr);
            // Reached only if execl fails. _exit leaves out the exit handlers and buffered output
            // copied from the test process, and 127 matches neither expected ending, so the
            // failure shows in the status check below.
            _exit(127);
        }
        // The deadline keeps the test from hanging if the child never gets to 10 battles; the
        // checks after the stop then fail instead.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // The database is polled from outside while the child writes to it, and the first polls
        // may come before the child has created it.
        while (count(db, "SELECT count(*) FROM battles") < 10 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        kill(pid, stop.signal);
        int status = 0;
        // The child must be gone before the battles are counted: until then it could still store
        // some, and the count would not be the one the resumed run starts from.
        waitpid(pid, &status, 0);
        if (stop.exitCode < 0) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == stop.signal);
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == stop.exitCode);
        }
        // Counted again rather than taken from the poll, since more battles may have been stored
        // before the signal took effect.
        const int64_t before = count(db, "SELECT count(*) FROM battles");
        // Battles once seen in the database must still be there after the stop, even after
        // SIGKILL.
        EXPECT_GE(before, 10);
        EXPECT_LT(before, 96) << "the league ended before it was stopped; nothing was resumed";

        const TRunResult resumed = run({"league", file, "--jobs", "3", "--db", db, "--results", dir / "resumed.json"});
        ASSERT_EQ(resumed.exitCode, 0) << resumed.err;
        // The resumed run must keep all the stored battles. With 12 of them it has to announce "84
        // to run", not 96.
        EXPECT_NE(resumed.err.find(std::to_string(96 - before) + " to run"), std::string::npos) << resumed.err;
        // Reference, stopped run and resumed run used 2, 2 and 3 jobs, so this also shows that the
        // order in which battles finish leaves no trace.
        EXPECT_EQ(contents(db), contents(dir / "whole.db"));
        EXPECT_EQ(readFile(dir / "resumed.json"), readFile(dir / "whole.json"));
    }
}

TEST_F(LeagueTest, MindFaultsAreKeptWithTheirBattlesWhichStillCount) {
    grellox("a.so");
    grellox("b.so");
    dir.copy(CRASH_MIND_PATH, "crash.so");
    // 3 line-ups of 2 from 3 minds, 2 rotations and 4 rounds make 24 battles. The crashing mind
    // has index 2 and plays in two of the line-ups, so in 16 battles.
    const std::string file = league({{"minds", {"a.so", "b.so", "crash.so"}},
                                     {"kinds_per_battle", 2},
                                     {"robots_per_kind", 5},
                                     {"ticks", 300},
                                     {"rounds", 4}});
    const TRunResult r = run({"league", file, "--jobs", "3", "--results", dir / "r.json"});
    // A mind's fault is a result of the league, not a failure of the run, so the exit code stays
    // 0.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::string db = dir / "league.db";
    // The faulting mind stops in about half of its battles; those battles
    // go on and are rated, with the fault kept.
    EXPECT_EQ(count(db, "SELECT count(*) FROM battles WHERE status = 'completed'"), 24);
    // The pattern searches the stored JSON text, so it depends on the fault being written without
    // spaces around the colon.
    EXPECT_GT(count(db, "SELECT count(*) FROM battles WHERE faults LIKE '%\"plugin\":\"crash.so\"%'"), 0);
    // Only battles with the faulting mind have faults.
    EXPECT_EQ(count(db, "SELECT count(*) FROM battles WHERE faults <> '[]' AND minds NOT LIKE '%2'"), 0);
    // Two places for each of the 24 battles: a kind that faulted gets its place like the others.
    EXPECT_EQ(count(db, "SELECT count(*) FROM placements"), 48);
    const json results = json::parse(readFile(dir / "r.json"));
    EXPECT_EQ(results["battles_rated"], 24);
    // Failed battles are counted apart from battles with a faulted mind, and there are none here.
    EXPECT_EQ(results["battles_failed"], 0);
}

// A faulted kind is ranked behind kinds with fewer robots left, so its place cannot be worked out
// from the robots alone. Ratings made from a database read back must therefore respect the fault,
// both on resuming and on merging.
TEST_F(LeagueTest, FaultedKindsKeepTheirPlacesWhenTheDatabaseIsReadBack) {
    grellox("a.so");
    grellox("b.so");
    dir.copy(CRASH_MIND_PATH, "crash.so");
    // All three minds meet in every battle: one line-up, 3 rotations and 3 rounds make 9. The seed
    // is fixed because the check below needs a battle with a certain outcome; if changed play no
    // longer gives one, the test stops there instead of passing without having tested anything.
    const std::string file = league({{"minds", {"a.so", "b.so", "crash.so"}},
                                     {"kinds_per_battle", 3},
                                     {"robots_per_kind", 4},
                                     {"ticks", 300},
                                     {"rounds", 3},
                                     {"seed", 7}});
    const TRunResult whole = run({"league", file, "--results", dir / "whole.json"});
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
    const json results = json::parse(readFile(dir / "whole.json"));
    // The case that matters: a faulted kind placed last though it kept more
    // robots than a kind placed ahead of it.
    ASSERT_GT(count(dir / "league.db",
                    "SELECT count(*) FROM placements f JOIN placements o USING (battle) WHERE f.mind = 2 AND "
                    "f.place > o.place AND f.robots_left > o.robots_left"),
              0);

    // Resumed, and merged from shards: the same placements, the same ratings.
    const TRunResult again = run({"league", file, "--results", dir / "again.json"});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(json::parse(readFile(dir / "again.json")), results);
    std::vector<std::string> merge{"league-merge"};
    for (int k = 1; k <= 2; ++k) {
        const std::string shard = dir / ("shard" + std::to_string(k) + ".db");
        // The 9 battles split unevenly: shard 1 holds the even indexes, 5 battles, and shard 2 the
        // other 4.
        ASSERT_EQ(run({"league", file, "--shard", std::to_string(k) + "/2", "--db", shard}).exitCode, 0);
        merge.push_back(shard);
    }
    merge.insert(merge.end(), {"--db", dir / "merged.db", "--results", dir / "merged.json"});
    const TRunResult merged = run(merge);
    EXPECT_EQ(merged.exitCode, 0) << merged.err;
    EXPECT_EQ(json::parse(readFile(dir / "merged.json")), results);
}

TEST_F(LeagueTest, BadLeagueFilesAreRefusedWithExitTwo) {
    for (const char* m : {"a.so", "b.so", "c.so", "sub/a.so"}) {
        // The directory must exist before the mind in it is put there. Doing it again on each pass
        // is harmless, as create_directories accepts one that exists.
        fs::create_directories(dir.path() / "sub");
        grellox(m);
    }
    const struct {
        const char* what;
        // A braced list becomes a JSON object when each element is a pair that starts with a
        // string; a flat list of strings, as for the minds, stays an array.
        json league;
        // A part of the expected message, with the numbers that matter. Both rows with too many
        // robots come to 210, as 3 * 70 and as 2 * 90 + 30, so sources count towards the limit.
        const char* message;
    } table[] = {
        {"unknown mind", {{"minds", {"a.so", "nobody.so"}}}, "minds\"[1]: unknown mind \"nobody.so\""},
        {"fewer minds than kinds",
         {{"minds", {"a.so", "b.so"}}, {"kinds_per_battle", 3}},
         "2 minds, fewer than the 3 kinds per battle"},
        {"too many robots",
         {{"minds", {"a.so", "b.so", "c.so"}}, {"kinds_per_battle", 3}, {"robots_per_kind", 70}},
         "too many robots: 3 kinds of 70 robots make 210 per battle"},
        {"too many robots with sources",
         {{"minds", {"a.so", "b.so"}}, {"robots_per_kind", 90}, {"sources", {{"plugin", "c.so"}, {"number", 30}}}},
         "and 30 sources make 210 per battle"},
        {"two minds of one file name", {{"minds", {"a.so", "sub/a.so"}}}, "file name \"a.so\" is already used"},
        {"sources of a mind's kind",
         {{"minds", {"a.so", "b.so"}}, {"sources", {{"plugin", "b.so"}, {"number", 3}}}},
         "is also a mind's"},
        {"unknown field", {{"minds", {"a.so", "b.so"}}, {"round", 3}}, "unknown field \"round\""},
        {"one kind per battle",
         {{"minds", {"a.so", "b.so"}}, {"kinds_per_battle", 1}},
         "field \"kinds_per_battle\": expected a whole number from 2 to 200, got 1"},
        {"no minds", {{"rounds", 2}}, "field \"minds\" is missing"},
        {"a number as a mind", {{"minds", {"a.so", 7}}}, "expected the path of a plug-in file"},
    };
    for (const auto& row : table) {
        // Each row overwrites the same file, which works because a refused league leaves nothing
        // behind for the next row to meet.
        const std::string file = league(row.league, "bad.json");
        const TRunResult r = run({"league", file});
        EXPECT_EQ(r.exitCode, 2) << row.what << ": " << r.err;
        EXPECT_NE(r.err.find(row.message), std::string::npos) << row.what << ": " << r.err;
        EXPECT_NE(r.err.find("bad.json"), std::string::npos) << row.what << ": " << r.err;
        // The refusal has to come before a database is created.
        EXPECT_FALSE(fs::exists(dir / "bad.db")) << row.what;
    }

    dir.write("broken.json", "{\"minds\": [");
    const TRunResult broken = run({"league", dir / "broken.json"});
    EXPECT_EQ(broken.exitCode, 2);
    EXPECT_NE(broken.err.find("not valid JSON"), std::string::npos) << broken.err;

    // A valid league, so that in the rows using it the option alone can be the reason for the
    // refusal.
    const std::string good = league({{"minds", {"a.so", "b.so"}}}, "good.json");
    // The time limits are tried below, above and off the scale. NaN needs a row of its own because
    // every ordered comparison with it is false, so a check for "too small or too large" would let
    // it pass.
    const struct {
        std::vector<std::string> args;
        const char* message;
    } options[] = {
        {{"league", good, "--shard", "3/2"}, "expected K/N"},
        {{"league", good, "--plot", dir / "p.pdf"}, "neither a .png nor a .svg"},
        {{"league", good, "--shard", "1/2", "--results", dir / "r.json"}, "a shard is not rated"},
        {{"league", good, "--jobs", "0"}, "--jobs"},
        // The scenario runner's bounds: a limit under a millisecond faults every mind.
        {{"league", good, "--mind-timeout", "0.0001"}, "from 0.001 to 3600"},
        {{"league", good, "--mind-timeout", "nan"}, "--mind-timeout: expected seconds from 0.001 to 3600"},
        {{"league", good, "--mind-timeout", "3601"}, "from 0.001 to 3600"},
        {{"league", good, "--mind-timeout", "1e-300"}, "from 0.001 to 3600"},
        {{"league", good, "--mind-timeout", "inf"}, "from 0.001 to 3600"},
        {{"league", good, "--mind-budget", "nan"}, "--mind-budget"},
        {{"league", good, "--mind-budget", "0"}, "--mind-budget"},
        {{"league-merge", dir / "none.db", "--db", dir / "all.db"}, "cannot open"},
    };
    for (const auto& row : options) {
        const TRunResult r = run(row.args);
        // The third argument names the option at fault in the failure text, so each row needs at
        // least three.
        EXPECT_EQ(r.exitCode, 2) << row.args[2] << ": " << r.err;
        EXPECT_NE(r.err.find(row.message), std::string::npos) << r.err;
    }
}

// Seven row colours: an eighth kind in a battle takes the first row's again.
TEST_F(LeagueTest, BattlesOfMoreKindsThanColoursAreWarnedOf) {
    json minds = json::array();
    for (int i = 0; i < 9; ++i) {
        const std::string name = "c" + std::to_string(i) + ".so";
        // Links give one plug-in nine different file names, which a league requires of its minds,
        // without nine copies.
        fs::create_symlink(GRELLOX_PATH, dir.path() / name);
        minds.push_back(name);
    }
    const struct {
        // With seven colours, kind n shares its colour with kind n - 7. Seven kinds have no clash,
        // eight have the pair 1 and 8, and nine have 2 and 9 besides.
        int kinds;
        const char* warning;  // null: none
    } cases[] = {
        {7, nullptr},
        {8, "the rows of a battle share colours, 1 and 8 (Rosso): their minds cannot tell each other apart"},
        {9, "1 and 8 (Rosso), 2 and 9 (Blu)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kinds);
        const std::string file = league({{"minds", minds}, {"kinds_per_battle", c.kinds}, {"robots_per_kind", 1}},
                                        "colours" + std::to_string(c.kinds) + ".json");
        const TRunResult r = run({"league", file, "--check"});
        // The shared colours are only warned of: the league is still accepted.
        ASSERT_EQ(r.exitCode, 0) << r.err;
        if (c.warning) {
            EXPECT_NE(r.err.find(c.warning), std::string::npos) << r.err;
        } else {
            // Without an expected text, the word itself must be absent, so that a warning in any
            // wording fails.
            EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;
        }
    }
}

TEST_F(LeagueTest, LineupsAboveTheBoundNeedYes) {
    // 50 minds in 4-kind battles: 230,300 line-ups.
    json minds = json::array();
    for (int i = 0; i < 50; ++i) {
        const std::string name = "m" + std::to_string(i) + ".so";
        fs::create_symlink(GRELLOX_PATH, dir.path() / name);
        minds.push_back(name);
    }
    // One robot per kind and 5 ticks keep the single battle run below short. The 230,300 line-ups
    // are played in 4 rotations for one round, hence 921,200 battles in the message.
    const std::string file = league({{"minds", minds}, {"kinds_per_battle", 4}, {"robots_per_kind", 1}, {"ticks", 5}});
    const TRunResult refused = run({"league", file});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.err.find("230300 line-ups (921200 battles) is more than 100000"), std::string::npos)
        << refused.err;
    // The size is checked before the database is created, so a refused league leaves no file.
    EXPECT_FALSE(fs::exists(dir / "league.db"));

    // With --yes it runs; a shard this thin holds the first battle alone.
    const TRunResult accepted = run({"league", file, "--yes", "--shard", "1/1000000", "--db", dir / "one.db"});
    EXPECT_EQ(accepted.exitCode, 0) << accepted.err;
    // Shard 1 of 1,000,000 holds the indexes divisible by 1,000,000. With 921,200 battles that is
    // index 0 alone.
    EXPECT_EQ(count(dir / "one.db", "SELECT count(*) FROM battles WHERE battle = 0 AND status = 'completed'"), 1);
}

}  // namespace
}  // namespace quarvex::testing
