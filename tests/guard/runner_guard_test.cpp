// quarvex-run with guarded minds: a faulting plug-in is reported on standard
// error and in the trace, and the run goes on; with well-behaved plug-ins a
// guarded run writes the same trace as an unguarded one.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace quarvex::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using quarvex::testing::readFile;

class RunnerGuard : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/quarvex-run-guard-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        fs::copy_file(GRELLOX_PATH, dir / "grellox.so");
        for (const char* m : {"null", "fork", "loop", "counter"})
            fs::copy_file(std::string(GUARD_MINDS_DIR) + "/" + m + "_mind.so", dir / (std::string(m) + "_mind.so"));
    }
    void TearDown() override { fs::remove_all(dir); }

    // Writes the scenario, runs quarvex-run on it from dir with a trace, and
    // returns its exit status; stderr goes to err.txt.
    int run(const json& roster, const std::string& trace, const std::string& extra) {
        const json scenario = {{"width", 400}, {"height", 300}, {"seed", 11}, {"ticks", 40}, {"roster", roster}};
        std::ofstream(dir / "scenario.json") << scenario.dump();
        const std::string command = "cd '" + dir.string() + "' && '" + QUARVEX_RUN + "' scenario.json --trace " +
                                    trace + " " + extra + " > out.txt 2> err.txt < /dev/null";
        return std::system(command.c_str());
    }

    // A tournament of `runs` runs; returns the exit status, stderr in err.txt.
    int tournament(const json& roster, int runs, const std::string& extra) {
        const json scenario = {{"width", 400}, {"height", 300}, {"seed", 11}, {"ticks", 60}, {"roster", roster}};
        std::ofstream(dir / "scenario.json") << scenario.dump();
        const std::string command = "cd '" + dir.string() + "' && '" + QUARVEX_RUN + "' scenario.json --runs " +
                                    std::to_string(runs) + " --jobs 2 " + extra + " > out.txt 2> err.txt < /dev/null";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::vector<json> lines(const std::string& trace) {
        std::vector<json> parsed;
        std::istringstream in(readFile(dir / trace));
        for (std::string line; std::getline(in, line);) parsed.push_back(json::parse(line));
        return parsed;
    }

    fs::path dir;
};

TEST_F(RunnerGuard, FaultIsReportedAndTheRunGoesOn) {
    struct TCase {
        const char* plugin;
        const char* cause;         // the host's finding
        const char* workerReport;  // what the worker named, as a regular expression; "" none
    };
    for (const TCase& c : {TCase{"null_mind.so", "SIGSEGV", ""}, TCase{"fork_mind.so", "SIGSYS", "clone|fork|vfork"}}) {
        const json roster = {{{"plugin", "grellox.so"}, {"number", 3}, {"colour", "Rosso"}},
                             {{"plugin", c.plugin}, {"number", 2}, {"colour", "Blu"}},
                             {{"plugin", "counter_mind.so"}, {"number", 2}, {"colour", "Verde"}}};
        ASSERT_EQ(run(roster, "trace.jsonl", "--mind-timeout 1"), 0) << readFile(dir / "err.txt");

        const std::string err = readFile(dir / "err.txt");
        const std::string report =
            *c.workerReport ? " \\((" + std::string(c.workerReport) + "), reported by the worker\\)" : "";
        EXPECT_THAT(err, ::testing::ContainsRegex(std::string("quarvex-run: ") + c.plugin +
                                                  ": cycle 1, slot 3: " + c.cause + report + "\n"));
        int faults = 0, states = 0;
        for (const json& line : lines("trace.jsonl")) {
            if (line.contains("fault")) {
                ++faults;
                json fault = line["fault"];
                EXPECT_THAT(fault.value("worker_report", ""), ::testing::MatchesRegex(c.workerReport));
                fault.erase("worker_report");
                EXPECT_EQ(fault, (json{{"plugin", c.plugin}, {"cycle", 1}, {"slot", 3}, {"cause", c.cause}}));
            } else if (line.contains("cycle")) {
                ++states;
            }
        }
        EXPECT_EQ(faults, 1) << c.plugin;
        EXPECT_EQ(states, 41) << c.plugin;  // the state after population and after each of 40 ticks
    }
}

TEST_F(RunnerGuard, GuardedAndUnguardedTracesAreIdentical) {
    const json roster = {{{"plugin", "grellox.so"}, {"number", 8}, {"colour", "Rosso"}},
                         {{"plugin", "counter_mind.so"}, {"number", 8}, {"colour", "Blu"}}};
    ASSERT_EQ(run(roster, "guarded.jsonl", ""), 0) << readFile(dir / "err.txt");
    ASSERT_EQ(run(roster, "unguarded.jsonl", "--unguarded"), 0) << readFile(dir / "err.txt");
    const std::string guarded = readFile(dir / "guarded.jsonl");
    EXPECT_GT(guarded.size(), 1000u);
    EXPECT_EQ(guarded, readFile(dir / "unguarded.jsonl"));
}

