// quarvex-run when its output is lost: a full disk or a closed pipe fails
// the run with a message, and a tournament stopped by a signal ends every
// run it started and keeps an earlier results file.
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "runner_fixture.h"

namespace quarvex::testing {
namespace {

namespace fs = std::filesystem;

class LostOutput : public RunnerTest {
protected:
    void SetUp() override {
        grellox("a.so");
        grellox("b.so");
        file = scenario({{"seed", 2},
                         {"ticks", 50},
                         {"roster", {{{"plugin", "a.so"}, {"number", 5}}, {{"plugin", "b.so"}, {"number", 5}}}}});
    }
    std::string file;
};

TEST_F(LostOutput, FailedWritesExitOneWithAMessage) {
    const struct {
        const char* what;
        std::vector<std::string> args;
        TStdout out;
        const char* expected;
    } cases[] = {
        {"summary to a full disk", {}, TStdout::full, "writing the summary to standard output failed"},
        {"summary to a closed pipe", {}, TStdout::closedPipe, "writing the summary to standard output failed"},
        {"trace on standard output to a full disk",
         {"--trace", "-"},
         TStdout::full,
         "standard output: writing the trace failed"},
        {"trace on standard output to a closed pipe",
         {"--trace", "-"},
         TStdout::closedPipe,
         "standard output: writing the trace failed"},
        {"trace file on a full disk", {"--trace", "/dev/full"}, TStdout::file, "/dev/full: writing the trace failed"},
        {"tournament table to a full disk",
         {"--runs", "3", "--jobs", "2"},
         TStdout::full,
         "writing the tournament's table to standard output failed"},
        {"tournament table to a closed pipe",
         {"--runs", "3", "--jobs", "2"},
         TStdout::closedPipe,
         "writing the tournament's table to standard output failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = {file};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const TRunResult r = run(args, "", c.out);
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_NE(r.err.find(c.expected), std::string::npos) << r.err;
    }
}

// The processes whose parent is pid, by their process group.
std::set<pid_t> childGroups(pid_t pid) {
    std::set<pid_t> groups;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string text;
        if (!std::getline(stat, text)) continue;
        // pid (comm) state ppid pgrp ...: comm may hold blanks, so read after its ')'.
        const std::size_t close = text.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        int ppid = 0, pgrp = 0;
        if (std::sscanf(text.c_str() + close + 1, " %c %d %d", &state, &ppid, &pgrp) == 3 && ppid == pid) {
            groups.insert(pgrp);
        }
    }
    return groups;
}

bool groupAlive(pid_t group) { return kill(-group, 0) == 0; }

// Runs of robots that cannot die and a tick limit out of reach, so that
// the runs are still going when the signal comes.
TEST_F(LostOutput, SignalledTournamentEndsItsRunsAndKeepsEarlierResults) {
    const std::string endless =
        scenario({{"seed", 1},
                  {"ticks", 2000000000},
                  {"roster",
                   {{{"plugin", "a.so"}, {"number", 20}, {"energy", "2000000000"}},
                    {{"plugin", "b.so"}, {"number", 20}, {"energy", "2000000000"}, {"colour", "Blu"}}}}},
                 "endless.json");
    for (const int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(sig));
        const std::string results = dir.write("results.json", "earlier results");
        TRunningProgram tournament(QUARVEX_RUN, {endless, "--runs", "6", "--jobs", "2", "--results", results});

        // Both jobs started, each in a group of its own. A job caught just
        // after its fork is still in ours for a moment: wait for the move.
        std::set<pid_t> groups;
        for (int tries = 0; tries < 1000 && (groups.size() < 2 || groups.count(getpgrp()) != 0); ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            groups = childGroups(tournament.pid());
        }
        ASSERT_EQ(groups.size(), 2u);
        for (const pid_t g : groups) ASSERT_NE(g, getpgrp());

        ASSERT_EQ(kill(tournament.pid(), sig), 0);
        const TRunResult r = tournament.wait();
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.exitCode, 128 + sig) << r.err;
        for (const pid_t g : groups) EXPECT_FALSE(groupAlive(g)) << "process group " << g << " outlived the tournament";

        // What was completed: nothing, and the table says so.
        EXPECT_NE(r.out.find("Runs completed: 0, failed: 0"), std::string::npos) << r.out;
        // Six seeds in both row orders.
        EXPECT_NE(r.out.find("Runs not finished (the tournament was stopped): 12"), std::string::npos) << r.out;
        EXPECT_NE(r.err.find(std::string("stopped by SIG") + sigabbrev_np(sig)), std::string::npos) << r.err;
        // Its last lines say how far it got, not what it set out to do.
        EXPECT_NE(r.err.find("quarvex-run: 0 of 12 runs in "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("0 of 12 runs finished"), std::string::npos) << r.err;
        EXPECT_EQ(readFile(results), "earlier results");
        // No temporary file left beside it.
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir.path())) names.insert(e.path().filename().string());
        EXPECT_EQ(names, (std::set<std::string>{"a.so", "b.so", "scenario.json", "endless.json", "results.json"}));
    }
}

TEST_F(LostOutput, CompletedTournamentReplacesTheResultsWhole) {
    const std::string results = dir.write("results.json", std::string(100000, 'x'));
    ASSERT_EQ(chmod(results.c_str(), 0600), 0);
    const TRunResult r = run({file, "--runs", "3", "--results", results});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const json written = json::parse(readFile(results));
    EXPECT_EQ(written["completed"], 6);  // three seeds in both row orders
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path())) names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"a.so", "b.so", "scenario.json", "results.json"}));
    // A new file, made as the umask says, rather than the old one rewritten.
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(fs::status(results).permissions(), static_cast<fs::perms>(0666 & ~mask));
}

}  // namespace
}  // namespace quarvex::testing
