#include "league/rating.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

namespace quarvex {

const char* const kRatingMethod =
    "Plackett-Luce strengths by maximum likelihood (MM algorithm; tied places as Breslow ties; one virtual win "
    "and loss per mind against a reference), shown as 400 log10(strength) centred on a mean of 1500; 95% "
    "intervals: percentile bootstrap over battles, 1000 resamples, fixed seed";

namespace {

constexpr double kTolerance = 1e-10;
constexpr int kMaxIterations = 20000;

uint64_t splitmix64(uint64_t& state) {
    uint64_t x = (state += 0x9e3779b97f4a7c15ull);
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

// Calls each(groupBegin, groupEnd, isStage) for the groups of one battle's
// entries (sorted by place). The last group, when it is one kind alone, is
// no choice at all and not a stage.
template <typename F>
void forGroups(const TPlacements& p, std::size_t b, F each) {
    const int begin = p.offsets[b], end = p.offsets[b + 1];
    for (int g = begin; g < end;) {
        int h = g + 1;
        while (h < end && p.place[static_cast<std::size_t>(h)] == p.place[static_cast<std::size_t>(g)]) ++h;
        each(g, h, !(h == end && h - g == 1));
        g = h;
    }
}

// The p-quantile of sorted values, interpolated linearly between ranks.
double quantile(const std::vector<double>& sorted, double p) {
    const double at = p * static_cast<double>(sorted.size() - 1);
    const std::size_t i = static_cast<std::size_t>(at);
    if (i + 1 >= sorted.size()) return sorted.back();
    return sorted[i] + (at - static_cast<double>(i)) * (sorted[i + 1] - sorted[i]);
}

// The factor c that maximises the reference games' likelihood,
// sum over i of log(c g_i) - 2 log(c g_i + 1), whose slope in log c,
// sum of (1 - c g_i) / (1 + c g_i), falls as c grows: Newton in log c,
// safeguarded by bisection.
double bestCommonFactor(const std::vector<double>& strength) {
    const auto slope = [&](double logC) {
        double s = 0.0, ds = 0.0;
        for (const double g : strength) {
            const double x = std::exp(logC) * g;
            s += (1.0 - x) / (1.0 + x);
            ds -= 2.0 * x / ((1.0 + x) * (1.0 + x));
        }
        return std::make_pair(s, ds);
    };
    double lo = -50.0, hi = 50.0, at = 0.0;
    for (int i = 0; i < 100; ++i) {
        const auto [s, ds] = slope(at);
        if (s > 0.0)
            lo = at;
        else
            hi = at;
        double next = ds < 0.0 ? at - s / ds : (lo + hi) / 2.0;
        if (!(next > lo && next < hi)) next = (lo + hi) / 2.0;
        if (std::fabs(next - at) < 1e-15) break;
        at = next;
    }
    return std::exp(at);
}

}  // namespace

std::vector<double> fitStrengths(const TPlacements& p, const std::vector<double>& weights, double prior,
                                 const std::vector<double>& start) {
    const std::size_t n = static_cast<std::size_t>(p.minds);
    const auto weight = [&](std::size_t b) { return weights.empty() ? 1.0 : weights[b]; };

    // Stages won: they do not depend on the strengths.
    std::vector<double> wins(n, prior);
    for (std::size_t b = 0; b < p.battles(); ++b) {
        const double w = weight(b);
        if (w == 0.0) continue;
        forGroups(p, b, [&](int g, int h, bool stage) {
            if (!stage) return;
            for (int i = g; i < h; ++i) wins[static_cast<std::size_t>(p.mind[static_cast<std::size_t>(i)])] += w;
        });
    }

    std::vector<double> strength(n, 1.0);
    if (start.size() == n)
        for (std::size_t i = 0; i < n; ++i) strength[i] = std::exp(start[i]);
    std::vector<double> denominator(n), suffix;
    for (int iteration = 0; iteration < kMaxIterations; ++iteration) {
        for (std::size_t i = 0; i < n; ++i) denominator[i] = prior * 2.0 / (strength[i] + 1.0);
        for (std::size_t b = 0; b < p.battles(); ++b) {
            const double w = weight(b);
            if (w == 0.0) continue;
            const int begin = p.offsets[b], end = p.offsets[b + 1];
            // suffix[i - begin]: the strengths of entries i .. end-1.
            suffix.assign(static_cast<std::size_t>(end - begin + 1), 0.0);
            for (int i = end - 1; i >= begin; --i)
                suffix[static_cast<std::size_t>(i - begin)] =
                    suffix[static_cast<std::size_t>(i - begin + 1)] +
                    strength[static_cast<std::size_t>(p.mind[static_cast<std::size_t>(i)])];
            double risk = 0.0;  // sum over the stages so far of w |group| / S
            forGroups(p, b, [&](int g, int h, bool stage) {
                if (stage) risk += w * (h - g) / suffix[static_cast<std::size_t>(g - begin)];
                for (int i = g; i < h; ++i)
                    denominator[static_cast<std::size_t>(p.mind[static_cast<std::size_t>(i)])] += risk;
            });
        }
        double change = 0.0, logSum = 0.0;
        std::vector<double> next(n);
        for (std::size_t i = 0; i < n; ++i) {
            next[i] = denominator[i] > 0.0 ? wins[i] / denominator[i] : strength[i];
            logSum += std::log(next[i]);
        }
        // The battles say nothing about a common factor of all strengths:
        // without the reference only ratios count, so the mean log is kept
        // at 0; with it, the factor that suits the reference best is taken
        // at once, which MM steps alone would approach only very slowly.
        const double shift = prior > 0.0 ? bestCommonFactor(next) : std::exp(-logSum / static_cast<double>(n));
        for (std::size_t i = 0; i < n; ++i) {
            next[i] *= shift;
            change = std::max(change, std::fabs(std::log(next[i]) - std::log(strength[i])));
        }
        strength.swap(next);
        if (change < kTolerance) break;
    }
    std::vector<double> logs(n);
    for (std::size_t i = 0; i < n; ++i) logs[i] = std::log(strength[i]);
    return logs;
}

std::vector<double> eloRatings(const std::vector<double>& logStrengths) {
    std::vector<double> ratings(logStrengths.size());
    double mean = 0.0;
    for (std::size_t i = 0; i < ratings.size(); ++i) {
        ratings[i] = 400.0 * logStrengths[i] / std::log(10.0);
        mean += ratings[i];
    }
    mean /= static_cast<double>(std::max<std::size_t>(1, ratings.size()));
    for (double& r : ratings) r += kRatingMean - mean;
    return ratings;
}

TRatings rateMinds(const TPlacements& placements, int threads, int replicates, uint64_t seed) {
    const std::vector<double> fit = fitStrengths(placements, {}, 1.0);
    TRatings result;
    result.rating = eloRatings(fit);
    const std::size_t n = result.rating.size();
    result.low = result.high = result.rating;
    const std::size_t battles = placements.battles();
    if (battles == 0 || replicates < 2) return result;

    std::vector<std::vector<double>> samples(static_cast<std::size_t>(replicates));
    std::atomic<int> nextReplicate{0};
    const auto work = [&]() {
        std::vector<double> weights(battles);
        for (int r; (r = nextReplicate++) < replicates;) {
            uint64_t state = seed ^ (uint64_t(r) * 0xd1b54a32d192ed03ull);
            std::fill(weights.begin(), weights.end(), 0.0);
            for (std::size_t k = 0; k < battles; ++k) {
                // The high bits of the product: a uniform battle number.
                const auto pick =
                    static_cast<std::size_t>((static_cast<unsigned __int128>(splitmix64(state)) * battles) >> 64);
                weights[pick] += 1.0;
            }
            samples[static_cast<std::size_t>(r)] = eloRatings(fitStrengths(placements, weights, 1.0, fit));
        }
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < std::max(1, std::min(threads, replicates)); ++t) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();

    std::vector<double> values(static_cast<std::size_t>(replicates));
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t r = 0; r < values.size(); ++r) values[r] = samples[r][i];
        std::sort(values.begin(), values.end());
        result.low[i] = quantile(values, 0.025);
        result.high[i] = quantile(values, 0.975);
    }
    return result;
}

}  // namespace quarvex
