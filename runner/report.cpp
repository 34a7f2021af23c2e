/*
 * Turns a tournament's run records into a table for people and a JSON document, and puts the JSON
 * on disk. statisticsOf condenses the completed runs into one entry per kind; printTournament and
 * resultsJson both take that result along with the records. Both read *scenario.seed, so the seed
 * must be settled before they are called. TResultsFile is independent of them: its constructor
 * tries the folder out early, and write later replaces the file in one step, by way of a temporary
 * file beside it.
 */
#include "runner/report.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "world/shown_name.h"

namespace quarvex {

namespace {

using nlohmann::json;

// Stored in the JSON as "ci_method", so that its intervals can be read without the table's
// heading.
constexpr const char* kCiMethod = "95% confidence interval of the mean, Student's t with runs - 1 degrees of freedom";

std::string fixed(double value, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    return buf;
}

}  // namespace

// Only completed runs have a ranking that counts. The failed ones are left out, so positions in
// rankings do not match those in records.
std::vector<TKindStats> statisticsOf(const std::vector<TRunRecord>& records) {
    std::vector<std::vector<TRankEntry>> rankings;
    for (const TRunRecord& r : records) {
        if (r.ok) rankings.push_back(r.ranking);
    }
    return kindStatistics(rankings);
}

bool printTournament(std::FILE* out, const TScenario& scenario, const std::vector<TRunRecord>& records,
                     const std::vector<TKindStats>& stats, int rotations) {
    // A record that is ok is completed, one that is finished but not ok has failed, and one that
    // is not finished was cut off by a stop.
    int completed = 0, ended = 0, failed = 0, unfinished = 0;
    for (const TRunRecord& r : records) {
        completed += r.ok;
        ended += r.ok && r.ended;
        failed += r.finished && !r.ok;
        unfinished += !r.finished;
    }
    const uint32_t first = *scenario.seed;
    // Each seed has one record per rotation: 12 records in 3 rotations are 4 seeds, shown as 100
    // to 103 when the first is 100. The max keeps a rotation count of 0 from dividing by zero.
    const std::size_t seeds = records.size() / static_cast<std::size_t>(std::max(1, rotations));
    std::fprintf(
        out,
        "Tournament %s: %zu runs, %zu seeds from %u to %u (repeat with --seed %u) in %d row order%s, "
        "arena %d x %d, at most %lld ticks\n",
        shownName(scenario.file).c_str(), records.size(), seeds, first, first + static_cast<uint32_t>(seeds - 1), first,
        rotations,
        rotations == 1 ? (scenario.roster.size() > 1 ? " (not rotated)" : "") : "s (every rotation of the roster)",
        scenario.width, scenario.height, static_cast<long long>(scenario.ticks));
    std::fprintf(out, "Runs completed: %d, failed: %d; %d of the completed ended before the tick limit\n", completed,
                 failed, ended);
    if (unfinished > 0) std::fprintf(out, "Runs not finished (the tournament was stopped): %d\n", unfinished);
    std::fprintf(out,
                 "Last-death cycle: mean, 95%% confidence interval of the mean (Student's t, runs - 1 degrees "
                 "of freedom), median\n");
    // The notes on ranking appear only when some run or kind makes them matter.
    if (ended < completed) {
        std::fprintf(out, "Runs stopped at the tick limit rank kinds with robots alive first, by robots alive\n");
    }
    if (std::any_of(stats.begin(), stats.end(), [](const TKindStats& k) { return k.faulted > 0; })) {
        std::fprintf(out, "In a run where its library faulted, a kind ranks behind every kind that did not fault\n");
    }
    // The widths here and in the rows below must be changed together, or the columns no longer
    // line up.
    std::fprintf(out, "%-24s %6s %6s %6s %6s %10s %12s %25s %10s\n", "Kind", "Runs", "Wins", "Alive", "Faults",
                 "Mean place", "Mean death", "95% CI", "Median");
    for (const TKindStats& k : stats) {
        // ciHigh is read on the strength of ciLow alone, so the two must be set together. Without
        // an interval the column shows "-".
        const std::string ci = k.ciLow ? "[" + fixed(*k.ciLow, 1) + ", " + fixed(*k.ciHigh, 1) + "]" : "-";
        std::fprintf(out, "%-24s %6d %6d %6d %6d %10s %12s %25s %10s\n", shownName(k.kind).c_str(), k.runs, k.wins,
                     k.alive, k.faulted, fixed(k.meanPlace, 2).c_str(), fixed(k.meanLastdeath, 1).c_str(), ci.c_str(),
                     fixed(k.medianLastdeath, 1).c_str());
    }
    bool heading = false;
    for (const TRunRecord& r : records) {
        // Unfinished runs have no failure to tell of; they were counted above.
        if (r.ok || !r.finished) continue;
        if (!heading) std::fprintf(out, "Failed runs:\n");
        heading = true;
        if (rotations > 1)
            std::fprintf(out, "  run %d, seed %u, rotation %d: %s\n", r.run, r.seed, r.rotation, r.failure.c_str());
        else
            std::fprintf(out, "  run %d, seed %u: %s\n", r.run, r.seed, r.failure.c_str());
    }
    // fflush brings out what is still buffered, and ferror remembers a failure of any earlier
    // print, so the single prints need no check.
    return std::fflush(out) == 0 && !std::ferror(out);
}

std::string resultsJson(const TScenario& scenario, const std::vector<TRunRecord>& records,
                        const std::vector<TKindStats>& stats, int rotations) {
    json kinds = json::array();
    for (const TKindStats& k : stats) {
        // A list of pairs that each begin with a string becomes a JSON object. "ci95" is present
        // even without an interval, then as null.
        kinds.push_back({{"kind", k.kind},
                         {"runs", k.runs},
                         {"wins", k.wins},
                         {"alive_runs", k.alive},
                         {"faulted_runs", k.faulted},
                         {"mean_place", k.meanPlace},
                         {"lastdeath",
                          {{"mean", k.meanLastdeath},
                           {"median", k.medianLastdeath},
                           {"ci95", k.ciLow ? json::array({*k.ciLow, *k.ciHigh}) : json(nullptr)}}}});
    }
    json runs = json::array();
    int completed = 0;
    for (const TRunRecord& r : records) {
        json run = {
            {"run", r.run}, {"seed", r.seed}, {"rotation", r.rotation}, {"status", r.ok ? "completed" : "failed"}};
        // The members depend on the status: cycles, robots and ranking for a completed run, the
        // failure text for any other.
        if (r.ok) {
            ++completed;
            run["cycles"] = r.cycles;
            run["ended"] = r.ended;
            run["robots_left"] = r.robotsLeft;
            // The assignment creates the member and yields a reference to it, so the entries below
            // are added inside run itself.
            json& ranking = run["ranking"] = json::array();
            for (const TRankEntry& e : r.ranking) {
                json entry = {{"kind", e.kind}, {"lastdeath", e.lastdeath}, {"alive", e.alive}};
                // A faulted kind is marked with its fault's cycle: it ranks
                // behind every kind without one.
                if (e.fault != kNoFault) entry["fault_cycle"] = e.fault;
                ranking.push_back(std::move(entry));
            }
        } else {
            run["failure"] = r.failure;
            // Written only when true; a reader must take its absence as false.
            if (r.hostFailed) run["host_failure"] = true;
        }
        // Independent of the status: a completed run may list faults too, as a plug-in's fault
        // need not fail the run.
        if (!r.faults.empty()) {
            json& faults = run["faults"] = json::array();
            for (const TMindFault& f : r.faults) faults.push_back(faultJson(f));
        }
        runs.push_back(std::move(run));
    }
    // The library's default object sorts its keys, so the file lists them alphabetically and not
    // in the order given here.
    const json results = {{"scenario", scenario.file},
                          {"width", scenario.width},
                          {"height", scenario.height},
                          {"ticks", scenario.ticks},
                          {"first_seed", *scenario.seed},
                          {"runs", records.size()},
                          {"seeds", records.size() / static_cast<std::size_t>(std::max(1, rotations))},
                          {"rotations", rotations},
                          {"completed", completed},
                          {"failed", static_cast<int>(records.size()) - completed},
                          {"ci_method", kCiMethod},
                          {"kinds", std::move(kinds)},
                          {"run_results", std::move(runs)}};
    return results.dump(2) + "\n";
}

namespace {

// Owns a descriptor and a file name, and on destruction closes the one and deletes the other.
// Every early return thus cleans up; setting fd to -1 or emptying path gives up that part. Pass it
// by reference, since a copy would close and delete a second time.
struct TTempFile {
    std::string path;
    int fd = -1;
    ~TTempFile() {
        if (fd >= 0) ::close(fd);
        if (!path.empty()) ::unlink(path.c_str());
    }
};

// A new file beside the results, hidden by its leading dot; empty path and
// errno set when the folder does not take one.
void createTemp(TTempFile& temp, const std::string& folder, const std::string& name) {
    // mkostemp replaces the six X's in place, so for "r.json" pattern ends up as something like
    // ".r.json.a1B2c3" in the same folder.
    std::string pattern = folder + "/." + name + ".XXXXXX";
    temp.fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    // Recorded only on success, so the destructor does not try to delete a file that was never
    // made.
    if (temp.fd >= 0) temp.path = pattern;
}

}  // namespace

// Run before the battles, this turns an unwritable folder into an error at the start instead of
// the loss of finished results. An empty path means that no results are wanted, and write then
// succeeds without doing anything.
TResultsFile::TResultsFile(const std::string& path) : path_(path) {
    if (path_.empty()) return;
    const std::filesystem::path p(path_);
    // A bare file name has no parent path; its folder is the current one.
    folder_ = p.has_parent_path() ? p.parent_path().string() : ".";
    // A trial file, removed at once: nothing is left behind if the run is
    // killed before the results are written.
    TTempFile trial;
    createTemp(trial, folder_, p.filename().string());
    if (trial.fd < 0) throw TScenarioError(path_ + ": cannot write the results: " + std::strerror(errno));
}

bool TResultsFile::write(const std::string& text) {
    if (path_.empty()) return true;
    // Called in the return statement, before temp's destructor makes system calls of its own, so
    // errno still belongs to the step named.
    const auto failed = [&](const char* step) {
        std::fprintf(stderr, "quarvex-run: %s: writing the results failed (%s: %s); the file was not changed\n",
                     path_.c_str(), step, std::strerror(errno));
        return false;
    };
    TTempFile temp;
    createTemp(temp, folder_, std::filesystem::path(path_).filename().string());
    if (temp.fd < 0) return failed("create");
    // A single write may take only part of the text, so the loop goes on from where it stopped; an
    // interruption by a signal is simply tried again.
    for (std::size_t written = 0; written < text.size();) {
        const ssize_t n = ::write(temp.fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return failed("write");
        written += static_cast<std::size_t>(n);
    }
    // The mode a file created in place would have had.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // mkostemp makes the file readable by its owner alone. With a mask of 022 this gives 0666 &
    // ~022 = 0644.
    if (::fchmod(temp.fd, 0666 & ~mask) != 0) return failed("chmod");
    // The data must be on disk before the rename; otherwise a crash could leave the final name on
    // an empty or partial file.
    if (::fsync(temp.fd) != 0) return failed("sync");
    // The descriptor is taken from temp before closing, so that the destructor does not close it
    // again, even when close reports an error.
    const int fd = temp.fd;
    temp.fd = -1;
    if (::close(fd) != 0) return failed("close");
    // Replaces an existing file in one step, so a reader sees either the old results or the whole
    // new ones. It relies on both names being in one folder, as rename does not work across file
    // systems.
    if (::rename(temp.path.c_str(), path_.c_str()) != 0) return failed("rename");
    // The temporary name is gone after the rename, so the destructor has nothing left to delete.
    temp.path.clear();
    return true;
}

}  // namespace quarvex
