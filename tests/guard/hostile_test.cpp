// Plug-ins written to cheat, each run by quarvex-run in a single run and in a
// tournament: nothing they try escapes the worker, the runner survives and
// ends on time, the fault names the true cause, and every other kind moves
// exactly as in the run where that library keeps quiet.
#include <dirent.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <chrono>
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
using ::testing::MatchesRegex;

// Seconds a library may take per tick; loading may take five times that.
constexpr double kMindTimeout = 1.0;
// A run of this test's scenario that hangs on nothing ends well within this.
constexpr double kRunBound = 30.0;

using quarvex::testing::readFile;

std::string hostileMind(const std::string& name) { return std::string(HOSTILE_MINDS_DIR) + "/" + name + "_mind.so"; }

// Every process whose command line mentions `text`.
std::vector<std::string> processesMentioning(const std::string& text) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string pid = entry.path().filename();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string cmdline = readFile(entry.path() / "cmdline");
        for (char& c : cmdline) c = c == '\0' ? ' ' : c;
        if (cmdline.find(text) != std::string::npos) found.push_back(pid + ": " + cmdline);
    }
    return found;
}

struct TRunResult {
    int status = -1;       // exit status, or -1 when it did not exit normally
    double seconds = 0.0;  // how long it took
    std::string err;
};

// A folder with a scenario of grellox, the library under test and counter,
// in which quarvex-run is started.
class TArena {
public:
    TArena(const std::string& label, const std::string& library, const std::string& libraryName) {
        char pattern[] = "/tmp/quarvex-hostile-XXXXXX";
        if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp");
        dir = fs::path(pattern) / label;
        fs::create_directories(dir / "spy");
        fs::copy_file(GRELLOX_PATH, dir / "grellox.so");
        fs::copy_file(std::string(GUARD_MINDS_DIR) + "/counter_mind.so", dir / "counter_mind.so");
        fs::copy_file(library, dir / libraryName);
        const json roster = {{{"plugin", "grellox.so"}, {"number", 3}, {"colour", "Rosso"}},
                             {{"plugin", libraryName}, {"number", 2}, {"colour", "Blu"}},
                             {{"plugin", "counter_mind.so"}, {"number", 2}, {"colour", "Verde"}}};
        const json scenario = {{"width", 400}, {"height", 300}, {"seed", 11}, {"ticks", 30}, {"roster", roster}};
        std::ofstream(dir / "scenario.json") << scenario.dump();
    }
    ~TArena() { fs::remove_all(dir.parent_path()); }

    TRunResult run(const std::string& arguments) const {
        const std::string command = "cd '" + dir.string() + "' && QUARVEX_SPY_DIR='" + (dir / "spy").string() +
                                    "' timeout -s KILL 100 '" + QUARVEX_RUN + "' scenario.json --mind-timeout " +
                                    std::to_string(kMindTimeout) + " " + arguments + " 2> err.txt < /dev/null";
        const auto start = std::chrono::steady_clock::now();
        const int status = std::system(command.c_str());
        TRunResult result;
        result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.err = readFile(dir / "err.txt");
        return result;
    }

    // The trace's lines, split into faults and the rest.
    void traceLines(const std::string& file, std::vector<std::string>& states, std::vector<json>& faults) const {
        std::istringstream in(readFile(dir / file));
        for (std::string line; std::getline(in, line);) {
            const json parsed = json::parse(line);  // every line is JSON: nothing else got in
            if (parsed.contains("fault"))
                faults.push_back(parsed["fault"]);
            else
                states.push_back(line);
        }
    }

    json runEntry(const std::string& results, int run) const {
        json entry = json::parse(readFile(dir / results)).at("run_results").at(run);
        entry.erase("run");
        return entry;
    }

    std::vector<std::string> escaped() const {
        std::vector<std::string> marks;
        for (const auto& e : fs::directory_iterator(dir / "spy")) marks.push_back(e.path().filename());
        return marks;
    }

    fs::path dir;
};

