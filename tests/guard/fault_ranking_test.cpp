// A mind whose library faults loses, wherever a ranking is reported: in the
// single run's summary, trace and results, in a tournament and in a league.
// Its robots still stand still in the world: the battle itself is the one a
// mind that stops writing in that tick would give. And the budget of
// thinking time over a battle stops a mind that is slow on every tick.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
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

// A folder with grellox.so and a library copied in as faulty.so, and
// quarvex-run started in it.
class TBattleFolder {
public:
    TBattleFolder(const std::string& label, const std::string& mind) {
        char pattern[] = "/tmp/quarvex-fault-rank-XXXXXX";
        if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp");
        dir = fs::path(pattern) / label;
        fs::create_directories(dir);
        fs::copy_file(GRELLOX_PATH, dir / "grellox.so");
        fs::copy_file(std::string(GUARD_MINDS_DIR) + "/" + mind, dir / "faulty.so");
    }
    ~TBattleFolder() { fs::remove_all(dir.parent_path()); }

    void write(const std::string& name, const json& content) const { std::ofstream(dir / name) << content.dump(); }

    // quarvex-run with these arguments; standard output in out.txt, standard
    // error in err.txt; the exit status.
    int run(const std::string& arguments) const {
        const std::string command = "cd '" + dir.string() + "' && timeout -s KILL 100 '" + QUARVEX_RUN + "' " +
                                    arguments + " > out.txt 2> err.txt < /dev/null";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string text(const std::string& name) const { return readFile(dir / name); }
    json parsed(const std::string& name) const { return json::parse(text(name)); }

    // The trace split into its state lines, its faults and its ranking.
    void trace(std::vector<std::string>& states, std::vector<json>& faults, json& ranking) const {
        std::istringstream in(text("trace.jsonl"));
        for (std::string line; std::getline(in, line);) {
            const json parsed = json::parse(line);
            if (parsed.contains("fault"))
                faults.push_back(parsed["fault"]);
            else if (parsed.contains("ranking"))
                ranking = parsed["ranking"];
            else
                states.push_back(line);
        }
    }

    fs::path dir;
};

// The kinds a trace's ranking line names, in order.
std::vector<std::string> namedKinds(const json& ranking) {
    std::vector<std::string> kinds;
    for (const json& e : ranking) {
        if (!e["kind"].get<std::string>().empty()) kinds.push_back(e["kind"]);
    }
    return kinds;
}

// More robots of the faulting kind, which all outlive the tick limit: by the
// world's ranking it would come first.
const json kRoster = {{{"plugin", "faulty.so"}, {"number", 2}, {"colour", "Blu"}, {"energy", 5000}},
                      {{"plugin", "grellox.so"}, {"number", 1}, {"colour", "Rosso"}, {"energy", 5000}}};
const json kScenario = {{"width", 400}, {"height", 300}, {"seed", 5}, {"ticks", 60}, {"roster", kRoster}};
const json kLeague = {{"minds", {"faulty.so", "grellox.so"}},
                      {"robots_per_kind", 2},
                      {"energy", 5000},
                      {"width", 400},
                      {"height", 300},
                      {"ticks", 60},
                      {"seed", 5}};

TEST(FaultRanking, FaultedKindRanksLastInRunTournamentAndLeague) {
    struct TCase {
        const char* label;
        const char* mind;  // faults
        const char* twin;  // writes nothing from the tick the other faults in
        const char* cause;
        int cycle;
    };
    const TCase cases[] = {
        {"crash early", "null_mind.so", "still_mind.so", "SIGSEGV", 1},
        {"crash late", "late_crash_mind.so", "late_still_mind.so", "SIGSEGV", 20},
        {"hang", "loop_mind.so", "still_mind.so", "time limit", 1},
        {"refused call", "fork_mind.so", "still_mind.so", "SIGSYS", 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.label);
        const TBattleFolder faulty(c.label, c.mind);
        const TBattleFolder twin(c.label, c.twin);
        faulty.write("scenario.json", kScenario);
        twin.write("scenario.json", kScenario);

        // The single run: the world as the twin's, only the ranking differs.
        ASSERT_EQ(faulty.run("scenario.json --mind-timeout 0.3 --trace trace.jsonl --results single.json"), 0)
            << faulty.text("err.txt");
        const std::string summary = faulty.text("out.txt");
        ASSERT_EQ(twin.run("scenario.json --mind-timeout 0.3 --trace trace.jsonl"), 0) << twin.text("err.txt");
        std::vector<std::string> states, twinStates;
        std::vector<json> faults, twinFaults;
        json ranking, twinRanking;
        faulty.trace(states, faults, ranking);
        twin.trace(twinStates, twinFaults, twinRanking);
        EXPECT_EQ(states.size(), 61u);
        EXPECT_TRUE(states == twinStates) << "the fault changed the world";
        EXPECT_TRUE(twinFaults.empty());
        ASSERT_EQ(faults.size(), 1u);
        EXPECT_EQ(faults[0]["cause"], c.cause);
        EXPECT_EQ(faults[0]["cycle"], c.cycle);
        EXPECT_EQ(namedKinds(ranking), (std::vector<std::string>{"grellox.so", "faulty.so"})) << ranking.dump();
        EXPECT_THAT(summary,
                    ::testing::ContainsRegex("\n    2 +[0-9]+ +[0-9]+ +" + std::to_string(c.cycle) + "  faulty.so\n"))
            << summary;
        EXPECT_THAT(summary, ::testing::ContainsRegex("\n    1 +[0-9]+ +[0-9]+ +-  grellox.so\n")) << summary;
        const json single = faulty.parsed("single.json")["run_results"][0]["ranking"];
        EXPECT_EQ(single[1], (json{{"kind", "faulty.so"},
                                   {"lastdeath", ranking[1]["lastdeath"]},
                                   {"alive", ranking[1]["alive"]},
                                   {"fault_cycle", c.cycle}}));

        // A tournament: two seeds in both row orders, all lost to the fault.
        ASSERT_EQ(faulty.run("scenario.json --mind-timeout 0.3 --runs 2 --jobs 2 --results t.json"), 0)
            << faulty.text("err.txt");
        const json tournament = faulty.parsed("t.json");
        ASSERT_EQ(tournament["completed"], 4);
        for (const json& run : tournament["run_results"]) {
            EXPECT_EQ(run["ranking"][1]["kind"], "faulty.so") << run.dump();
            EXPECT_TRUE(run["ranking"][1].contains("fault_cycle")) << run.dump();
        }
        EXPECT_EQ(tournament["kinds"][0]["kind"], "grellox.so");
        EXPECT_EQ(tournament["kinds"][0]["wins"], 4);
        EXPECT_EQ(tournament["kinds"][1]["faulted_runs"], 4);
        EXPECT_THAT(faulty.text("out.txt"), ::testing::ContainsRegex("faulty.so +4 +0 +[0-9]+ +4 "))
            << faulty.text("out.txt");

        // A league: rated and counted as a loss in both battles.
        faulty.write("league.json", kLeague);
        ASSERT_EQ(faulty.run("league league.json --mind-timeout 0.3 --results league-results.json"), 0)
            << faulty.text("err.txt");
        const json league = faulty.parsed("league-results.json");
        ASSERT_EQ(league["battles_rated"], 2);
        ASSERT_EQ(league["minds"].size(), 2u);
        EXPECT_EQ(league["minds"][0]["kind"], "grellox.so");
        EXPECT_EQ(league["minds"][0]["wins"], 2);
        EXPECT_EQ(league["minds"][0]["faulted_battles"], 0);
        EXPECT_EQ(league["minds"][1]["kind"], "faulty.so");
        EXPECT_EQ(league["minds"][1]["wins"], 0);
        EXPECT_EQ(league["minds"][1]["faulted_battles"], 2);
    }
}

// 20 ms a tick is far inside the per-tick limit; 0.3 s over the battle is
// used up within 16 ticks, whatever the load (a tick is charged at least its
// 20 ms). The other kind's minds are never charged the slow one's time. The
// battle is kept short: the host's clock charges a library for the time it
// waits for a core too, and a loaded machine must not use up grellox's 0.3 s
// over 30 quick ticks.
TEST(FaultRanking, MindSlowOnEveryTickFaultsWithTheTimeBudget) {
    const TBattleFolder folder("budget", "slow_mind.so");
    const json roster = {{{"plugin", "grellox.so"}, {"number", 3}, {"colour", "Rosso"}},
                         {{"plugin", "faulty.so"}, {"number", 1}, {"colour", "Blu"}}};
    folder.write("scenario.json", {{"width", 400}, {"height", 300}, {"seed", 2}, {"ticks", 30}, {"roster", roster}});

    ASSERT_EQ(folder.run("scenario.json --mind-timeout 1 --mind-budget 0.3 --trace trace.jsonl"), 0)
        << folder.text("err.txt");
    std::vector<std::string> states;
    std::vector<json> faults;
    json ranking;
    folder.trace(states, faults, ranking);
    ASSERT_EQ(faults.size(), 1u) << folder.text("err.txt");
    EXPECT_EQ(faults[0]["plugin"], "faulty.so");
    EXPECT_EQ(faults[0]["cause"], "time budget");
    EXPECT_GE(faults[0]["cycle"].get<int>(), 2);
    EXPECT_LE(faults[0]["cycle"].get<int>(), 16);
    EXPECT_NE(folder.text("err.txt").find("faulty.so: cycle " + faults[0]["cycle"].dump() + ", slot 3: time budget"),
              std::string::npos)
        << folder.text("err.txt");
    EXPECT_EQ(namedKinds(ranking).back(), "faulty.so");

    ASSERT_EQ(folder.run("scenario.json --mind-timeout 1 --mind-budget 0.3 --runs 2 --jobs 2 --results t.json"), 0)
        << folder.text("err.txt");
    const json tournament = folder.parsed("t.json");
    ASSERT_EQ(tournament["completed"], 4);
    for (const json& run : tournament["run_results"]) {
        ASSERT_EQ(run["faults"].size(), 1u) << run.dump();
        EXPECT_EQ(run["faults"][0]["plugin"], "faulty.so");
        EXPECT_EQ(run["faults"][0]["cause"], "time budget");
        EXPECT_LE(run["faults"][0]["cycle"].get<int>(), 16);
    }

    // Under the default budget, 60 s, the same 30 ticks pass without a fault.
    ASSERT_EQ(folder.run("scenario.json --mind-timeout 1 --trace trace.jsonl"), 0) << folder.text("err.txt");
    std::vector<std::string> unbudgeted;
    std::vector<json> none;
    folder.trace(unbudgeted, none, ranking);
    EXPECT_TRUE(none.empty()) << none.front().dump();
}

TEST(FaultRanking, BudgetIsChecked) {
    const TBattleFolder folder("flags", "slow_mind.so");
    folder.write("scenario.json", kScenario);
    for (const char* bad : {"0", "-1", "nan", "inf", "x"}) {
        EXPECT_EQ(folder.run(std::string("scenario.json --mind-budget ") + bad), 2) << bad;
        EXPECT_NE(folder.text("err.txt").find("--mind-budget"), std::string::npos) << bad << folder.text("err.txt");
    }
    json league = kLeague;
    league["mind_budget"] = "soon";
    folder.write("league.json", league);
    EXPECT_NE(folder.run("league league.json --check"), 0);
    EXPECT_NE(folder.text("err.txt").find("mind_budget"), std::string::npos) << folder.text("err.txt");
}

}  // namespace
}  // namespace quarvex::test