// In a tournament every run guards its minds as a single run does: a mind
// that faults stops its own robots, the run goes on and completes, and its
// entry in the results file names the fault.
TEST_F(RunnerGuard, TournamentRunWithAFaultingMindGoesOn) {
    struct TCase {
        const char* plugin;
        const char* cause;
    };
    for (const TCase& c : {TCase{"null_mind.so", "SIGSEGV"}, TCase{"loop_mind.so", "time limit"}}) {
        const json roster = {{{"plugin", "grellox.so"}, {"number", 3}, {"colour", "Rosso"}},
                             {{"plugin", c.plugin}, {"number", 2}, {"colour", "Blu"}}};
        EXPECT_EQ(tournament(roster, 3, "--no-rotate --mind-timeout 1 --results faults.json"), 0)
            << readFile(dir / "err.txt");
        const json results = json::parse(readFile(dir / "faults.json"));
        EXPECT_EQ(results["completed"], 3);
        EXPECT_EQ(results["kinds"][1]["kind"], c.plugin);
        EXPECT_EQ(results["kinds"][1]["faulted_runs"], 3);
        EXPECT_EQ(results["kinds"][0]["wins"], 3);
        for (const json& run : results["run_results"]) {
            EXPECT_EQ(run["status"], "completed");
            EXPECT_EQ(run["faults"],
                      json::array({{{"plugin", c.plugin}, {"cycle", 1}, {"slot", 3}, {"cause", c.cause}}}))
                << run.dump();
            // Its robots stood still and may well have outlived grellox's:
            // the fault ranks it last all the same.
            ASSERT_EQ(run["ranking"].size(), 2u);
            EXPECT_EQ(run["ranking"][1]["kind"], c.plugin);
            EXPECT_EQ(run["ranking"][1]["fault_cycle"], 1);
            EXPECT_FALSE(run["ranking"][0].contains("fault_cycle"));
        }
    }
    // Well-behaved minds: the guarded tournament ranks exactly as the unguarded one.
    const json roster = {{{"plugin", "grellox.so"}, {"number", 6}, {"colour", "Rosso"}},
                         {{"plugin", "counter_mind.so"}, {"number", 6}, {"colour", "Blu"}}};
    ASSERT_EQ(tournament(roster, 4, "--results guarded.json"), 0) << readFile(dir / "err.txt");
    ASSERT_EQ(tournament(roster, 4, "--unguarded --results unguarded.json"), 0) << readFile(dir / "err.txt");
    EXPECT_GT(readFile(dir / "guarded.json").size(), 100u);
    EXPECT_EQ(readFile(dir / "guarded.json"), readFile(dir / "unguarded.json"));
}

// Each run of a tournament with enough jobs to fill the machine keeps its
// workers on one core of its own, and a library of energy sources binds in
// every run as it would in a worker of its own: the results are the
// unguarded ones, whatever the jobs.
TEST_F(RunnerGuard, TournamentRunsArePinnedAndMatchUnguardedAtAnyJobs) {
    fs::copy_file(std::string(GUARD_MINDS_DIR) + "/cores_mind.so", dir / "cores_mind.so");
    fs::copy_file(GRELLOX_PATH, dir / "food.so");
    std::ofstream(dir / "broken.so") << "not a library\n";
    const json roster = {{{"plugin", "grellox.so"}, {"number", 8}, {"colour", "Rosso"}},
                         {{"plugin", "cores_mind.so"}, {"number", 4}, {"colour", "Blu"}},
                         {{"plugin", "food.so"}, {"number", 5}, {"colour", "Verde"}, {"source", true}},
                         {{"plugin", "broken.so"}, {"number", 2}, {"colour", "Giallo"}, {"source", true}}};
    const json scenario = {{"width", 400}, {"height", 300}, {"seed", 11}, {"ticks", 80}, {"roster", roster}};
    std::ofstream(dir / "scenario.json") << scenario.dump();
    auto tournament = [&](const std::string& extra, const std::string& results) {
        const std::string command = "cd '" + dir.string() + "' && '" + QUARVEX_RUN + "' scenario.json --runs 5 " +
                                    extra + " --results " + results + " > out.txt 2> err.txt < /dev/null";
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << readFile(dir / "err.txt");
        return readFile(dir / results);
    };
    // The library that is no plug-in is refused, and its robots not placed
    // (robots_left in the results), guarded as unguarded.
    const std::string refused = "quarvex-run: broken.so: La dll su riportata non e' di tipo Quarvex!";
    const std::string unguarded = tournament("--jobs 2 --unguarded", "unguarded.json");
    ASSERT_GT(unguarded.size(), 100u);
    EXPECT_NE(readFile(dir / "err.txt").find(refused), std::string::npos);
    for (const char* jobs : {"--jobs 1", "--jobs 3", "--jobs 40"}) {
        SCOPED_TRACE(jobs);
        fs::remove_all(dir / "output");
        EXPECT_EQ(tournament(std::string(jobs) + " --mind-output output", "guarded.json"), unguarded);
        EXPECT_NE(readFile(dir / "err.txt").find(refused), std::string::npos);
        // With 40 jobs all 20 runs (5 seeds, 4 rotations) go at once: pinned
        // when that is more than half of this machine's cores. Fewer runs
        // are free to move.
        cpu_set_t mine;
        CPU_ZERO(&mine);
        ASSERT_EQ(sched_getaffinity(0, sizeof mine, &mine), 0);
        if (std::string(jobs) != "--jobs 40" || 2 * 20 <= CPU_COUNT(&mine)) continue;
        for (int run = 0; run < 5; ++run) {
            EXPECT_EQ(readFile(dir / "output" / ("cores_mind.so.run" + std::to_string(run) + ".txt")), "cores 1\n")
                << "run " << run;
        }
    }
}

}  // namespace
}  // namespace quarvex::test
