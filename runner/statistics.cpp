#include "statistics.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace quarvex {

namespace {

// Continued fraction of the regularised incomplete beta function (modified
// Lentz); converges quickly for x < (a + 1) / (a + b + 2).
double betaFraction(double a, double b, double x) {
    constexpr double kTiny = 1e-300;
    double c = 1.0;
    double d = 1.0 - (a + b) * x / (a + 1.0);
    if (std::fabs(d) < kTiny) d = kTiny;
    d = 1.0 / d;
    double h = d;
    for (int m = 1; m <= 300; ++m) {
        const double m2 = 2.0 * m;
        double aa = m * (b - m) * x / ((a + m2 - 1.0) * (a + m2));
        d = 1.0 + aa * d;
        if (std::fabs(d) < kTiny) d = kTiny;
        c = 1.0 + aa / c;
        if (std::fabs(c) < kTiny) c = kTiny;
        d = 1.0 / d;
        h *= d * c;
        aa = -(a + m) * (a + b + m) * x / ((a + m2) * (a + m2 + 1.0));
        d = 1.0 + aa * d;
        if (std::fabs(d) < kTiny) d = kTiny;
        c = 1.0 + aa / c;
        if (std::fabs(c) < kTiny) c = kTiny;
        d = 1.0 / d;
        const double step = d * c;
        h *= step;
        if (std::fabs(step - 1.0) < 1e-15) break;
    }
    return h;
}

double incompleteBeta(double a, double b, double x) {
    if (x <= 0.0) return 0.0;
    if (x >= 1.0) return 1.0;
    const double front =
        std::exp(std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) + a * std::log(x) + b * std::log1p(-x));
    if (x < (a + 1.0) / (a + b + 2.0)) return front * betaFraction(a, b, x) / a;
    return 1.0 - front * betaFraction(b, a, 1.0 - x) / b;
}

// P(T <= t) for t >= 0.
double studentCdf(double t, int df) {
    const double v = df;
    return 1.0 - 0.5 * incompleteBeta(v / 2.0, 0.5, v / (v + t * t));
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

}  // namespace

double studentT975(int df) {
    // Bisection: the distribution function rises with t.
    double lo = 0.0, hi = 1000.0;
    for (int i = 0; i < 200; ++i) {
        const double mid = (lo + hi) / 2.0;
        (studentCdf(mid, df) < 0.975 ? lo : hi) = mid;
    }
    return (lo + hi) / 2.0;
}

std::vector<TKindStats> kindStatistics(const std::vector<std::vector<TRankEntry>>& rankings) {
    struct TSamples {
        std::vector<double> lastdeaths;
        double placeSum = 0.0;
        int wins = 0;
        int alive = 0;
    };
    std::map<std::string, TSamples> samples;
    for (const auto& ranking : rankings) {
        for (std::size_t place = 0; place < ranking.size(); ++place) {
            TSamples& s = samples[ranking[place].kind];
            s.lastdeaths.push_back(ranking[place].lastdeath);
            s.placeSum += static_cast<double>(place + 1);
            if (place == 0) ++s.wins;
            if (ranking[place].alive > 0) ++s.alive;
        }
    }

    std::vector<TKindStats> stats;
    for (const auto& [kind, s] : samples) {
        TKindStats k;
        k.kind = kind;
        k.runs = static_cast<int>(s.lastdeaths.size());
        k.wins = s.wins;
        k.alive = s.alive;
        k.meanPlace = s.placeSum / k.runs;
        double sum = 0.0;
        for (const double v : s.lastdeaths) sum += v;
        k.meanLastdeath = sum / k.runs;
        k.medianLastdeath = median(s.lastdeaths);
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
        return a.kind < b.kind;
    });
    return stats;
}

}  // namespace quarvex
