// quarvex-run --runs: runs in worker processes, their statistics, their
// isolation from one another.
#include <filesystem>
#include <map>
#include <set>

#include "runner_fixture.h"

namespace quarvex::testing {
namespace {

namespace fs = std::filesystem;

// Splits at newlines and drops whatever follows the last one: "a\nb" gives only "a". A count of
// one therefore means one finished line, not that nothing comes after it.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

class Tournament : public RunnerTest {
protected:
    // Three copies of grellox; with a rotation, the roster turned so that
    // that entry comes first, in a file of its own.
    std::string threeColours(int rotation = -1) {
        grellox("red.so");
        grellox("blue.so");
        grellox("green.so");
        json roster = {{{"plugin", "red.so"}, {"number", 8}, {"colour", "Rosso"}, {"energy", 300}},
                       {{"plugin", "blue.so"}, {"number", 8}, {"colour", "Blu"}, {"energy", 300}},
                       {{"plugin", "green.so"}, {"number", 8}, {"colour", "Verde"}, {"energy", 300}}};
        json turned = json::array();
        for (std::size_t k = 0; k < roster.size(); ++k)
            turned.push_back(roster[(k + std::max(rotation, 0)) % roster.size()]);
        return scenario({{"width", 400}, {"height", 300}, {"ticks", 3000}, {"roster", turned}},
                        rotation < 0 ? "scenario.json" : "rotated-" + std::to_string(rotation) + ".json");
    }
};

// Four seeds, each in the three rotations of the roster: twelve runs,
// numbered seed by seed.
TEST_F(Tournament, ResultsDoNotDependOnTheNumberOfJobs) {
    const std::string file = threeColours();
    const TRunResult one = run({file, "--runs", "4", "--seed", "500", "--jobs", "1", "--results", dir / "one.json"});
    const TRunResult four = run({file, "--runs", "4", "--seed", "500", "--jobs", "4", "--results", dir / "four.json"});
    ASSERT_EQ(one.exitCode, 0) << one.err;
    ASSERT_EQ(four.exitCode, 0) << four.err;
    EXPECT_EQ(readFile(dir / "one.json"), readFile(dir / "four.json"));
    EXPECT_EQ(one.out, four.out);

    const json results = json::parse(readFile(dir / "one.json"));
    EXPECT_EQ(results["first_seed"], 500);
    EXPECT_EQ(results["seeds"], 4);
    EXPECT_EQ(results["rotations"], 3);
    EXPECT_EQ(results["completed"], 12);
    ASSERT_EQ(results["run_results"].size(), 12u);
    for (int k = 0; k < 12; ++k) {
        const json& r = results["run_results"][k];
        EXPECT_EQ(r["run"], k);
        EXPECT_EQ(r["seed"], 500 + k / 3);
        EXPECT_EQ(r["rotation"], k % 3);
        EXPECT_EQ(r["ranking"].size(), 3u);
    }
    EXPECT_NE(one.out.find("12 runs, 4 seeds from 500 to 503 (repeat with --seed 500) in 3 row orders"),
              std::string::npos)
        << one.out;
    // Every kind took part in every run; the wins add up to the runs.
    ASSERT_EQ(results["kinds"].size(), 3u);
    int wins = 0;
    double previousPlace = 0.0;
    for (const json& kind : results["kinds"]) {
        EXPECT_EQ(kind["runs"], 12);
        wins += kind["wins"].get<int>();
        EXPECT_GE(kind["mean_place"].get<double>(), previousPlace);
        previousPlace = kind["mean_place"];
        const json& ci = kind["lastdeath"]["ci95"];
        ASSERT_EQ(ci.size(), 2u);
        EXPECT_LE(ci[0].get<double>(), kind["lastdeath"]["mean"].get<double>());
        EXPECT_GE(ci[1].get<double>(), kind["lastdeath"]["mean"].get<double>());
    }
    EXPECT_EQ(wins, 12);

    // Run 7 (seed 502, rotation 1) is the single run with seed 502 of the
    // roster that starts with its second entry.
    const std::string turned = threeColours(1);
    const TRunResult single = run({turned, "--seed", "502", "--trace", dir / "502.jsonl"});
    ASSERT_EQ(single.exitCode, 0) << single.err;
    const std::vector<json> trace = readLines(dir / "502.jsonl");
    const json& ranking = results["run_results"][7]["ranking"];
    for (std::size_t place = 0; place < 3; ++place) EXPECT_EQ(trace.back()["ranking"][place], ranking[place]);
    EXPECT_EQ(trace[trace.size() - 2]["cycle"], results["run_results"][7]["cycles"]);


    // Not a terminal: standard error holds the closing line alone.
    const std::vector<std::string> err = linesOf(four.err);
    ASSERT_EQ(err.size(), 1u) << four.err;
    EXPECT_NE(err[0].find("12 runs"), std::string::npos);
    EXPECT_NE(err[0].find("12 completed, 0 failed"), std::string::npos);
    // The table names the seeds, so that the tournament can be repeated.
    EXPECT_NE(one.out.find("--seed 500"), std::string::npos) << one.out;
}

// Two copies of one mind differ only in their starting rows. In the roster's
// order alone the first row wins almost every run; over every rotation each
// copy starts in each row equally often, and wins about as often.
TEST_F(Tournament, RotationMakesIdenticalKindsWinAboutEqually) {
    grellox("first.so");
    grellox("second.so");
    const std::string file = scenario({{"ticks", 3000},
                                       {"roster",
                                        {{{"plugin", "first.so"}, {"number", 20}, {"colour", "Rosso"}},
                                         {{"plugin", "second.so"}, {"number", 20}, {"colour", "Blu"}}}}});
    const auto winsOf = [](const json& results) {
        std::map<std::string, int> wins;
        for (const json& kind : results["kinds"]) wins[kind["kind"]] = kind["wins"];
        return wins;
    };
    const TRunResult rotated = run({file, "--runs", "10", "--seed", "1", "--results", dir / "rotated.json"});
    ASSERT_EQ(rotated.exitCode, 0) << rotated.err;
    const json both = json::parse(readFile(dir / "rotated.json"));
    EXPECT_EQ(both["runs"], 20);
    std::map<std::string, int> wins = winsOf(both);
    EXPECT_EQ(wins["first.so"] + wins["second.so"], 20);
    EXPECT_LE(std::abs(wins["first.so"] - wins["second.so"]), 4) << rotated.out;
    // Each seed's two runs started each kind in the first row once.
    for (int k = 0; k < 20; k += 2) {
        const json& a = both["run_results"][k];
        const json& b = both["run_results"][k + 1];
        EXPECT_EQ(a["seed"], b["seed"]);
        EXPECT_EQ(a["rotation"], 0);
        EXPECT_EQ(b["rotation"], 1);
    }
    EXPECT_NE(rotated.out.find("in 2 row orders"), std::string::npos) << rotated.out;

    // --no-rotate: the runs of old, one per seed, each the single run of its
    // seed, and the first row's advantage plain to see.
    const TRunResult plain = run({file, "--runs", "10", "--seed", "1", "--no-rotate", "--results", dir / "plain.json"});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    const json once = json::parse(readFile(dir / "plain.json"));
    EXPECT_EQ(once["runs"], 10);
    EXPECT_EQ(once["rotations"], 1);
    EXPECT_GE(winsOf(once)["first.so"], 8) << plain.out;
    EXPECT_NE(plain.out.find("in 1 row order (not rotated)"), std::string::npos) << plain.out;
    ASSERT_EQ(run({file, "--seed", "4", "--results", dir / "single.json"}).exitCode, 0);
    json single = json::parse(readFile(dir / "single.json"))["run_results"][0];
    json fourth = once["run_results"][3];
    fourth.erase("run");
    single.erase("run");
    EXPECT_EQ(fourth, single);
}

TEST_F(Tournament, RunThatCrashesInAMindFailsAloneWithItsSeed) {
    grellox("red.so");
    dir.copy(CRASH_MIND_PATH, "crash.so");
    const std::string file = scenario({{"ticks", 200},
                                       {"roster",
                                        {{{"plugin", "crash.so"}, {"number", 1}, {"colour", "Blu"}},
                                         {{"plugin", "red.so"}, {"number", 3}, {"colour", "Rosso"}}}}});
    constexpr int kRuns = 10;
    constexpr int kFirstSeed = 40;
    // Unguarded: a guarded mind that crashes only stops its own robots.
    const TRunResult r = run({file, "--unguarded", "--no-rotate", "--runs", std::to_string(kRuns), "--seed",
                              std::to_string(kFirstSeed), "--jobs", "3", "--results", dir / "results.json"});
    EXPECT_EQ(r.exitCode, 1) << r.err;

    // Which seeds crash is learnt from single runs, which have no guard.
    std::set<int> crashing;
    for (int k = 0; k < kRuns; ++k) {
        const TRunResult single = run({file, "--unguarded", "--seed", std::to_string(kFirstSeed + k)});
        if (single.exitCode != 0 || single.signal != 0) crashing.insert(kFirstSeed + k);
    }
    ASSERT_FALSE(crashing.empty());
    ASSERT_LT(crashing.size(), static_cast<std::size_t>(kRuns));

    const json results = json::parse(readFile(dir / "results.json"));
    std::set<int> failed;
    for (const json& run : results["run_results"]) {
        const int seed = run["seed"];
        if (run["status"] == "failed") {
            failed.insert(seed);
            EXPECT_FALSE(run["failure"].get<std::string>().empty());
            EXPECT_NE(r.out.find("seed " + std::to_string(seed) + ":"), std::string::npos) << r.out;
            EXPECT_NE(r.err.find("(seed " + std::to_string(seed) + ") failed"), std::string::npos) << r.err;
        } else {
            EXPECT_EQ(run["status"], "completed");
            EXPECT_EQ(run["ranking"].size(), 2u);
        }
    }
    EXPECT_EQ(failed, crashing);
    EXPECT_EQ(results["failed"], crashing.size());
    EXPECT_EQ(results["completed"], kRuns - crashing.size());
    // Only the completed runs count.
    for (const json& kind : results["kinds"]) EXPECT_EQ(kind["runs"], kRuns - crashing.size());
}

// The counter mind's robot dies in cycle 101 only if its library starts
// every run with a fresh counter.
TEST_F(Tournament, PluginGlobalsDoNotLeakFromRunToRun) {
    dir.copy(COUNTER_MIND_PATH, "counter.so");
    const std::string file = scenario({{"roster", {{{"plugin", "counter.so"}, {"number", 1}}}}});
    // With one job the six runs follow one another, and with two they can overlap, so a counter
    // carried over or shared would show as a cycle other than 101.
    for (const char* jobs : {"1", "2"}) {
        SCOPED_TRACE(std::string("jobs ") + jobs);
        const TRunResult r = run({file, "--runs", "6", "--seed", "1", "--jobs", jobs, "--results", dir / "c.json"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const json results = json::parse(readFile(dir / "c.json"));
        ASSERT_EQ(results["run_results"].size(), 6u);
        for (const json& run : results["run_results"]) {
            EXPECT_EQ(run["cycles"], 101);
            EXPECT_EQ(run["ranking"][0]["lastdeath"], 101);
        }
        // Six is an even count, so this is the mean of the middle pair, both 101.
        EXPECT_EQ(results["kinds"][0]["lastdeath"]["median"], 101.0);
    }
}

TEST_F(Tournament, PluginThatDoesNotBindIsReportedOnce) {
    grellox("red.so");
    // The file exists but is no shared library, so it is the loading that fails, not the search
    // for the file.
    dir.write("text.so", "not a library");
    const std::string file = scenario(
        {{"ticks", 50}, {"roster", {{{"plugin", "text.so"}, {"number", 2}}, {{"plugin", "red.so"}, {"number", 2}}}}});
    const TRunResult r = run({file, "--runs", "5", "--jobs", "2"});
    // A plug-in that does not bind fails neither its runs nor the tournament.
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string message = "text.so: La dll su riportata non e' di tipo Quarvex!";
    const std::size_t at = r.err.find(message);
    ASSERT_NE(at, std::string::npos) << r.err;
    // The search resumes one character past the first match, so a repeat from another of the five
    // runs or from the second job would be found.
    EXPECT_EQ(r.err.find(message, at + 1), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("text.so"), std::string::npos) << r.out;
}

TEST_F(Tournament, SingleRunIsTheSameWithOrWithoutRuns) {
    const std::string file = threeColours();
    ASSERT_EQ(run({file, "--seed", "9", "--ticks", "40", "--trace", dir / "a.jsonl"}).exitCode, 0);
    const TRunResult r = run(
        {file, "--seed", "9", "--ticks", "40", "--runs", "1", "--trace", dir / "b.jsonl", "--results", dir / "b.json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(readFile(dir / "a.jsonl"), readFile(dir / "b.jsonl"));
    EXPECT_NE(r.out.find("Cycles run: 40"), std::string::npos) << r.out;
    // Its results file holds the one run, ranked as the trace ranks it.
    const json results = json::parse(readFile(dir / "b.json"));
    ASSERT_EQ(results["run_results"].size(), 1u);
    EXPECT_EQ(results["run_results"][0]["seed"], 9);
    EXPECT_EQ(results["run_results"][0]["cycles"], 40);
    const json traced = readLines(dir / "b.jsonl").back()["ranking"];
    for (std::size_t place = 0; place < 3; ++place)
        EXPECT_EQ(results["run_results"][0]["ranking"][place], traced[place]);
}

TEST_F(Tournament, BadInputIsRefusedBeforeAnyRun) {
    const std::string file = threeColours();
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> expected;
    } cases[] = {
        {{file, "--runs", "3", "--trace", dir / "t.jsonl"}, {"--trace", "--runs 3"}},
        {{file, "--runs", "0"}, {"--runs"}},
        {{file, "--runs", "3", "--jobs", "0"}, {"--jobs"}},
        {{file, "--runs", "3", "--seed", "4294967294"}, {"--seed", "32 bits"}},
        {{file, "--runs", "3", "--results", dir / "no/such/folder/r.json"}, {"r.json", "cannot write"}},
        {{dir / "missing.json", "--runs", "3"}, {"missing.json"}},
    };
    for (const auto& c : cases) {
        const TRunResult r = run(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.expected[0];
        EXPECT_EQ(r.out, "");
        for (const auto& part : c.expected) EXPECT_NE(r.err.find(part), std::string::npos) << part << " in " << r.err;
        // Refused before the first run: no closing line of a tournament.
        EXPECT_EQ(r.err.find("runs in"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir / "t.jsonl"));
    }
    // The seed from the file counts as well.
    const std::string late =
        scenario({{"seed", 4294967295u}, {"roster", {{{"plugin", "red.so"}, {"number", 1}}}}}, "late.json");
    const TRunResult r = run({late, "--runs", "2"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("late.json"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace quarvex::testing
