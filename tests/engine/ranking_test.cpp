/*
 * Checks clear and sort on a TClassifica, whose kind and lastdeath arrays are parallel: index k in
 * both makes one entry. The tests fill the arrays by hand, run the call and compare both of them,
 * so a sort that moved cycles without their names would fail. The expected order is descending
 * lastdeath with ties left in place, first on small hand-written cases and then against
 * std::stable_sort on random data.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <numeric>
#include <random>

#include "engine/ranking.h"

namespace quarvex {
namespace {

std::vector<std::pair<int32_t, std::string>> entries(const TClassifica& r) {
    std::vector<std::pair<int32_t, std::string>> out;
    for (int k = 0; k < kKinds; ++k) out.emplace_back(r.lastdeath[k], r.kind[k]);
    return out;
}

TEST(Ranking, ClearEmptiesEveryEntry) {
    TClassifica r;
    for (int k = 0; k < kKinds; ++k) {
        r.kind[k] = "k" + std::to_string(k);
        r.lastdeath[k] = k + 1;
    }
    clear(r);
    for (int k = 0; k < kKinds; ++k) {
        EXPECT_TRUE(r.kind[k].empty()) << k;
        EXPECT_EQ(r.lastdeath[k], 0) << k;
    }
    // Sorting a cleared ranking must bring nothing back, since every entry ties at 0 with an empty
    // name.
    sort(r);
    for (int k = 0; k < kKinds; ++k) {
        EXPECT_TRUE(r.kind[k].empty()) << k;
        EXPECT_EQ(r.lastdeath[k], 0) << k;
    }
}

// With cycles 120, 340, 120, 0 the order becomes B, A, C, D: A stays ahead of C because it stood
// first, and D ties at 0 with the free entries behind it.
TEST(Ranking, LatestDeathFirstAndEqualCyclesKeepTheirOrder) {
    TClassifica r;
    clear(r);
    r.kind[0] = "A";
    r.lastdeath[0] = 120;
    r.kind[1] = "B";
    r.lastdeath[1] = 340;
    r.kind[2] = "C";
    r.lastdeath[2] = 120;
    r.kind[3] = "D";  // lost no robot: behind the others, ahead of the free entries
    sort(r);
    EXPECT_EQ(r.kind[0], "B");
    EXPECT_EQ(r.lastdeath[0], 340);
    EXPECT_EQ(r.kind[1], "A");
    EXPECT_EQ(r.lastdeath[1], 120);
    EXPECT_EQ(r.kind[2], "C");
    EXPECT_EQ(r.lastdeath[2], 120);
    EXPECT_EQ(r.kind[3], "D");
    EXPECT_EQ(r.lastdeath[3], 0);
    for (int k = 4; k < kKinds; ++k) EXPECT_TRUE(r.kind[k].empty()) << k;
}

TEST(Ranking, AllZerosStayInPlace) {
    TClassifica r;
    for (int k = 0; k < kKinds; ++k) r.kind[k] = "k" + std::to_string(k);
    const auto before = entries(r);
    sort(r);
    EXPECT_EQ(entries(r), before);
}

TEST(Ranking, SortIsAStableDescendingSortOfAllEntries) {
    // A fixed seed gives the same rounds on each run, so a reported round number can be
    // reproduced.
    std::mt19937 gen(12345);
    for (int round = 0; round < 20; ++round) {
        TClassifica r;
        // Few distinct values, negatives and the extremes included, so that
        // ties and signed comparison matter; the last entry takes part too.
        std::uniform_int_distribution<int> pick(0, 6);
        const int32_t values[] = {0, 1, 57, 57, -3, INT32_MAX, INT32_MIN};
        for (int k = 0; k < kKinds; ++k) {
            r.lastdeath[k] = values[pick(gen)];
            r.kind[k] = "k" + std::to_string(k);
        }
        // Forced to the maximum, the last entry has to travel to the front group, behind earlier
        // entries that also drew INT32_MAX.
        r.lastdeath[kKinds - 1] = INT32_MAX;
        auto expected = entries(r);
        // The reference compares cycles only. Names are unique within a round, so two tied entries
        // swapped by sort show up as a difference.
        std::stable_sort(expected.begin(), expected.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        sort(r);
        EXPECT_EQ(entries(r), expected) << "round " << round;
    }
}

}  // namespace
}  // namespace quarvex
