// Ratings from the battles' places: a Plackett–Luce model fitted by
// maximum likelihood with the minorise–maximise (MM) algorithm, on an Elo
// scale, with intervals from a bootstrap over battles.
//
// The model: mind i has a strength g_i; a battle's order comes about by
// picking its winner among the minds in it with probability g_i / (sum of
// the g of those left), then the next among the rest, and so on. Kinds that
// share a place are taken as picked together from the same set (Breslow's
// treatment of ties): a factor g_i / S for each of them. With two kinds per
// battle this is the Bradley–Terry model.
//
// Every mind also has one virtual win and one virtual loss against a fixed
// reference of strength 1, so that a mind that never won (or never lost)
// keeps a finite rating; with many battles its weight vanishes.
//
// The scale: 400 log10 g, shifted so that the ratings' mean is 1500. A
// difference of 400 means odds of 10 to 1 in a battle of two.
#pragma once

#include <cstdint>
#include <vector>

#include "league/database.h"

namespace quarvex {

inline constexpr double kRatingMean = 1500.0;
inline constexpr int kBootstrapReplicates = 1000;
inline constexpr uint64_t kBootstrapSeed = 20261217;

// Natural logarithms of the strengths. weights: per battle of placements
// (empty: 1 each); prior: virtual wins and losses per mind (0: none, then
// the logarithms are shifted to sum to 0 and a mind that never won has no
// finite strength). start: where to begin (empty: all strengths 1).
std::vector<double> fitStrengths(const TPlacements& placements, const std::vector<double>& weights, double prior,
                                 const std::vector<double>& start = {});

// Elo-like ratings of log strengths, centred on kRatingMean.
std::vector<double> eloRatings(const std::vector<double>& logStrengths);

struct TRatings {
    std::vector<double> rating;     // per mind
    std::vector<double> low, high;  // the 95% bootstrap interval
};

// The fit with the prior, and percentile intervals from kBootstrapReplicates
// resamples of the battles drawn with kBootstrapSeed; threads share the
// replicates, each of which is drawn from its own seed, so the result does
// not depend on their number.
TRatings rateMinds(const TPlacements& placements, int threads, int replicates = kBootstrapReplicates,
                   uint64_t seed = kBootstrapSeed);

// What the ratings' method is, for the table and the results file.
extern const char* const kRatingMethod;

}  // namespace quarvex
