// The league's schedule: every line-up, balanced starting rows, seeds, and
// shards that split it.
#include "league/schedule.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace quarvex {
namespace {

// Mind i is named "m" and its index, so a test can tell from a name which mind it got.
TLeague leagueOf(int minds, int kinds, int rounds, uint32_t seed = 11) {
    TLeague league;
    for (int i = 0; i < minds; ++i)
        league.minds.push_back({"m" + std::to_string(i), "/x/m" + std::to_string(i), "m" + std::to_string(i)});
    league.kindsPerBattle = kinds;
    league.rounds = rounds;
    league.seed = seed;
    return league;
}

TEST(LineupCount, KnownValuesAndOverflow) {
    const struct {
        // The sixth row asks for more kinds than minds and expects the value 0, not an empty
        // result. The last fits in 64 bits, though the plain product 60 * 59 * ... * 31 would not.
        int n, k;
        int64_t count;
    } table[] = {{4, 2, 6}, {5, 3, 10}, {30, 4, 27405}, {7, 7, 1}, {7, 0, 1}, {3, 4, 0}, {60, 30, 118264581564861424}};
    for (const auto& row : table) {
        // Asks whether there is a value before the next line reads it; a count of 0 passes as
        // well.
        ASSERT_TRUE(lineupCount(row.n, row.k)) << row.n << " choose " << row.k;
        EXPECT_EQ(*lineupCount(row.n, row.k), row.count) << row.n << " choose " << row.k;
    }
    // About 9e58 line-ups do not fit in 64 bits, so the count comes back empty instead of wrapped
    // round.
    EXPECT_FALSE(lineupCount(200, 100));
}

TEST(Schedule, EveryLineupPlaysEachRowEquallyOften) {
    const struct { int minds, kinds, rounds; } table[] = {{2, 2, 1}, {4, 2, 3}, {5, 3, 2}, {6, 4, 1}, {7, 7, 2}};
    for (const auto& row : table) {
        SCOPED_TRACE(std::to_string(row.minds) + " minds, " + std::to_string(row.kinds) + " kinds, " +
                     std::to_string(row.rounds) + " rounds");
        const TLeague league = leagueOf(row.minds, row.kinds, row.rounds);
        const int64_t total = *battleCount(league);
        // For 5 minds, 3 kinds and 2 rounds: 10 line-ups * 2 * 3 = 60 battles.
        EXPECT_EQ(total, *lineupCount(row.minds, row.kinds) * row.rounds * row.kinds);

        std::map<std::vector<int>, std::map<std::pair<int, int>, int>> rows;  // line-up -> (mind, row) -> battles
        std::set<std::vector<int>> lineups;
        std::vector<int> previous;
        for (int64_t b = 0; b < total; ++b) {
            const TScheduledBattle battle = scheduledBattle(league, b);
            EXPECT_EQ(battle.index, b);
            ASSERT_EQ(static_cast<int>(battle.minds.size()), row.kinds);
            EXPECT_TRUE(std::is_sorted(battle.minds.begin(), battle.minds.end()));
            // A set drops duplicates, so equal sizes mean that no mind is in a line-up twice.
            EXPECT_EQ(std::set<int>(battle.minds.begin(), battle.minds.end()).size(), battle.minds.size());
            EXPECT_GE(battle.minds.front(), 0);
            EXPECT_LT(battle.minds.back(), row.minds);
            // Line-ups come in lexicographic order, each in one block.
            if (battle.minds != previous) {
                // The first battle passes too, since an empty vector sorts before any other. The
                // insertion after it fails if a line-up comes back once its block has ended.
                EXPECT_LT(previous, battle.minds);
                EXPECT_TRUE(lineups.insert(battle.minds).second);
                previous = battle.minds;
            }
            std::vector<int> sortedOrder = battle.order;
            std::sort(sortedOrder.begin(), sortedOrder.end());
            // The starting order must be a rearrangement of the line-up, with no mind lost or
            // added.
            EXPECT_EQ(sortedOrder, battle.minds);
            for (int r = 0; r < row.kinds; ++r) ++rows[battle.minds][{battle.order[static_cast<std::size_t>(r)], r}];
        }
        EXPECT_EQ(static_cast<int64_t>(lineups.size()), *lineupCount(row.minds, row.kinds));
        for (const auto& [lineup, counts] : rows) {
            // Each mind must turn up in each row. With 3 kinds that makes 9 pairs per line-up, and
            // each is then played once per round.
            EXPECT_EQ(static_cast<int>(counts.size()), row.kinds * row.kinds);
            for (const auto& [mindRow, n] : counts) EXPECT_EQ(n, row.rounds);
        }
    }
}

TEST(Schedule, SeedsFollowTheLeagueSeedAlone) {
    const TLeague league = leagueOf(6, 3, 2, 99);
    const int64_t total = *battleCount(league);
    std::set<uint32_t> seeds;
    for (int64_t b = 0; b < total; ++b) {
        const uint32_t seed = scheduledBattle(league, b).seed;
        // The seed comes from the league seed and the battle's index alone, so any shard or
        // resumed run arrives at the same one.
        EXPECT_EQ(seed, battleSeed(99, b));
        seeds.insert(seed);
    }
    EXPECT_EQ(static_cast<int64_t>(seeds.size()), total);
    // Another league seed gives other battles; the same one the same.
    EXPECT_NE(battleSeed(98, 0), battleSeed(99, 0));
    EXPECT_EQ(scheduledBattle(leagueOf(6, 3, 2, 99), 17).seed, scheduledBattle(league, 17).seed);
}

TEST(Schedule, ShardsAreDisjointAndCoverTheLeague) {
    const TLeague league = leagueOf(5, 2, 3);
    const int64_t total = *battleCount(league);
    // The league has 10 line-ups * 3 rounds * 2 rows = 60 battles, so with 100 shards the last 40
    // are empty, which is allowed.
    for (const int n : {1, 2, 3, 7, 100}) {
        std::vector<int> owners(static_cast<std::size_t>(total), 0);
        for (int k = 1; k <= n; ++k) {
            const TShard shard{k, n};
            // Adds 1 when the shard holds the battle. In the end 0 would mean a battle nobody
            // runs, and 2 one that is run twice.
            for (int64_t b = 0; b < total; ++b) owners[static_cast<std::size_t>(b)] += shard.holds(b);
        }
        for (int64_t b = 0; b < total; ++b)
            EXPECT_EQ(owners[static_cast<std::size_t>(b)], 1) << "battle " << b << " of " << n << " shards";
    }
}

TEST(Schedule, BattleRosterFollowsTheRowOrder) {
    TLeague league = leagueOf(4, 3, 1);
    league.robotsPerKind = 7;
    league.energy = 250;
    league.sources = TLeagueSources{{"food.so", "/x/food.so", "food.so"}, 5, 900};
    // Each line-up takes 3 battles here, one per rotation, and 5 = 1 * 3 + 2. Line-up 1 is 0, 1,
    // 3, and rotation 2 starts it from its third mind: 3, 0, 1.
    const TScheduledBattle battle = scheduledBattle(league, 5);  // line-up 1, rotation 2
    EXPECT_EQ(battle.minds, (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(battle.order, (std::vector<int>{3, 0, 1}));
    const TScenario scenario = battleScenario(league, battle);
    // The three minds in starting order, then the sources as the last entry.
    ASSERT_EQ(scenario.roster.size(), 4u);
    EXPECT_EQ(scenario.roster[0].dllname, "m3");
    EXPECT_EQ(scenario.roster[1].dllname, "m0");
    EXPECT_EQ(scenario.roster[2].dllname, "m1");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(scenario.roster[static_cast<std::size_t>(i)].numtext, "7");
        EXPECT_EQ(scenario.roster[static_cast<std::size_t>(i)].nrgtext, "250");
        EXPECT_FALSE(scenario.roster[static_cast<std::size_t>(i)].source);
    }
    EXPECT_EQ(scenario.roster[3].dllname, "food.so");
    EXPECT_EQ(scenario.roster[3].numtext, "5");
    EXPECT_TRUE(scenario.roster[3].source);
    // The scenario must carry the battle's own seed, or its run could not be repeated from the
    // schedule.
    EXPECT_EQ(*scenario.seed, battle.seed);
}

}  // namespace
}  // namespace quarvex
