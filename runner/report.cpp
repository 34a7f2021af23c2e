#include "report.h"

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

namespace quarvex {

namespace {

using nlohmann::json;

constexpr const char* kCiMethod = "95% confidence interval of the mean, Student's t with runs - 1 degrees of freedom";

std::string fixed(double value, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    return buf;
}

}  // namespace

std::vector<TKindStats> statisticsOf(const std::vector<TRunRecord>& records) {
    std::vector<std::vector<TRankEntry>> rankings;
    for (const TRunRecord& r : records) {
        if (r.ok) rankings.push_back(r.ranking);
    }
    return kindStatistics(rankings);
}

void printTournament(std::FILE* out, const TScenario& scenario, const std::vector<TRunRecord>& records,
                     const std::vector<TKindStats>& stats) {
    int completed = 0, ended = 0;
    for (const TRunRecord& r : records) {
        completed += r.ok;
        ended += r.ok && r.ended;
    }
    const uint32_t first = *scenario.seed;
    std::fprintf(out, "Tournament %s: %zu runs, seeds %u to %u (repeat with --seed %u), arena %d x %d, at most %lld ticks\n",
                 scenario.file.c_str(), records.size(), first,
                 first + static_cast<uint32_t>(records.size() - 1), first, scenario.width, scenario.height,
                 static_cast<long long>(scenario.ticks));
    std::fprintf(out, "Runs completed: %d, failed: %zu; %d of the completed ended before the tick limit\n", completed,
                 records.size() - static_cast<std::size_t>(completed), ended);
    std::fprintf(out, "Last-death cycle: mean, 95%% confidence interval of the mean (Student's t, runs - 1 degrees "
                      "of freedom), median\n");
    if (ended < completed) {
        std::fprintf(out, "Runs stopped at the tick limit rank kinds with robots alive first, by robots alive\n");
    }
    std::fprintf(out, "%-24s %6s %6s %6s %10s %12s %25s %10s\n", "Kind", "Runs", "Wins", "Alive", "Mean place",
                 "Mean death", "95% CI", "Median");
    for (const TKindStats& k : stats) {
        const std::string ci = k.ciLow ? "[" + fixed(*k.ciLow, 1) + ", " + fixed(*k.ciHigh, 1) + "]" : "-";
        std::fprintf(out, "%-24s %6d %6d %6d %10s %12s %25s %10s\n", k.kind.c_str(), k.runs, k.wins, k.alive,
                     fixed(k.meanPlace, 2).c_str(), fixed(k.meanLastdeath, 1).c_str(), ci.c_str(),
                     fixed(k.medianLastdeath, 1).c_str());
    }
    bool heading = false;
    for (const TRunRecord& r : records) {
        if (r.ok) continue;
        if (!heading) std::fprintf(out, "Failed runs:\n");
        heading = true;
        std::fprintf(out, "  run %d, seed %u: %s\n", r.run, r.seed, r.failure.c_str());
    }
    std::fflush(out);
}

std::string resultsJson(const TScenario& scenario, const std::vector<TRunRecord>& records,
                        const std::vector<TKindStats>& stats) {
    json kinds = json::array();
    for (const TKindStats& k : stats) {
        kinds.push_back({{"kind", k.kind},
                         {"runs", k.runs},
                         {"wins", k.wins},
                         {"alive_runs", k.alive},
                         {"mean_place", k.meanPlace},
                         {"lastdeath",
                          {{"mean", k.meanLastdeath},
                           {"median", k.medianLastdeath},
                           {"ci95", k.ciLow ? json::array({*k.ciLow, *k.ciHigh}) : json(nullptr)}}}});
    }
    json runs = json::array();
    int completed = 0;
    for (const TRunRecord& r : records) {
        json run = {{"run", r.run}, {"seed", r.seed}, {"status", r.ok ? "completed" : "failed"}};
        if (r.ok) {
            ++completed;
            run["cycles"] = r.cycles;
            run["ended"] = r.ended;
            run["robots_left"] = r.robotsLeft;
            json& ranking = run["ranking"] = json::array();
            for (const TRankEntry& e : r.ranking) {
                ranking.push_back({{"kind", e.kind}, {"lastdeath", e.lastdeath}, {"alive", e.alive}});
            }
        } else {
            run["failure"] = r.failure;
        }
        runs.push_back(std::move(run));
    }
    const json results = {{"scenario", scenario.file},
                          {"width", scenario.width},
                          {"height", scenario.height},
                          {"ticks", scenario.ticks},
                          {"first_seed", *scenario.seed},
                          {"runs", records.size()},
                          {"completed", completed},
                          {"failed", static_cast<int>(records.size()) - completed},
                          {"ci_method", kCiMethod},
                          {"kinds", std::move(kinds)},
                          {"run_results", std::move(runs)}};
    return results.dump(2) + "\n";
}

TResultsFile::TResultsFile(const std::string& path) : path_(path) {
    if (path_.empty()) return;
    out_.open(path_, std::ios::binary | std::ios::trunc);
    if (!out_) throw TScenarioError(path_ + ": cannot write the results: " + std::strerror(errno));
}

bool TResultsFile::write(const std::string& text) {
    if (path_.empty()) return true;
    out_ << text;
    out_.close();
    if (!out_) {
        std::fprintf(stderr, "quarvex-run: %s: writing the results failed\n", path_.c_str());
        return false;
    }
    return true;
}

}  // namespace quarvex
