// The rating fit: cases solved by hand, the likelihood's maximum, the
// recovery of known strengths from simulated battles, and the bootstrap.
#include "league/rating.h"

#include <gtest/gtest.h>

#include <boost/math/distributions/extreme_value.hpp>
#include <cmath>
#include <random>

#include "league/table.h"

namespace quarvex {
namespace {

// A battle as (mind, place) pairs.
using TBattle = std::vector<std::pair<int, int>>;

TPlacements placementsOf(int minds, const std::vector<TBattle>& battles) {
    TPlacements p;
    p.minds = minds;
    for (int i = 0; i < minds; ++i) p.kinds.push_back("m" + std::to_string(i));
    for (TBattle b : battles) {
        std::stable_sort(b.begin(), b.end(), [](const auto& x, const auto& y) { return x.second < y.second; });
        p.battle.push_back(static_cast<int64_t>(p.battle.size()));
        for (const auto& [mind, place] : b) {
            p.mind.push_back(mind);
            p.place.push_back(place);
        }
        p.offsets.push_back(static_cast<int>(p.mind.size()));
    }
    return p;
}

std::vector<TBattle> repeated(const TBattle& battle, int times) {
    return std::vector<TBattle>(static_cast<std::size_t>(times), battle);
}

std::vector<TBattle> joined(std::initializer_list<std::vector<TBattle>> parts) {
    std::vector<TBattle> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

const double kElo2 = 400.0 * std::log10(2.0);  // a strength ratio of 2

TEST(FitStrengths, BradleyTerryCaseSolvedByHand) {
    // Pairwise counts that strengths 4 : 2 : 1 fit exactly: A beats B 2 to
    // 1, B beats C 2 to 1, A beats C 4 to 1. The likelihood equations
    // (wins = sum of n g_i / (g_i + g_j)) hold there: A 6, B 3, C 2.
    const std::vector<TBattle> battles =
        joined({repeated({{0, 1}, {1, 2}}, 2), repeated({{1, 1}, {0, 2}}, 1), repeated({{1, 1}, {2, 2}}, 2),
                repeated({{2, 1}, {1, 2}}, 1), repeated({{0, 1}, {2, 2}}, 4), repeated({{2, 1}, {0, 2}}, 1)});
    const std::vector<double> ratings = eloRatings(fitStrengths(placementsOf(3, battles), {}, 0.0));
    EXPECT_NEAR(ratings[0] - ratings[1], kElo2, 1e-6);
    EXPECT_NEAR(ratings[1] - ratings[2], kElo2, 1e-6);
    EXPECT_NEAR((ratings[0] + ratings[1] + ratings[2]) / 3.0, kRatingMean, 1e-9);
}

TEST(FitStrengths, SharedPlaceCaseSolvedByHand) {
    // A ahead of B once, a shared place once: the likelihood
    // g/(g+1) * g/(g+1)^2 with B at 1 is largest where 2/g = 3/(1+g), g = 2.
    const std::vector<TBattle> battles = {{{0, 1}, {1, 2}}, {{0, 1}, {1, 1}}};
    const std::vector<double> ratings = eloRatings(fitStrengths(placementsOf(2, battles), {}, 0.0));
    EXPECT_NEAR(ratings[0] - ratings[1], kElo2, 1e-6);
}

// The log-likelihood of the model written out directly, ties as in the fit.
double logLikelihood(const TPlacements& p, const std::vector<double>& logs) {
    double total = 0.0;
    for (std::size_t b = 0; b < p.battles(); ++b) {
        const int end = p.offsets[b + 1];
        for (int g = p.offsets[b]; g < end;) {
            int h = g;
            while (h < end && p.place[static_cast<std::size_t>(h)] == p.place[static_cast<std::size_t>(g)]) ++h;
            double rest = 0.0;
            for (int i = g; i < end; ++i)
                rest += std::exp(logs[static_cast<std::size_t>(p.mind[static_cast<std::size_t>(i)])]);
            for (int i = g; i < h; ++i)
                total += logs[static_cast<std::size_t>(p.mind[static_cast<std::size_t>(i)])] - std::log(rest);
            g = h;
        }
    }
    return total;
}

TEST(FitStrengths, ReachesTheMaximumOfTheLikelihoodWithThreeAndFourKinds) {
    const std::vector<TBattle> battles = {
        {{0, 1}, {1, 2}, {2, 3}},         {{1, 1}, {0, 2}, {2, 3}},         {{2, 1}, {0, 2}, {1, 3}},
        {{0, 1}, {2, 2}, {1, 3}},         {{3, 1}, {0, 2}, {1, 2}, {2, 4}}, {{1, 1}, {3, 1}, {2, 3}, {0, 4}},
        {{0, 1}, {1, 2}, {3, 3}, {2, 4}}, {{2, 1}, {3, 2}, {1, 3}},
    };
    const TPlacements p = placementsOf(4, battles);
    const std::vector<double> fit = fitStrengths(p, {}, 0.0);
    const double best = logLikelihood(p, fit);
    for (std::size_t i = 0; i < fit.size(); ++i) {
        for (const double step : {-1e-3, 1e-3}) {
            std::vector<double> moved = fit;
            moved[i] += step;
            EXPECT_LT(logLikelihood(p, moved), best) << "mind " << i << " moved by " << step;
        }
    }
}

TEST(FitStrengths, MindThatNeverWinsStaysFiniteWithTheReference) {
    const std::vector<TBattle> battles = joined({repeated({{0, 1}, {1, 2}}, 5), repeated({{1, 1}, {0, 2}}, 5),
                                                 repeated({{0, 1}, {2, 2}}, 5), repeated({{1, 1}, {2, 2}}, 5)});
    const std::vector<double> ratings = eloRatings(fitStrengths(placementsOf(3, battles), {}, 1.0));
    for (const double r : ratings) EXPECT_TRUE(std::isfinite(r));
    EXPECT_LT(ratings[2], ratings[0] - 200);
    EXPECT_LT(ratings[2], ratings[1] - 200);
    EXPECT_NEAR(ratings[0], ratings[1], 1e-6);
}

// Battles drawn from the model itself: each mind's score is its log
// strength plus a Gumbel variable, and the order of the scores is a
// Plackett-Luce order.
std::vector<TBattle> simulated(const std::vector<double>& trueRatings, int kinds, int count, uint64_t seed) {
    std::mt19937_64 random(seed);
    const boost::math::extreme_value_distribution<double> gumbel;
    const int n = static_cast<int>(trueRatings.size());
    std::vector<TBattle> battles;
    for (int b = 0; b < count; ++b) {
        std::vector<int> minds(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) minds[static_cast<std::size_t>(i)] = i;
        for (int i = 0; i < kinds; ++i)
            std::swap(minds[static_cast<std::size_t>(i)],
                      minds[static_cast<std::size_t>(i) + random() % static_cast<uint64_t>(n - i)]);
        std::vector<std::pair<double, int>> scores;
        for (int i = 0; i < kinds; ++i) {
            const int m = minds[static_cast<std::size_t>(i)];
            const double u = (static_cast<double>(random() >> 11) + 0.5) / 9007199254740992.0;
            scores.push_back(
                {trueRatings[static_cast<std::size_t>(m)] * std::log(10.0) / 400.0 + boost::math::quantile(gumbel, u),
                 m});
        }
        std::sort(scores.rbegin(), scores.rend());
        TBattle battle;
        for (int i = 0; i < kinds; ++i) battle.push_back({scores[static_cast<std::size_t>(i)].second, i + 1});
        battles.push_back(battle);
    }
    return battles;
}

TEST(RateMinds, RecoversKnownStrengthsWithIntervalsThatHoldThem) {
    // Centred on 1500, as the fit's ratings are.
    const std::vector<double> truth = {1250, 1400, 1450, 1500, 1600, 1800};
    const TPlacements p = placementsOf(6, simulated(truth, 4, 3000, 5));
    const TRatings ratings = rateMinds(p, 4, 200);
    for (std::size_t i = 0; i < truth.size(); ++i) {
        EXPECT_NEAR(ratings.rating[i], truth[i], 30.0) << "mind " << i;
        EXPECT_LT(ratings.low[i], truth[i]) << "mind " << i;
        EXPECT_GT(ratings.high[i], truth[i]) << "mind " << i;
        EXPECT_LT(ratings.low[i], ratings.rating[i]);
        EXPECT_GT(ratings.high[i], ratings.rating[i]);
        // About +-2 standard errors of a rating from ~2000 battles.
        EXPECT_LT(ratings.high[i] - ratings.low[i], 120.0) << "mind " << i;
    }
}

TEST(RateMinds, BootstrapIsRepeatableWhateverTheThreads) {
    const TPlacements p = placementsOf(5, simulated({1300, 1450, 1500, 1550, 1700}, 3, 400, 9));
    const TRatings one = rateMinds(p, 1, 100);
    const TRatings four = rateMinds(p, 4, 100);
    EXPECT_EQ(one.rating, four.rating);
    EXPECT_EQ(one.low, four.low);
    EXPECT_EQ(one.high, four.high);
    // Another bootstrap seed draws other resamples.
    EXPECT_NE(rateMinds(p, 4, 100, kBootstrapSeed + 1).low, one.low);
}

TEST(Standings, SortedByRatingWithWinsPlacesAndTheWinMatrix) {
    // m0 ahead of m1 twice, a shared first place once; m2 meets m1 only.
    const std::vector<TBattle> battles = {{{0, 1}, {1, 2}}, {{0, 1}, {1, 2}}, {{0, 1}, {1, 1}}, {{2, 1}, {1, 2}}};
    const TPlacements p = placementsOf(3, battles);
    const TLeagueTable s = leagueTable(p, rateMinds(p, 1, 50));
    ASSERT_EQ(s.minds.size(), 3u);
    for (std::size_t i = 1; i < s.minds.size(); ++i) EXPECT_GE(s.minds[i - 1].rating, s.minds[i].rating);
    std::map<int, std::size_t> at;
    for (std::size_t i = 0; i < s.minds.size(); ++i) at[s.minds[i].mind] = i;
    const TMindStanding& m0 = s.minds[at[0]];
    const TMindStanding& m1 = s.minds[at[1]];
    EXPECT_EQ(m0.battles, 3);
    EXPECT_EQ(m0.wins, 3);
    EXPECT_DOUBLE_EQ(m0.meanPlace, 1.0);
    EXPECT_EQ(m1.battles, 4);
    EXPECT_EQ(m1.wins, 1);
    EXPECT_DOUBLE_EQ(m1.meanPlace, 7.0 / 4.0);
    EXPECT_EQ(s.met[at[0]][at[1]], 3);
    EXPECT_DOUBLE_EQ(s.share[at[0]][at[1]], 2.5 / 3.0);
    EXPECT_DOUBLE_EQ(s.share[at[1]][at[0]], 0.5 / 3.0);
    EXPECT_EQ(s.met[at[0]][at[2]], 0);
    EXPECT_DOUBLE_EQ(s.share[at[2]][at[1]], 1.0);
}

}  // namespace
}  // namespace quarvex
