// quarvex-run on runs cut short by the tick limit: kinds still fighting
// outrank the fallen, in the summary, the trace, the results file and a
// tournament's wins alike.
#include <string>
#include <vector>

#include "runner_fixture.h"

namespace quarvex::testing {
namespace {

// Three kinds whose fate is known without reading a mind: "doomed" dies in
// the first tick (2 - 1 - 0.2 < 1), "tough" cannot lose its energy in the
// ticks allowed, and "food" is energy sources that nobody eats.
class TickLimit : public RunnerTest {
protected:
    void SetUp() override {
        grellox("doomed.so");
        grellox("tough.so");
        grellox("food.so");
        file = scenario({{"seed", 3},
                         {"ticks", 30},
                         {"roster",
                          {{{"plugin", "doomed.so"}, {"number", 4}, {"energy", 2}, {"colour", "Rosso"}},
                           {{"plugin", "food.so"}, {"number", 3}, {"source", true}, {"colour", "Verde"}},
                           {{"plugin", "tough.so"}, {"number", 2}, {"energy", "2000000000"}, {"colour", "Blu"}}}}});
    }
    std::string file;
};

struct TPlace {
    std::string kind;
    int lastdeath;
    int alive;
};

// tough still fights, so it is first although it never lost a robot; the
// sources count as no robots alive and keep the order of their last deaths.
const std::vector<TPlace> kExpected = {{"tough.so", 0, 2}, {"doomed.so", 1, 0}, {"food.so", 0, 0}};

TEST_F(TickLimit, SummaryTraceAndResultsRankTheKindsStillFightingFirst) {
    const TRunResult r = run({file, "--trace", dir / "t.jsonl", "--results", dir / "r.json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;

    EXPECT_NE(r.out.find("stopped at the tick limit"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("kinds with robots alive first"), std::string::npos) << r.out;
    const json traced = readLines(dir / "t.jsonl").back()["ranking"];
    const json results = json::parse(readFile(dir / "r.json"));
    const json& recorded = results["run_results"][0]["ranking"];
    ASSERT_EQ(recorded.size(), kExpected.size());
    std::size_t summaryAt = 0;
    for (std::size_t place = 0; place < kExpected.size(); ++place) {
        const TPlace& e = kExpected[place];
        SCOPED_TRACE(e.kind);
        const json expected = {{"kind", e.kind}, {"lastdeath", e.lastdeath}, {"alive", e.alive}};
        EXPECT_EQ(traced[place], expected);
        EXPECT_EQ(recorded[place], expected);
        // Place, last death, robots alive, kind; the places in order.
        char line[128];
        std::snprintf(line, sizeof line, "%5zu  %10d  %5d  %6s  %s\n", place + 1, e.lastdeath, e.alive, "-",
                      e.kind.c_str());
        const std::size_t at = r.out.find(line);
        ASSERT_NE(at, std::string::npos) << line << " in:\n" << r.out;
        EXPECT_GT(at, summaryAt);
        summaryAt = at;
    }
}

// More kinds than the program's ranking window has rows: the summary and
// the trace list every one, as the results file does, the ninth included.
TEST_F(TickLimit, SummaryAndTraceListEveryKindOfALargeRoster) {
    json roster = json::array();
    for (int k = 0; k < 9; ++k) {
        const std::string name = "k" + std::to_string(k) + ".so";
        grellox(name);
        // k8 has the most robots left at the limit and so comes first; the
        // others keep the roster's order.
        roster.push_back({{"plugin", name}, {"number", k == 8 ? 3 : 1}, {"colour", k % 2 ? "Blu" : "Rosso"}});
    }
    const std::string nine = scenario({{"seed", 1}, {"ticks", 3}, {"roster", roster}}, "nine.json");
    const TRunResult r = run({nine, "--results", dir / "r.json", "--trace", dir / "t.jsonl"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const json recorded = json::parse(readFile(dir / "r.json"))["run_results"][0]["ranking"];
    ASSERT_EQ(recorded.size(), 9u);
    // The trace's ranking line too, past its eight rows.
    const json traced = readLines(dir / "t.jsonl").back()["ranking"];
    ASSERT_EQ(traced.size(), 9u);
    for (std::size_t place = 0; place < recorded.size(); ++place) EXPECT_EQ(traced[place], recorded[place]);
    std::size_t summaryAt = 0;
    for (std::size_t place = 0; place < recorded.size(); ++place) {
        const std::string kind = recorded[place]["kind"];
        EXPECT_EQ(kind, "k" + std::to_string(place == 0 ? 8 : place - 1) + ".so");
        char line[128];
        std::snprintf(line, sizeof line, "%5zu  %10d  %5d  %6s  %s\n", place + 1, 0, place == 0 ? 3 : 1, "-",
                      kind.c_str());
        const std::size_t at = r.out.find(line);
        ASSERT_NE(at, std::string::npos) << line << " in:\n" << r.out;
        EXPECT_GT(at, summaryAt);
        summaryAt = at;
    }
}

// Without the rule "tough", which never lost a robot, would come last of
// every run and win none.
TEST_F(TickLimit, TournamentWinsAndPlacesFollowTheRobotsAlive) {
    const TRunResult r = run({file, "--runs", "4", "--seed", "20", "--jobs", "2", "--results", dir / "r.json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("robots alive first"), std::string::npos) << r.out;
    const json results = json::parse(readFile(dir / "r.json"));
    ASSERT_EQ(results["kinds"].size(), kExpected.size());
    const int runs = results["runs"];  // four seeds in every row order
    EXPECT_EQ(runs, 4 * results["rotations"].get<int>());
    for (std::size_t place = 0; place < kExpected.size(); ++place) {
        const json& kind = results["kinds"][place];
        SCOPED_TRACE(kExpected[place].kind);
        EXPECT_EQ(kind["kind"], kExpected[place].kind);
        EXPECT_EQ(kind["wins"], place == 0 ? runs : 0);
        EXPECT_EQ(kind["alive_runs"], kExpected[place].alive > 0 ? runs : 0);
        EXPECT_EQ(kind["mean_place"], static_cast<double>(place + 1));
    }
}

// A run that ends by itself is ranked by last death alone, as the ranking
// window ranks it, however many sources are left.
TEST_F(TickLimit, RunThatEndedIsRankedByLastDeath) {
    const std::string ends = scenario({{"seed", 3},
                                       {"roster",
                                        {{{"plugin", "food.so"}, {"number", 3}, {"source", true}},
                                         {{"plugin", "doomed.so"}, {"number", 4}, {"energy", 2}}}}},
                                      "ends.json");
    const TRunResult r = run({ends, "--trace", dir / "t.jsonl"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("the run ended"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("robots alive first"), std::string::npos) << r.out;
    const json traced = readLines(dir / "t.jsonl").back()["ranking"];
    EXPECT_EQ(traced[0], (json{{"kind", "doomed.so"}, {"lastdeath", 1}, {"alive", 0}}));
    EXPECT_EQ(traced[1], (json{{"kind", "food.so"}, {"lastdeath", 0}, {"alive", 0}}));
}

}  // namespace
}  // namespace quarvex::testing
