#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "runner/core_slots.h"

namespace quarvex {
namespace {

// Runs taken and given back in turn: each take must land on the least used
// core, and no core may carry two runs while another carries none.
TEST(CoreSlots, RunsSpreadOverTheCoresAndShareThemEvenlyBeyond) {
    struct TStep {
        int give;  // -1: take a core, else give this one back
        int expected;
    };
    struct TCase {
        const char* what;
        std::vector<int> cores;
        std::vector<TStep> steps;
    };
    const TCase cases[] = {
        {"one per core, in the kernel's order", {2, 5, 7}, {{-1, 2}, {-1, 5}, {-1, 7}}},
        {"more runs than cores share in turn", {2, 5}, {{-1, 2}, {-1, 5}, {-1, 2}, {-1, 5}, {-1, 2}}},
        {"a core given back is taken next", {0, 1, 2}, {{-1, 0}, {-1, 1}, {-1, 2}, {1, 0}, {-1, 1}}},
        {"a freed shared core goes to the next run",
         {0, 1},
         {{-1, 0}, {-1, 1}, {-1, 0}, {-1, 1}, {0, 0}, {0, 0}, {-1, 0}}},
        {"a core not ours is ignored", {3}, {{9, 0}, {-1, 3}, {-1, 3}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TCoreSlots slots(c.cores, 0);
        for (const TStep& s : c.steps) {
            if (s.give >= 0) {
                slots.give(s.give);
                continue;
            }
            EXPECT_EQ(slots.take(), s.expected);
        }
    }
}

// Taking starts where it is told and goes round the end: tournaments
// started side by side begin on different cores.
TEST(CoreSlots, TakingStartsAtTheGivenPlaceAndGoesRound) {
    TCoreSlots slots({4, 5, 6, 7}, 6);  // 6 mod 4: the third core
    const std::vector<int> expected = {6, 7, 4, 5, 6, 7};
    for (int core : expected) EXPECT_EQ(slots.take(), core);
    slots.give(4);
    EXPECT_EQ(slots.take(), 4);
}

TEST(CoreSlots, NoCoresKnownTakesNone) {
    TCoreSlots slots(std::vector<int>{});
    EXPECT_EQ(slots.take(), -1);
}

TEST(CoreSlots, TheProcessAffinityIsWhatIsHandedOut) {
    TCoreSlots slots;
    ASSERT_FALSE(slots.cores().empty());
    std::vector<int> taken;
    for (std::size_t k = 0; k < slots.cores().size(); ++k) taken.push_back(slots.take());
    std::sort(taken.begin(), taken.end());
    EXPECT_EQ(taken, slots.cores());
}

}  // namespace
}  // namespace quarvex
