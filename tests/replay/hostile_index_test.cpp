// The battle index from what a hostile file can claim: hundreds of kinds,
// a tick count near the int range (a file needs only that many short ticks
// rows), deaths out of order, repeated, beyond the robots there were, of no
// kind or out of the ticks. Its answers must match a count of the deaths
// themselves, and building it must take memory by the deaths, not by kinds
// times ticks (the allocation cap turns a request of gigabytes into a
// failure here).
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "allocation_cap.h"
#include "replay_viewer/battle_index.h"

namespace quarvex::test {
namespace {

using replay::TEventType;
using replay::TReplayEvent;

struct IndexCase {
    const char* name;
    int kinds;
    std::vector<int> robotKinds;  // the kind of each robot as populated
    int ticks;
    std::vector<TReplayEvent> events;
};

TReplayEvent death(int tick, int kind) { return {tick, 0, TEventType::Death, 0, kind, {}}; }

// Robots of the kind alive after tick t, counted from the events one by one.
int aliveByCount(const IndexCase& c, int kind, int tick) {
    const int t = std::clamp(tick, -1, std::max(c.ticks, 0) - 1);
    int alive = int(std::count(c.robotKinds.begin(), c.robotKinds.end(), kind));
    int dead = 0;
    for (const TReplayEvent& e : c.events)
        if (e.type == TEventType::Death && e.kind == kind && e.tick >= 0 && e.tick < c.ticks && e.tick <= t) ++dead;
    return std::max(alive - dead, 0);
}

TEST(HostileBattleIndex, AnswersFromTheDeathsWithoutAllocatingPerTick) {
    std::vector<int> manyKinds;
    for (int k = 0; k < 400; ++k) manyKinds.push_back(k % 7 == 0 ? k : 0);
    const std::vector<IndexCase> cases = {
        {"hundreds of kinds, ticks near the int range",
         400,
         manyKinds,
         INT_MAX,
         {death(3, 0), death(INT_MAX - 1, 399), death(1000000000, 7), death(5, 0)}},
        {"deaths out of order and repeated",
         3,
         {0, 0, 0, 1, 1, 2},
         50,
         {death(30, 0), death(10, 1), death(10, 0), death(30, 0), death(2, 1), death(10, 1)}},
        {"more deaths than robots", 2, {0, 1}, 20, {death(4, 0), death(4, 0), death(6, 0), death(9, 1)}},
        {"deaths of no kind or out of the ticks",
         2,
         {0, 1, 1},
         10,
         {death(-1, 0), death(10, 1), death(INT_MAX, 1), death(3, -1), death(3, 2), death(3, 1000), death(4, 1)}},
        {"no ticks", 2, {0, 1}, 0, {death(0, 0)}},
        {"robots of kinds that do not exist", 1, {0, -3, 5, 0}, 8, {death(1, 0)}},
    };
    capAllocations(size_t(64) << 20);
    for (const IndexCase& c : cases) {
        SCOPED_TRACE(c.name);
        replay::TReplayHeader header;
        for (int k = 0; k < c.kinds; ++k) header.kinds.push_back({"k" + std::to_string(k), k});
        for (const int kind : c.robotKinds) header.robots.push_back({kind, 0, false, 1.0f});
        try {
            const replay::TBattleIndex index(header, c.events, c.ticks);
            int most = 0;
            for (int k = 0; k < c.kinds; ++k) most = std::max(most, aliveByCount(c, k, -1));
            EXPECT_EQ(index.maxAlive(), most);
            // Every tick where something changes, either side of it, and the ends.
            std::vector<int> ticks = {INT_MIN, -1, 0, 1, c.ticks - 1, c.ticks, INT_MAX};
            for (const TReplayEvent& e : c.events)
                for (const int64_t d : {-1, 0, 1})
                    ticks.push_back(int(std::clamp<int64_t>(e.tick + d, INT_MIN, INT_MAX)));
            for (int k = -1; k <= c.kinds; ++k) {
                for (const int t : ticks)
                    EXPECT_EQ(index.alive(k, t), aliveByCount(c, k, t)) << "kind " << k << ", tick " << t;
                if (k < 0 || k >= c.kinds) continue;
                std::vector<int> deathTicks;
                for (const TReplayEvent& e : c.events)
                    if (e.kind == k && e.tick >= 0 && e.tick < c.ticks) deathTicks.push_back(e.tick);
                std::sort(deathTicks.begin(), deathTicks.end());
                deathTicks.erase(std::unique(deathTicks.begin(), deathTicks.end()), deathTicks.end());
                EXPECT_EQ(index.deathsOf(k), deathTicks) << "kind " << k;
                EXPECT_EQ(index.diedOut(k), c.ticks > 0 && !deathTicks.empty() && aliveByCount(c, k, c.ticks - 1) == 0)
                    << "kind " << k;
            }
        } catch (const std::bad_alloc&) {
            ADD_FAILURE() << "the index asked for more memory than any replay needs";
        }
    }
    capAllocations(0);
}

}  // namespace
}  // namespace quarvex::test
