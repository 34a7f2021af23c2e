#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/ranking.h"
#include "engine/standings.h"
#include "fixture.h"

namespace quarvex {
namespace {

using test::placeRobot;

struct TKindSetup {
    std::string kind;
    int32_t lastdeath;
    int thinking;  // thinking robots of the kind left in the table
    int sources;   // energy sources of the kind left in the table
};

struct TExpected {
    std::string kind;
    int32_t lastdeath;
    int alive;
};

// The classifica as the population and the deaths left it, and the robots
// still in the table, interleaved across kinds as a real table would be.
std::unique_ptr<TWorld> worldOf(const std::vector<TKindSetup>& kinds) {
    auto world = std::make_unique<TWorld>();
    clear(world->classifica);
    int slot = 0;
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        world->classifica.kind[k] = kinds[k].kind;
        world->classifica.lastdeath[k] = kinds[k].lastdeath;
    }
    for (int round = 0;; ++round) {
        bool placed = false;
        for (const TKindSetup& k : kinds) {
            if (round < k.thinking + k.sources) {
                placeRobot(*world, slot++, {.src = round >= k.thinking, .name = k.kind});
                placed = true;
            }
        }
        if (!placed) break;
    }
    world->robots[slot].colour = 0;
    return world;
}

TEST(Standings, KindsStillFightingComeFirstByRobotsLeft) {
    const struct {
        const char* what;
        std::vector<TKindSetup> kinds;
        std::vector<TExpected> expected;
    } cases[] = {
        {"a kind that lost no robot beats one wiped out late",
         {{"wiped.so", 580, 0, 0}, {"whole.so", 0, 18, 0}, {"some.so", 410, 3, 0}},
         {{"whole.so", 0, 18}, {"some.so", 410, 3}, {"wiped.so", 580, 0}}},
        {"equal counts keep the order of the last deaths",
         {{"a.so", 100, 4, 0}, {"b.so", 300, 4, 0}, {"c.so", 200, 4, 0}},
         {{"b.so", 300, 4}, {"c.so", 200, 4}, {"a.so", 100, 4}}},
        {"kinds with none keep the order of their last deaths",
         {{"a.so", 100, 0, 0}, {"b.so", 300, 0, 0}, {"c.so", 50, 1, 0}},
         {{"c.so", 50, 1}, {"b.so", 300, 0}, {"a.so", 100, 0}}},
        {"energy sources are not fighters",
         {{"food.so", 0, 0, 30}, {"last.so", 90, 1, 0}, {"gone.so", 120, 0, 0}},
         {{"last.so", 90, 1}, {"gone.so", 120, 0}, {"food.so", 0, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto world = worldOf(c.kinds);
        const TStandings s = standings(*world);
        for (std::size_t place = 0; place < c.expected.size(); ++place) {
            SCOPED_TRACE("place " + std::to_string(place + 1));
            EXPECT_EQ(s.ranking.kind[place], c.expected[place].kind);
            EXPECT_EQ(s.ranking.lastdeath[place], c.expected[place].lastdeath);
            EXPECT_EQ(s.alive[place], c.expected[place].alive);
        }
        // The free entries follow, untouched.
        for (int k = static_cast<int>(c.expected.size()); k < kKinds; ++k) {
            ASSERT_TRUE(s.ranking.kind[k].empty()) << k;
            ASSERT_EQ(s.alive[k], 0) << k;
        }
    }
}

// Once no thinking robot is left the order is the end of run's sort, entry
// for entry, the free ones and stale cycles of an earlier run included.
TEST(Standings, RunThatEndedIsRankedAsItsEndSortedIt) {
    const auto world = worldOf({{"a.so", 120, 0, 0}, {"b.so", 340, 0, 2}, {"c.so", 120, 0, 0}, {"d.so", 0, 0, 5}});
    world->classifica.lastdeath[7] = 500;  // left over from a run with more kinds
    TClassifica sorted = world->classifica;
    sort(sorted);
    const TStandings s = standings(*world);
    for (int k = 0; k < kKinds; ++k) {
        ASSERT_EQ(s.ranking.kind[k], sorted.kind[k]) << k;
        ASSERT_EQ(s.ranking.lastdeath[k], sorted.lastdeath[k]) << k;
        ASSERT_EQ(s.alive[k], 0) << k;
    }
    EXPECT_EQ(s.ranking.lastdeath[0], 500);
    EXPECT_EQ(s.ranking.kind[1], "b.so");
}

}  // namespace
}  // namespace quarvex
