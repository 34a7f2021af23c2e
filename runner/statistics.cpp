/*
 * Turns the rankings of many runs into one row of statistics per kind. A first pass gathers each
 * kind's places, last deaths and counts by name; a second derives means, median and confidence
 * interval from them, and the rows are then sorted best first. A kind missing from a ranking adds
 * no sample for that run.
 */
#include "runner/statistics.h"

#include <algorithm>
#include <boost/math/distributions/students_t.hpp>
#include <cmath>
#include <map>

namespace quarvex {

namespace {

// Takes a copy, so sorting leaves the caller's order alone. Needs at least one value. For 5, 9, 2,
// 4 the sorted middle pair is 4 and 5, giving 4.5.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

}  // namespace

// 0.975 leaves 2.5% in each tail, which makes a two-sided 95% interval. df must be positive.
double studentT975(int df) { return boost::math::quantile(boost::math::students_t_distribution<double>(df), 0.975); }

std::vector<TKindStats> kindStatistics(const std::vector<std::vector<TRankEntry>>& rankings) {
    struct TSamples {
        std::vector<double> lastdeaths;
        double placeSum = 0.0;
        int wins = 0;
        int alive = 0;
        int faulted = 0;
    };
    std::map<std::string, TSamples> samples;
    for (const auto& ranking : rankings) {
        for (std::size_t place = 0; place < ranking.size(); ++place) {
            TSamples& s = samples[ranking[place].kind];
            s.lastdeaths.push_back(ranking[place].lastdeath);
            s.placeSum += static_cast<double>(place + 1);
            if (place == 0) ++s.wins;
            if (ranking[place].alive > 0) ++s.alive;
            if (ranking[place].fault != kNoFault) ++s.faulted;
        }
    }

    std::vector<TKindStats> stats;
    for (const auto& [kind, s] : samples) {
        TKindStats k;
        k.kind = kind;
        // At least 1, since a kind enters the map only together with a sample; the divisions below
        // rely on it.
        k.runs = static_cast<int>(s.lastdeaths.size());
        k.wins = s.wins;
        k.alive = s.alive;
        k.faulted = s.faulted;
        k.meanPlace = s.placeSum / k.runs;
        double sum = 0.0;
        for (const double v : s.lastdeaths) sum += v;
        k.meanLastdeath = sum / k.runs;
        k.medianLastdeath = median(s.lastdeaths);
        // One run gives no spread and zero degrees of freedom. For last deaths 100 and 200 the
        // mean is 150, squares is 5000 and the standard error is sqrt(5000 / 1 / 2) = 50; times
        // 12.706 for df 1, the half width is about 635. The low end may thus be negative.
        if (k.runs >= 2) {
            double squares = 0.0;
            for (const double v : s.lastdeaths) squares += (v - k.meanLastdeath) * (v - k.meanLastdeath);
            const double halfWidth = studentT975(k.runs - 1) * std::sqrt(squares / (k.runs - 1) / k.runs);
            k.ciLow = k.meanLastdeath - halfWidth;
            k.ciHigh = k.meanLastdeath + halfWidth;
        }
        stats.push_back(std::move(k));
    }
    std::sort(stats.begin(), stats.end(), [](const TKindStats& a, const TKindStats& b) {
        if (a.meanPlace != b.meanPlace) return a.meanPlace < b.meanPlace;
        if (a.wins != b.wins) return a.wins > b.wins;
        if (a.meanLastdeath != b.meanLastdeath) return a.meanLastdeath > b.meanLastdeath;
        // Names are unique here, so the order is the same every time even when all else ties.
        return a.kind < b.kind;
    });
    return stats;
}

}  // namespace quarvex
