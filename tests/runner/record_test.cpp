// quarvex-run --record: the replay of a run against its trace, a replay per
// tournament run, and the flags' checks.
#include <unistd.h>

#include <filesystem>

#include "replay/replay_file.h"
#include "runner_fixture.h"

namespace quarvex::testing {
namespace {

namespace fs = std::filesystem;

class Record : public RunnerTest {
protected:
    // Writes both libraries and the scenario into the test's folder and returns the scenario's
    // path. The scenario sets no seed, so tests that depend on one pass --seed.
    std::string battle() {
        grellox("red.so");
        grellox("blue.so");
        return scenario({{"width", 400},
                         {"height", 300},
                         {"ticks", 1500},
                         {"roster",
                          {{{"plugin", "red.so"}, {"number", 8}, {"colour", "Rosso"}, {"energy", 200}},
                           {{"plugin", "blue.so"}, {"number", 8}, {"colour", "Blu"}, {"energy", 200}}}}});
    }
};

TEST_F(Record, ReplayShowsWhatTheTraceHolds) {
    // Recording the brains must change only the header's flag here: the frames and the ranking
    // have to match the trace either way.
    for (const bool brains : {false, true}) {
        SCOPED_TRACE(brains ? "--record-brains" : "--record");
        const std::string file = battle();
        std::vector<std::string> args = {file,       "--seed",           "3", "--trace", dir / "trace.jsonl",
                                         "--record", dir / "run.qreplay"};
        if (brains) args.push_back("--record-brains");
        const TRunResult r = run(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::vector<json> lines = readLines(dir / "trace.jsonl");
        replay::TReplayFile replay(dir / "run.qreplay");
        EXPECT_EQ(replay.header().seed, 3u);
        EXPECT_EQ(replay.header().arena, (TSize{400, 300}));
        EXPECT_EQ(replay.header().brains, brains);
        // Line 0 is the population, then one per tick, then the ranking.
        ASSERT_EQ(replay.tickCount(), int(lines.size()) - 2);
        for (int t = 0; t < replay.tickCount(); ++t) {
            const replay::TTickRecord& tick = replay.tick(t);
            const json& after = lines[size_t(t) + 1];
            ASSERT_EQ(tick.frame.cycle, after["cycle"].get<int>());
            ASSERT_EQ(tick.frame.robotCount, after["count"].get<int>());
            // A robot is drawn where the tick before left it.
            const json& before = lines[size_t(t)]["robots"];
            // The robots drawn are those from before the tick, while robotCount above is the
            // number after it, so the two differ in a tick that changes the number of robots.
            ASSERT_EQ(tick.frame.drawn.size(), before.size()) << "tick " << t;
            for (size_t i = 0; i < before.size(); ++i) {
                // Exact, without a tolerance: replay and trace must hold the same float, and robot
                // i must be the same robot in both, so their order counts too.
                ASSERT_EQ(tick.frame.drawn[i].x, before[i]["x"].get<float>()) << "tick " << t << " robot " << i;
                ASSERT_EQ(tick.frame.drawn[i].y, before[i]["y"].get<float>()) << "tick " << t << " robot " << i;
                ASSERT_EQ(tick.frame.drawn[i].colour, before[i]["colour"].get<int>());
            }
        }
        ASSERT_FALSE(replay.ranking().empty());
        EXPECT_EQ(replay.ranking()[0].kind, lines.back()["ranking"][0]["kind"]);
    }
}

TEST_F(Record, TournamentWritesAReplayPerRun) {
    const std::string file = battle();
    // Rotated, each seed's runs are told apart by their rotation; in the
    // roster's order alone, by the seed.
    for (const bool rotate : {true, false}) {
        SCOPED_TRACE(rotate ? "rotated" : "not rotated");
        // Clears the replays of the pass before, which would otherwise be counted at the end of
        // this one.
        fs::remove_all(dir / "replays");
        std::vector<std::string> args = {file,
                                         "--runs",
                                         "3",
                                         "--seed",
                                         "40",
                                         "--jobs",
                                         "2",
                                         "--record",
                                         dir / "replays",
                                         "--results",
                                         dir / "results.json"};
        if (!rotate) args.push_back("--no-rotate");
        const TRunResult r = run(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const json results = json::parse(readFile(dir / "results.json"));
        const int rotations = results["rotations"];
        // Ties the reported rotations to the flag: more than one by default, exactly one order
        // with --no-rotate. The expected numbers below are multiples of it.
        EXPECT_EQ(rotations > 1, rotate);
        ASSERT_EQ(results["run_results"].size(), 3u * rotations);
        for (const json& run : results["run_results"]) {
            const int seed = run["seed"], rotation = run["rotation"];
            // For example 40-1 for seed 40 in rotation 1, and just 40 when not rotated. Without
            // the rotation in the name, the runs of one seed would share a file.
            const std::string name =
                rotate ? std::to_string(seed) + "-" + std::to_string(rotation) : std::to_string(seed);
            const std::string path = dir / ("replays/" + name + ".qreplay");
            ASSERT_TRUE(fs::exists(path)) << path;
            replay::TReplayFile replay(path);
            EXPECT_EQ(replay.header().seed, uint32_t(seed));
            // Each replay is matched with its own entry in the results by seed and by length, so
            // replays swapped between parallel jobs show up, unless two runs agree in both.
            EXPECT_EQ(replay.tickCount(), run["cycles"].get<int>());
        }
        // Counts every entry of the folder, so a stray or temporary file left there fails the test
        // as well.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir / "replays"), fs::directory_iterator()), 3 * rotations);
    }
}

TEST_F(Record, ATournamentsReplaysNeverNameItsInputsOrOutputs) {
    const std::string file = battle();
    const std::string text = readFile(file);
    fs::create_directories(dir / "replays");
    // Seeds 40 and 41 are run, each in its rotations from 0, so 41-1 is a name that only the
    // second seed takes. The check must therefore cover all the runs to come, not just the first.
    ASSERT_EQ(::link(file.c_str(), (dir / "replays/41-1.qreplay").c_str()), 0);
    // The second case gives no seed, so its 7.qreplay rests on the seed used when none is set. Its
    // folder "sub" has not been made yet, and the results' path reaches it by a detour, so the
    // comparison cannot rely on existing files.
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::string fault;
    } cases[] = {
        {"over the scenario through a hard link",
         {file, "--runs", "2", "--seed", "40", "--record", dir / "replays"},
         "it would write over the scenario (41-1.qreplay)"},
        {"over the results, not rotated",
         {file, "--runs", "2", "--no-rotate", "--record", dir / "sub", "--results", dir / "sub/../sub/7.qreplay"},
         "it would write over --results (7.qreplay)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TRunResult r = run(c.args);
        // Found before the tournament starts: a usage error that names the flag and the file, with
        // the scenario left as it was.
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_NE(r.err.find("--record "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.fault), std::string::npos) << r.err;
        EXPECT_EQ(readFile(file), text);
    }
    // Other names in the folder are no hindrance.
    fs::remove(dir / "replays/41-1.qreplay");
    // Looks much like a replay's name but is none that a run would write, so it must not stop the
    // tournament.
    dir.write("replays/notes-1.qreplay.txt", "");
    const TRunResult fine = run({file, "--runs", "2", "--seed", "40", "--ticks", "50", "--record", dir / "replays"});
    EXPECT_EQ(fine.exitCode, 0) << fine.err;
}

TEST_F(Record, FlagsAreChecked) {
    const std::string file = battle();
    const TRunResult brainsAlone = run({file, "--record-brains"});
    EXPECT_EQ(brainsAlone.exitCode, 2);
    EXPECT_NE(brainsAlone.err.find("--record"), std::string::npos) << brainsAlone.err;
    // The folder is missing, so the replay cannot be created. That must fail the command with a
    // message rather than run the battle unrecorded.
    const TRunResult unwritable = run({file, "--record", dir / "no/such/folder/run.qreplay"});
    EXPECT_NE(unwritable.exitCode, 0);
    EXPECT_NE(unwritable.err.find("cannot open"), std::string::npos) << unwritable.err;
}

// --record-limit: the replay stops growing there, the run ends with the
// recording's message as on a full disk, and the run itself is unchanged.
TEST_F(Record, ALimitedRecordingStopsWithItsMessageAndTheRunGoesOn) {
    // Long lives, so that the ticks take most of the file.
    grellox("red.so");
    grellox("blue.so");
    const std::string file =
        scenario({{"width", 400},
                  {"height", 300},
                  {"ticks", 3000},
                  {"roster",
                   {{{"plugin", "red.so"}, {"number", 8}, {"colour", "Rosso"}, {"energy", 100000}},
                    {{"plugin", "blue.so"}, {"number", 8}, {"colour", "Blu"}, {"energy", 100000}}}}});
    // The reference without a recording: its standard output is compared with that of the limited
    // run.
    const TRunResult plain = run({file, "--seed", "3"});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    const std::string whole = dir / "whole.qreplay";
    ASSERT_EQ(run({file, "--seed", "3", "--record", whole, "--record-brains"}).exitCode, 0);
    // Half way between the file's header and its whole.
    const std::string header = dir / "header.qreplay";
    // A replay of a single tick stands in for the size of the header, which is not known here.
    ASSERT_EQ(run({file, "--seed", "3", "--ticks", "1", "--record", header, "--record-brains"}).exitCode, 0);
    // Above the header, so that some ticks fit, and below the whole, so that the limit is surely
    // reached: with 1000 and 200 bytes it would be 600. Measured sizes keep this true when the
    // format changes.
    const uint64_t limit = (fs::file_size(whole) + fs::file_size(header)) / 2;
    const std::string path = dir / "limited.qreplay";
    const TRunResult limited =
        run({file, "--seed", "3", "--record", path, "--record-brains", "--record-limit", std::to_string(limit)});
    // The battle is played to its end, yet the status is 1, so that a script notices the
    // incomplete replay.
    EXPECT_EQ(limited.exitCode, 1);
    EXPECT_NE(limited.err.find("recording failed: " + path + ": the replay reached its size limit of " +
                               std::to_string(limit) + " bytes"),
              std::string::npos)
        << limited.err;
    EXPECT_EQ(limited.out, plain.out);  // the same summary, the same result
    EXPECT_LE(fs::file_size(path), limit);
    // A replay cut off at the limit must still open and hold whole ticks, though fewer than the
    // full one.
    const replay::TReplayFile replay(path);
    const replay::TReplayFile full(whole);
    EXPECT_GT(replay.tickCount(), 0);
    EXPECT_LT(replay.tickCount(), full.tickCount());
    // A tournament's runs each stop at the limit and go on.
    const TRunResult tournament = run({file, "--runs", "2", "--seed", "3", "--jobs", "2", "--record", dir / "replays",
                                       "--record-brains", "--record-limit", std::to_string(limit)});
    // Unlike the single run, a tournament succeeds although its recordings were cut short; the
    // message for each run goes to standard error.
    EXPECT_EQ(tournament.exitCode, 0) << tournament.err;
    EXPECT_NE(tournament.err.find("run with seed 3: recording failed"), std::string::npos) << tournament.err;
    int replays = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(dir / "replays")) {
        // The limit holds for each replay by itself, not for the folder as a whole.
        EXPECT_LE(e.file_size(), limit) << e.path();
        ++replays;
    }
    EXPECT_GE(replays, 2);  // every run of the tournament recorded
}

TEST_F(Record, TheLimitIsChecked) {
    const std::string file = battle();
    // The first value is valid but has no recording to limit. The others are zero, negative and
    // not a number, and the message must name the option at fault.
    const struct {
        std::vector<std::string> args;
        const char* said;
    } cases[] = {
        {{"--record-limit", "100000"}, "needs --record"},
        {{"--record", "run.qreplay", "--record-limit", "0"}, "--record-limit"},
        {{"--record", "run.qreplay", "--record-limit", "-5"}, "--record-limit"},
        {{"--record", "run.qreplay", "--record-limit", "lots"}, "--record-limit"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {file};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const TRunResult r = run(args);
        EXPECT_EQ(r.exitCode, 2) << c.args.back() << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    }
    EXPECT_NE(run({"--help"}).out.find("--record-limit"), std::string::npos);
}

// Short of memory (a cap on the process's address space, from too small for
// a thread up to plenty), a recorded run ends as a failed run does, with a
// message and exit status 1, or with its whole recording: never with an
// abort. Threads that could not start, a packer or a batch without memory
// used to end the program.
TEST_F(Record, ShortOfMemoryEndsWithAMessageNotAnAbort) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than any cap leaves";
#else
    const std::string file = battle();
    const std::string path = dir / "run.qreplay";
    bool failed = false;
    // From caps that are too small up to one that must do. The steps are fine because different
    // allocations and thread starts fail at different sizes.
    for (const int megabytes : {20, 24, 28, 32, 36, 40, 44, 48, 52, 56, 60, 64, 200}) {
        SCOPED_TRACE(std::to_string(megabytes) + " MB");
        // Otherwise a replay left by an earlier cap could pass for this one's.
        fs::remove(path);
        // ulimit -v takes kilobytes, so 20 MB become 20480. The shell receives the program as $0
        // and its arguments as $@, which spares any quoting of paths; exec puts the program in the
        // shell's place, so the signal and exit status seen here are its own.
        const TRunResult r =
            runProgram("/bin/sh", {"-c", "ulimit -v " + std::to_string(megabytes * 1024) + " && exec \"$0\" \"$@\"",
                                   QUARVEX_RUN, file, "--unguarded", "--seed", "3", "--record", path});
        // An abort would end the process by SIGABRT and show here as a signal.
        ASSERT_EQ(r.signal, 0) << r.err;
        // Success is believed only if the replay is complete: the ranking comes after the ticks,
        // so a recording cut short would lack it.
        if (r.exitCode == 0) {
            replay::TReplayFile replay(path);
            EXPECT_GT(replay.tickCount(), 0);
            EXPECT_FALSE(replay.ranking().empty());
        } else {
            failed = true;
            EXPECT_EQ(r.exitCode, 1) << r.err;
            // The message must be the first thing on standard error, not follow the runtime's own
            // complaint about an uncaught exception.
            EXPECT_EQ(r.err.rfind("quarvex-run: ", 0), 0u) << r.err;
        }
        // The largest cap has to succeed; otherwise a program that failed at every size would
        // pass.
        if (megabytes == 200) {
            EXPECT_EQ(r.exitCode, 0) << r.err;
        }
    }
    // The caps reach low enough to fail.
    EXPECT_TRUE(failed);
#endif
}

}  // namespace
}  // namespace quarvex::testing
