/*
 * Checks studentT975 against tabulated quantiles and kindStatistics against figures worked out by
 * hand. Each inner list is one run's ranking, best place first, so an entry's position is its
 * place and its number the last death. Results are picked by index, so the tests also pin their
 * order, lowest mean place first.
 */
#include "runner/statistics.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quarvex {
namespace {

TEST(StudentT975, MatchesPublishedTables) {
    const struct {
        int df;
        double t;
    } table[] = {{1, 12.706}, {2, 4.303},  {3, 3.182},   {5, 2.571},
                 {10, 2.228}, {30, 2.042}, {120, 1.980}, {100000, 1.960}};
    // Half a unit in the third decimal, the precision of the table's values.
    for (const auto& row : table) EXPECT_NEAR(studentT975(row.df), row.t, 0.0005) << "df " << row.df;
}

TEST(KindStatistics, OfKnownRankings) {
    // Three runs of kinds A and B, and C only in two of them.
    const std::vector<std::vector<TRankEntry>> rankings = {
        {{"A", 100}, {"B", 50}, {"C", 10}},
        {{"B", 200}, {"A", 120}},
        {{"A", 90}, {"C", 85}, {"B", 80}},
    };
    const std::vector<TKindStats> stats = kindStatistics(rankings);
    ASSERT_EQ(stats.size(), 3u);

    const TKindStats& a = stats[0];
    EXPECT_EQ(a.kind, "A");
    EXPECT_EQ(a.runs, 3);
    EXPECT_EQ(a.wins, 2);
    // Places 1, 2 and 1; last deaths 100, 120 and 90, which add up to 310 and have 100 in the
    // middle.
    EXPECT_DOUBLE_EQ(a.meanPlace, 4.0 / 3.0);
    EXPECT_DOUBLE_EQ(a.meanLastdeath, 310.0 / 3.0);
    EXPECT_DOUBLE_EQ(a.medianLastdeath, 100.0);
    // s = sqrt(700 / 3), t(2) = 4.302653
    const double half = 4.302653 * std::sqrt(700.0 / 3.0) / std::sqrt(3.0);
    // The squared deviations add up to 1400 / 3, and dividing by n - 1 = 2 gives the 700 / 3
    // above; the interval is about 65.4 to 141.3.
    ASSERT_TRUE(a.ciLow && a.ciHigh);
    EXPECT_NEAR(*a.ciLow, 310.0 / 3.0 - half, 1e-4);
    EXPECT_NEAR(*a.ciHigh, 310.0 / 3.0 + half, 1e-4);

    const TKindStats& b = stats[1];
    EXPECT_EQ(b.kind, "B");
    EXPECT_EQ(b.wins, 1);
    EXPECT_DOUBLE_EQ(b.meanPlace, 2.0);
    EXPECT_DOUBLE_EQ(b.meanLastdeath, 110.0);
    EXPECT_DOUBLE_EQ(b.medianLastdeath, 80.0);

    // C: places 3 and 2, behind B (places 2, 1, 3); an even count, so the
    // median is the mean of the middle pair.
    const TKindStats& c = stats[2];
    EXPECT_EQ(c.kind, "C");
    EXPECT_EQ(c.runs, 2);
    EXPECT_EQ(c.wins, 0);
    EXPECT_DOUBLE_EQ(c.meanPlace, 2.5);
    EXPECT_DOUBLE_EQ(c.medianLastdeath, 47.5);
}

TEST(KindStatistics, OneRunHasNoInterval) {
    const std::vector<TKindStats> stats = kindStatistics({{{"A", 7}, {"B", 7}}});
    ASSERT_EQ(stats.size(), 2u);
    // One run leaves n - 1 = 0 degrees of freedom, so no spread can be estimated.
    EXPECT_FALSE(stats[0].ciLow.has_value());
    // Equal cycles: the ranking's order decides the place.
    EXPECT_EQ(stats[0].kind, "A");
    EXPECT_EQ(stats[0].wins, 1);
    EXPECT_DOUBLE_EQ(stats[1].meanPlace, 2.0);
    EXPECT_DOUBLE_EQ(stats[1].medianLastdeath, 7.0);
}

TEST(KindStatistics, EqualSamplesGiveAZeroWidthInterval) {
    const std::vector<TKindStats> stats = kindStatistics({{{"A", 101}}, {{"A", 101}}, {{"A", 101}}});
    ASSERT_EQ(stats.size(), 1u);
    // No deviation makes the half-width 0, yet with three runs the interval exists.
    EXPECT_DOUBLE_EQ(*stats[0].ciLow, 101.0);
    EXPECT_DOUBLE_EQ(*stats[0].ciHigh, 101.0);
}

TEST(KindStatistics, NoRunsNoKinds) { EXPECT_TRUE(kindStatistics({}).empty()); }

}  // namespace
}  // namespace quarvex
