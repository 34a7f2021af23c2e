// A battle's record is checked before it counts: a mind ran in the process
// that sent it.
#include "league/result_check.h"

#include <gtest/gtest.h>

namespace quarvex {
namespace {

// One good record is accepted, then spoiled in one way at a time. Each spoiled copy must be
// refused for the reason its row names.
TEST(ResultProblem, RefusesRecordsNoBattleOfTheLeagueCouldGive) {
    TLeague league;
    for (const char* k : {"a.so", "b.so", "c.so"}) league.minds.push_back({k, std::string("/x/") + k, k});
    league.kindsPerBattle = 2;
    league.robotsPerKind = 5;
    league.ticks = 1000;
    league.sources = TLeagueSources{{"food.so", "/x/food.so", "food.so"}, 3, 500};
    const TScheduledBattle battle = scheduledBattle(league, 0);  // a.so and b.so

    TRunRecord good;
    good.ok = true;
    good.cycles = 800;
    // One more than the 3 robots alive in the ranking, and still accepted: the two need not be
    // equal.
    good.robotsLeft = 4;
    // The rows below change entries by index, so this order matters to them: 0 is b.so, 1 is a.so,
    // 2 the sources.
    good.ranking = {{"b.so", 0, 3}, {"a.so", 700, 0}, {"food.so", 790, 0}};
    // Checked first, since a fault already in this record could make the spoiled ones fail for the
    // wrong reason.
    EXPECT_EQ(resultProblem(league, battle, good), "");

    const struct {
        const char* what;
        void (*forge)(TRunRecord&);
        const char* problem;
    } table[] = {
        {"cycles past the limit", [](TRunRecord& r) { r.cycles = 1001; }, "outside the tick limit"},
        {"negative cycles", [](TRunRecord& r) { r.cycles = -1; }, "outside the tick limit"},
        {"a kind of another battle", [](TRunRecord& r) { r.ranking[1].kind = "c.so"; }, "not in the battle"},
        {"a kind twice", [](TRunRecord& r) { r.ranking[1] = r.ranking[0]; }, "once"},
        {"a kind missing", [](TRunRecord& r) { r.ranking.erase(r.ranking.begin() + 1); }, "once"},
        {"the sources twice", [](TRunRecord& r) { r.ranking.push_back(r.ranking[2]); }, "once"},
        {"a death after the end", [](TRunRecord& r) { r.ranking[1].lastdeath = 801; }, "outside the battle's cycles"},
        {"more robots than it had",
         [](TRunRecord& r) {
             // One above the 5 robots per kind. The total rises along with it, so that this number
             // alone is at fault.
             r.ranking[0].alive = 6;
             r.robotsLeft = 7;
         },
         "more robots alive"},
        {"thinking sources", [](TRunRecord& r) { r.ranking[2].alive = 1; }, "more robots alive"},
    };
    for (const auto& row : table) {
        // A fresh copy for each row keeps the changes from adding up.
        TRunRecord forged = good;
        row.forge(forged);
        const std::string problem = resultProblem(league, battle, forged);
        EXPECT_NE(problem.find(row.problem), std::string::npos) << row.what << ": \"" << problem << "\"";
    }
}

}  // namespace
}  // namespace quarvex