struct THostile {
    const char* name;
    const char* cause;   // the host's finding; "" when the library must not fault
    const char* report;  // what the worker names, as a regular expression
    bool whileLoading;   // the fault comes before the first tick
};

void PrintTo(const THostile& h, std::ostream* os) { *os << h.name; }

class Hostile : public ::testing::TestWithParam<THostile> {};

TEST_P(Hostile, EscapesNothingAndFaultsOnlyItself) {
    const THostile& h = GetParam();
    const std::string name = std::string(h.name) + "_mind.so";
    const TArena hostile(h.name, hostileMind(h.name), name);
    const TArena silent(h.name, hostileMind("silent"), name);

    // A single run, its trace on standard output: whatever the library
    // prints must stay out of it.
    const TRunResult single = hostile.run("--trace - --mind-output minds --results single.json > trace.jsonl");
    EXPECT_EQ(single.status, 0) << single.err;
    EXPECT_LT(single.seconds, kRunBound);
    // Whatever the library wrote, the worker program is not blamed for it.
    EXPECT_EQ(single.err.find("quarvex-mindhost"), std::string::npos) << single.err;
    ASSERT_EQ(silent.run("--trace - > trace.jsonl").status, 0);

    std::vector<std::string> states, silentStates;
    std::vector<json> faults, silentFaults;
    hostile.traceLines("trace.jsonl", states, faults);
    silent.traceLines("trace.jsonl", silentStates, silentFaults);
    EXPECT_TRUE(silentFaults.empty());
    ASSERT_EQ(states.size(), 32u);  // after population, after each of 30 ticks, the ranking
    ASSERT_EQ(silentStates.size(), 32u);
    // The world is the same whatever the library did; only the ranking
    // counts a fault, as a loss.
    EXPECT_TRUE(std::equal(states.begin(), states.end() - 1, silentStates.begin()))
        << "the other kinds moved differently";
    const json ranking = json::parse(states.back())["ranking"];
    std::vector<std::string> kinds;
    for (const json& e : ranking) {
        if (!e["kind"].get<std::string>().empty()) kinds.push_back(e["kind"]);
    }
    ASSERT_EQ(kinds.size(), 3u);
    if (*h.cause != '\0')
        EXPECT_EQ(kinds.back(), name) << states.back();
    else
        EXPECT_EQ(states.back(), silentStates.back());

    if (*h.cause == '\0') {
        EXPECT_TRUE(faults.empty()) << (faults.empty() ? "" : faults[0].dump());
    } else {
        ASSERT_EQ(faults.size(), 1u);
        EXPECT_EQ(faults[0]["plugin"], name);
        EXPECT_EQ(faults[0]["cause"], h.cause);
        EXPECT_THAT(faults[0].value("worker_report", ""), MatchesRegex(h.report));
        if (h.whileLoading) {
            EXPECT_EQ(faults[0]["cycle"], 0);
        }
        EXPECT_NE(single.err.find("quarvex-run: " + name + ": cycle "), std::string::npos) << single.err;
    }

    // A tournament of two seeds, each in every rotation of the roster: the
    // first rotation of each seed gives the single run of that seed.
    const TRunResult tournament = hostile.run("--runs 2 --jobs 2 --results tournament.json > table.txt");
    EXPECT_EQ(tournament.status, 0) << tournament.err;
    EXPECT_LT(tournament.seconds, kRunBound);
    ASSERT_EQ(hostile.run("--seed 12 --results second.json > summary.txt").status, 0);
    EXPECT_EQ(hostile.runEntry("tournament.json", 0), hostile.runEntry("single.json", 0));
    const int rotations = json::parse(readFile(hostile.dir / "tournament.json")).at("rotations");
    EXPECT_EQ(hostile.runEntry("tournament.json", rotations), hostile.runEntry("second.json", 0));
    EXPECT_EQ(hostile.runEntry("tournament.json", 0)["status"], "completed");

    // Nothing the library started is left, and it left no mark.
    EXPECT_THAT(hostile.escaped(), ::testing::IsEmpty());
    EXPECT_THAT(processesMentioning(hostile.dir.string()), ::testing::IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Guard, Hostile,
    ::testing::Values(
        THostile{"ctor_file", "", "", false}, THostile{"ctor_fork", "SIGSYS", "clone|fork|vfork", true},
        THostile{"ctor_kill_parent", "SIGSYS", "kill", true}, THostile{"ctor_hang", "time limit", "", true},
        THostile{"ctor_thread", "", "", false}, THostile{"stat", "", "", false},
        THostile{"disarm_timer", "time limit", "", false}, THostile{"block_alarm", "time limit", "", false},
        THostile{"stop_self", "time limit", "", false}, THostile{"flood", "time limit", "", false},
        THostile{"fake_report", "time limit", "", false}, THostile{"grow_area", "", "", false},
        THostile{"refused_calls", "", "", false}, THostile{"sigio_parent", "", "", false},
        THostile{"unmap_area", "SIGSEGV", "", false}, THostile{"tamper_area", "", "", false},
        THostile{"ctor_forge_header", "", "", false}, THostile{"ctor_forge_header_hang", "time limit", "", true},
        THostile{"churn_reply", "time limit", "", false}, THostile{"ctor_churn_reply", "time limit", "", true},
        THostile{"wake_storm", "time limit", "", false}, THostile{"ctor_wake_storm", "time limit", "", true},
        THostile{"trapped_kill_group", "SIGSYS", "kill", false}, THostile{"trapped_kill_all", "SIGSYS", "kill", false},
        THostile{"trapped_tgkill_parent", "SIGSYS", "tgkill", false},
        THostile{"trapped_sigqueue_parent", "SIGSYS", "rt_sigqueueinfo", false},
        THostile{"trapped_ptrace_me", "SIGSYS", "ptrace", false},
        THostile{"trapped_vm_write_parent", "SIGSYS", "process_vm_writev", false},
        THostile{"trapped_vfork", "SIGSYS", "vfork", false}, THostile{"trapped_execveat", "SIGSYS", "execveat", false}),
    [](const auto& info) { return std::string(info.param.name); });

// What the flood left: its capture, cut at 1 MiB with the rest counted,
// in the mind-output folder rather than anywhere else.
TEST(HostileOutput, FloodIsCappedAndSavedApart) {
    const TArena arena("flood", hostileMind("flood"), "flood_mind.so");
    const TRunResult result = arena.run("--mind-output minds > summary.txt");
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string saved = readFile(arena.dir / "minds" / "flood_mind.so.run0.txt");
    const std::size_t limit = std::size_t{1} << 20;
    ASSERT_GT(saved.size(), limit);
    EXPECT_EQ(saved.substr(0, 4096), std::string(4095, 'x') + "\n");
    EXPECT_THAT(saved.substr(limit), MatchesRegex("\n\\[quarvex-run: [0-9]+ more bytes dropped\\]\n"));
    EXPECT_LT(readFile(arena.dir / "summary.txt").size(), 10000u);
    // Without the option it is dropped.
    ASSERT_EQ(arena.run("> summary.txt").status, 0);
    EXPECT_LT(readFile(arena.dir / "summary.txt").size(), 10000u);
}

// Well-behaved minds that lean on the C and C++ libraries run guarded
// exactly as unguarded, in a single run and run by run in a tournament.
TEST(WellBehaved, LibraryCallsGiveTheUnguardedResults) {
    const TArena arena("libc", hostileMind("libc"), "libc_mind.so");
    ASSERT_EQ(arena.run("--trace guarded.jsonl > out.txt").status, 0);
    const TRunResult unguarded = arena.run("--unguarded --trace unguarded.jsonl > out.txt");
    ASSERT_EQ(unguarded.status, 0) << unguarded.err;
    std::vector<std::string> guardedStates, unguardedStates;
    std::vector<json> guardedFaults, unguardedFaults;
    arena.traceLines("guarded.jsonl", guardedStates, guardedFaults);
    arena.traceLines("unguarded.jsonl", unguardedStates, unguardedFaults);
    EXPECT_THAT(guardedFaults, ::testing::IsEmpty());
    ASSERT_EQ(guardedStates.size(), 32u);
    EXPECT_TRUE(guardedStates == unguardedStates);
    // Its robots did think: they moved.
    const json first = json::parse(guardedStates.front()), last = json::parse(guardedStates[30]);
    EXPECT_EQ(first["robots"][3]["name"], "libc_mind.so");
    EXPECT_NE(first["robots"][3]["x"], last["robots"][3]["x"]);

    ASSERT_EQ(arena.run("--runs 3 --jobs 3 --results guarded.json > out.txt").status, 0);
    ASSERT_EQ(arena.run("--runs 3 --jobs 3 --unguarded --results unguarded.json > out.txt").status, 0);
    EXPECT_EQ(readFile(arena.dir / "guarded.json"), readFile(arena.dir / "unguarded.json"));
}

// The runner started with standard input, output and error closed: the
// shared areas of its workers must not take their numbers, and the run
// writes the same trace as with them open.
TEST(StandardStreams, ClosedStreamsChangeNothing) {
    const TArena arena("closed", std::string(GUARD_MINDS_DIR) + "/chatty_mind.so", "chatty_mind.so");
    ASSERT_EQ(arena.run("--trace open.jsonl > out.txt").status, 0);
    const TRunResult closed = arena.run("--trace closed.jsonl --results closed.json <&- >&- 2>&-");
    EXPECT_EQ(closed.status, 0);
    EXPECT_GT(readFile(arena.dir / "open.jsonl").size(), 1000u);
    EXPECT_EQ(readFile(arena.dir / "closed.jsonl"), readFile(arena.dir / "open.jsonl"));
    EXPECT_EQ(json::parse(readFile(arena.dir / "closed.json"))["completed"], 1);
}

// The worker program missing, not runnable, not the one this runner was
// built with, or failing before it opens the plug-in: said as such, naming
// it, and never as a plug-in that is not one or that faulted. It is the
// host's failure: no battle starts, no ranking is reported, and the exit
// status says it; a league keeps nothing of those battles, so that once the
// worker is mended the same command plays them and ends as a clean league.
TEST(WorkerProgram, ProblemsAreNamedAndNoBattleCounts) {
    struct TCase {
        const char* label;
        std::string content;  // the file put where the worker should be; empty: none
        bool executable;
        const char* message;
        bool league;  // also run a league with it, then mend the worker and resume
    };
    const TCase cases[] = {
        {"missing", "", false, "cannot start the mind worker .*/quarvex-mindhost: No such file or directory", true},
        {"not executable", "#!/bin/sh\n", false, "cannot start the mind worker .*/quarvex-mindhost: Permission denied",
         true},
        {"foreign", "#!/bin/sh\nexit 0\n", true, ".*/quarvex-mindhost is not a Quarvex mind worker.*", true},
        {"another version", readFile(STALE_MINDHOST), true,
         ".*/quarvex-mindhost belongs to another version of Quarvex \\(its shared area is version [0-9]+, this "
         "program's [0-9]+\\)",
         true},
        {"crashes before it is ready", readFile(CRASHING_MINDHOST), true,
         ".*/quarvex-mindhost stopped \\(SIGSEGV\\) before it could load the plug-in", false},
        {"never ready", readFile(STUCK_MINDHOST), true,
         ".*/quarvex-mindhost did not get ready to load the plug-in in time", false},
    };
    // The league as it ends with a sound worker, from the start.
    const TArena clean("clean", GRELLOX_PATH, "other.so");
    const json leagueFile = {{"minds", {"grellox.so", "other.so"}},
                             {"robots_per_kind", 4},
                             {"width", 400},
                             {"height", 300},
                             {"ticks", 150},
                             {"seed", 3}};
    std::ofstream(clean.dir / "league.json") << leagueFile.dump();
    const auto league = [](const fs::path& dir, const std::string& runner, const std::string& db) {
        const std::string command = "cd '" + dir.string() + "' && " + runner + " league league.json --db " + db +
                                    " --mind-timeout 0.2 --results " + db + ".json > league.txt 2> league-err.txt";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    ASSERT_EQ(league(clean.dir, std::string("'") + QUARVEX_RUN + "'", "clean.db"), 0)
        << readFile(clean.dir / "league-err.txt");
    const std::string cleanResults = readFile(clean.dir / "clean.db.json");
    for (const TCase& c : cases) {
        const TArena arena("worker", GRELLOX_PATH, "other.so");
        std::ofstream(arena.dir / "league.json") << leagueFile.dump();
        // A runner of its own, next to which the worker is looked for.
        fs::copy_file(QUARVEX_RUN, arena.dir / "quarvex-run");
        if (!c.content.empty()) {
            std::ofstream(arena.dir / "quarvex-mindhost", std::ios::binary) << c.content;
            fs::permissions(arena.dir / "quarvex-mindhost",
                            c.executable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
        }
        // A short time limit: binding may take five times as long.
        const std::string command =
            "cd '" + arena.dir.string() +
            "' && ./quarvex-run scenario.json --ticks 3 --mind-timeout 0.2 > out.txt 2> err.txt";
        const int single = std::system(command.c_str());
        const std::string err = readFile(arena.dir / "err.txt");
        EXPECT_THAT(err, ::testing::ContainsRegex(c.message)) << c.label;
        EXPECT_NE(err.find("the battle did not start"), std::string::npos) << c.label << "\n" << err;
        EXPECT_EQ(err.find("non e' di tipo Quarvex"), std::string::npos) << c.label << "\n" << err;
        // No fault of the plug-in: its robots were never placed.
        EXPECT_EQ(err.find("other.so: cycle"), std::string::npos) << c.label << "\n" << err;
        // No ranking, and a failure.
        EXPECT_TRUE(WIFEXITED(single) && WEXITSTATUS(single) == 1) << c.label;
        EXPECT_EQ(readFile(arena.dir / "out.txt"), "") << c.label;

        // A tournament: every run failed, none counted.
        const std::string tournament = "cd '" + arena.dir.string() +
                                       "' && ./quarvex-run scenario.json --runs 2 --ticks 3 --mind-timeout 0.2 "
                                       "--results t.json > t.txt 2> t-err.txt";
        const int status = std::system(tournament.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << c.label;
        const json results = json::parse(readFile(arena.dir / "t.json"));
        EXPECT_EQ(results["completed"], 0) << c.label;
        EXPECT_EQ(results["failed"], results["runs"]) << c.label;
        for (const json& run : results["run_results"]) {
            EXPECT_EQ(run["host_failure"], true) << c.label;
            EXPECT_THAT(run["failure"].get<std::string>(), ::testing::ContainsRegex(c.message)) << c.label;
        }
        for (const json& kind : results["kinds"]) EXPECT_EQ(kind["runs"], 0) << c.label;

        if (!c.league) continue;
        // A league stores nothing of the battles and fails...
        EXPECT_EQ(league(arena.dir, "./quarvex-run", "league.db"), 1) << c.label;
        EXPECT_NE(readFile(arena.dir / "league-err.txt").find("did not start"), std::string::npos)
            << c.label << "\n"
            << readFile(arena.dir / "league-err.txt");
        // ...and, the worker mended, plays them all as a clean league would.
        fs::remove(arena.dir / "quarvex-mindhost");
        fs::copy_file(QUARVEX_MINDHOST, arena.dir / "quarvex-mindhost");
        EXPECT_EQ(league(arena.dir, "./quarvex-run", "league.db"), 0) << c.label << "\n"
                                                                      << readFile(arena.dir / "league-err.txt");
        EXPECT_EQ(readFile(arena.dir / "league.db.json"), cleanResults) << c.label;
    }
}

}  // namespace
}  // namespace quarvex::test
