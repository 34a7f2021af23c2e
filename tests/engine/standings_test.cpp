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

// A faulted library's robots stand still, and standing still can outlive
// every fighter: the fault, not the world, decides where such a kind ranks.
TEST(Standings, FaultedKindsRankBehindTheRestLaterFaultFirst) {
    struct TFaultedExpected {
        std::string kind;
        int alive;
        int32_t fault;
    };
    const struct {
        const char* what;
        std::vector<TKindSetup> kinds;
        std::vector<TFaultedKind> faulted;
        std::vector<TFaultedExpected> expected;
    } cases[] = {
        {"no fault: the standings as they were",
         {{"a.so", 100, 0, 0}, {"b.so", 0, 5, 0}},
         {},
         {{"b.so", 5, kNoFault}, {"a.so", 0, kNoFault}}},
        {"the kind with the most robots left faulted: it comes last",
         {{"still.so", 0, 12, 0}, {"fighter.so", 0, 2, 0}, {"gone.so", 300, 0, 0}},
         {{"still.so", 20}},
         {{"fighter.so", 2, kNoFault}, {"gone.so", 0, kNoFault}, {"still.so", 12, 20}}},
        {"two faulted: the later fault ranks first, whatever their robots",
         {{"early.so", 0, 9, 0}, {"late.so", 0, 1, 0}, {"honest.so", 40, 0, 0}},
         {{"early.so", 3}, {"late.so", 700}},
         {{"honest.so", 0, kNoFault}, {"late.so", 1, 700}, {"early.so", 9, 3}}},
        {"faults in the same cycle keep the standings' order",
         {{"x.so", 0, 1, 0}, {"y.so", 0, 4, 0}, {"z.so", 10, 0, 0}},
         {{"x.so", 5}, {"y.so", 5}},
         {{"z.so", 0, kNoFault}, {"y.so", 4, 5}, {"x.so", 1, 5}}},
        {"a fault while loading (cycle 0) is a fault too",
         {{"broken.so", 0, 3, 0}, {"fine.so", 0, 0, 0}},
         {{"broken.so", 0}},
         {{"fine.so", 0, kNoFault}, {"broken.so", 3, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto world = worldOf(c.kinds);
        const TStandings s = standings(*world, c.faulted);
        for (std::size_t place = 0; place < c.expected.size(); ++place) {
            SCOPED_TRACE("place " + std::to_string(place + 1));
            EXPECT_EQ(s.ranking.kind[place], c.expected[place].kind);
            EXPECT_EQ(s.alive[place], c.expected[place].alive);
            EXPECT_EQ(s.faultCycle[place], c.expected[place].fault);
        }
        // The free entries still follow every named one.
        for (int k = static_cast<int>(c.expected.size()); k < kKinds; ++k) {
            ASSERT_TRUE(s.ranking.kind[k].empty()) << k;
            ASSERT_EQ(s.faultCycle[k], kNoFault) << k;
        }
    }
}

// The window shows the first eight entries: a faulted kind goes behind the
// last kind that did not fault, not behind the free entries, even where a
// free entry holds a cycle left from an earlier run.
TEST(Standings, FaultedKindStaysAmongTheNamedEntries) {
    TClassifica ranking;
    ranking.kind[0] = "faulted.so";
    ranking.lastdeath[0] = 900;
    ranking.lastdeath[1] = 500;  // free, left over
    ranking.kind[2] = "other.so";
    ranking.lastdeath[2] = 100;
    const std::vector<int> order = rankFaultsLast(ranking, {{"faulted.so", 50}});
    EXPECT_EQ(ranking.kind[0], "other.so");
    EXPECT_EQ(ranking.kind[1], "faulted.so");
    EXPECT_EQ(ranking.lastdeath[1], 900);
    EXPECT_TRUE(ranking.kind[2].empty());
    EXPECT_EQ(ranking.lastdeath[2], 500);
    EXPECT_EQ((std::vector<int>(order.begin(), order.begin() + 3)), (std::vector<int>{2, 0, 1}));
}

}  // namespace
}  // namespace quarvex
