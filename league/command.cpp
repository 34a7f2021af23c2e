/*
 * Carries the two league command lines from their arguments to an exit code. The league run checks
 * its options, reads the league, opens the results and the database, then hands runBattles two
 * callbacks: one walks the schedule past battles already stored, the other checks and stores what
 * comes back. The merge folds shard databases into one instead of playing. A whole league and a
 * merge end in the same report, while a shard prints its counts and is not rated. Output paths are
 * compared with input paths before anything is opened for writing.
 */
#include "league/command.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "league/database.h"
#include "league/league_file.h"
#include "league/plot.h"
#include "league/rating.h"
#include "league/result_check.h"
#include "league/schedule.h"
#include "league/table.h"
#include "runner/error_exit.h"
#include "runner/output_paths.h"
#include "runner/progress.h"
#include "runner/report.h"
#include "runner/scenario_roster.h"
#include "runner/workers.h"
#include "world/shown_name.h"

namespace quarvex {

namespace {

// More line-ups than this need --yes: at a few battles a second, a league
// this size takes days on one machine.
constexpr int64_t kSaneLineups = 100000;

// Both are optional: an empty string means the option was not given.
struct TOutputs {
    std::string results, plot;
};

void addOutputOptions(CLI::App& app, TOutputs& out) {
    app.add_option("--results", out.results, "Write the ratings and the win matrix as JSON to FILE");
    app.add_option("--plot", out.plot, "Draw the ratings and the win matrix into FILE (.png or .svg)");
}

// Throws CLI11's own error type, so both commands report a bad plot name like any other usage
// error, with exit code 2, before a league or a shard is read.
void checkOutputs(const TOutputs& out) {
    if (!out.plot.empty() && !isPlotPath(out.plot))
        throw CLI::ValidationError("--plot", "\"" + out.plot + "\" is neither a .png nor a .svg file");
}

// What the command writes against what it reads; the database is both
// when the command extends it, so it is an output that others must spare.
void checkWrittenFiles(const TOutputs& out, const std::string& dbPath, const std::vector<TInputPath>& inputs) {
    std::vector<TOutputPath> outputs;
    // The database is listed on every run, the other two only when asked for, so an empty path
    // never enters the comparison.
    outputs.push_back({"--db", dbPath, true});
    if (!out.results.empty()) outputs.push_back({"--results", out.results, true});
    if (!out.plot.empty()) outputs.push_back({"--plot", out.plot, true});
    checkOutputsAgainstInputs(outputs, inputs);
}

std::vector<TInputPath> leagueInputs(const TLeague& league) {
    std::vector<TInputPath> inputs{{"the league file", league.file}};
    for (const TLeagueMind& m : league.minds) inputs.push_back({"the plug-in " + m.plugin, m.path});
    if (league.sources) inputs.push_back({"the sources' plug-in", league.sources->plugin.path});
    return inputs;
}

// What a merge must not write over: the shards, the minds they name, and
// the league file they were played from (with the sources' plug-in it
// names) where that is still found. The shards are checked as they are
// read; their text reaches a message only escaped.
std::vector<TInputPath> mergeInputs(const std::vector<std::string>& shards) {
    // Has to come before the loop opens the shards: opening a pipe would block there.
    checkShardFiles(shards);
    std::vector<TInputPath> inputs;
    for (const std::string& shard : shards) {
        inputs.push_back({"the shard " + shard, shard});
        const TLeagueDb db(shard, true);
        const std::vector<std::string> kinds = db.kinds();
        const std::vector<std::string> paths = db.pluginPaths();
        // Both lists are ordered by mind number, so index i means the same mind in each; the
        // shorter list sets the end.
        for (std::size_t i = 0; i < paths.size() && i < kinds.size(); ++i)
            inputs.push_back({"the plug-in " + shownName(kinds[i]), paths[i]});
        const std::string file = db.value("league_file");
        std::error_code error;
        // The shard may have been played on another machine, so a league file that is not found
        // here is passed over and not an error.
        if (file.empty() || !std::filesystem::is_regular_file(file, error)) continue;
        try {
            for (TInputPath& input : leagueInputs(readLeague(file))) {
                input.what = shownName(input.what);
                inputs.push_back(std::move(input));
            }
        } catch (const std::exception&) {
            // A file that no longer reads as a league is still spared itself, though the plug-ins
            // it names cannot be listed.
            inputs.push_back({"the league file " + shownName(file), file});
        }
    }
    return inputs;
}

// The usage errors of CLI11 as the runner reports them.
int parse(CLI::App& app, int argc, char** argv, bool& done) {
    // `done` tells the caller to return at once with the given code: 0 after the help, 2 after a
    // usage error. CallForHelp derives from ParseError, so its handler must stand first or asking
    // for help would count as an error.
    done = true;
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), stdout);
        return 0;
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "quarvex-run %s: %s\nRun with --help for the usage.\n", app.get_name().c_str(), e.what());
        return 2;
    }
    done = false;
    return 0;
}

// The table, the results file and the picture of what db holds.
int report(const TLeagueDb& db, const TOutputs& out, int threads, TResultsFile& results) {
    // No problem below returns early; each only turns the status to 1, so the table, the results
    // file and the plot are all attempted even for an incomplete league.
    const TPlacements placements = db.placements();
    TLeagueTable standings = leagueTable(placements, rateMinds(placements, threads));
    standings.scheduled = db.totalBattles();
    standings.failed = db.countBattles("failed");
    printLeagueTable(stdout, standings);
    int status = 0;
    // The count takes in failed battles, so those are not missing. With 120 scheduled and 118
    // stored, 3 of them failed, this reports 2 missing and then 3 failed.
    const int64_t missing = standings.scheduled - db.countBattles();
    if (missing > 0) {
        std::fprintf(stderr, "quarvex-run: the league is incomplete: %lld of %lld battles are missing\n",
                     static_cast<long long>(missing), static_cast<long long>(standings.scheduled));
        status = 1;
    }
    if (standings.failed > 0) {
        std::fprintf(stderr, "quarvex-run: %lld battles failed, for example:\n",
                     static_cast<long long>(standings.failed));
        // A failure's text is the database's, which may come from elsewhere.
        for (const std::string& line : db.failures(5)) std::fprintf(stderr, "  %s\n", shownName(line).c_str());
        status = 1;
    }
    if (!results.write(leagueTableJson(standings))) status = 1;
    if (!out.plot.empty()) {
        std::string why;
        if (!writePlot(out.plot, standings, why)) {
            std::fprintf(stderr, "quarvex-run: %s: cannot draw the plot: %s\n", out.plot.c_str(), why.c_str());
            status = 1;
        }
    }
    return status;
}

// Places the database beside the league file. "cups/spring.json" gives "cups/spring.db", and shard
// 2 of 8 gives "cups/spring.shard-2-of-8.db", so shards played in one directory do not share a
// file. Another extension is kept: "spring.txt" becomes "spring.txt.db".
std::string defaultDb(const std::string& leagueFile, const TShard& shard) {
    std::filesystem::path path(leagueFile);
    std::string stem = path.extension() == ".json" ? path.stem().string() : path.filename().string();
    if (shard.n > 1) stem += ".shard-" + std::to_string(shard.k) + "-of-" + std::to_string(shard.n);
    return (path.parent_path() / (stem + ".db")).string();
}

TShard parseShard(const std::string& text) {
    TShard shard;
    int k = 0, n = 0;
    char extra = 0;
    // The trailing %c is there to catch leftovers: "2/8" converts two items and passes, "2/8x"
    // converts three and "2/" one, and both are refused. K counts from 1, so "0/8" is refused too.
    if (std::sscanf(text.c_str(), "%d/%d%c", &k, &n, &extra) != 2 || n < 1 || k < 1 || k > n || n > 1000000)
        throw CLI::ValidationError("--shard", "expected K/N with 1 <= K <= N, got \"" + text + "\"");
    shard.k = k;
    shard.n = n;
    return shard;
}

// A battle's rows take the row colours in turn, so a battle of more kinds
// than colours has rows whose minds cannot tell each other apart.
void warnOfSharedRowColours(const TScenario& battle, const std::string& file) {
    // Rows are numbered from 1 in the message, and each clashing pair is named once: three rows of
    // one colour give "1 and 2", "1 and 3" and "2 and 3". Rows that are sources are left out.
    std::string pairs;
    for (std::size_t i = 0; i < battle.roster.size(); ++i) {
        if (battle.roster[i].source) continue;
        for (std::size_t k = i + 1; k < battle.roster.size(); ++k) {
            if (battle.roster[k].source || battle.roster[k].coltext != battle.roster[i].coltext) continue;
            pairs += (pairs.empty() ? "" : ", ") + std::to_string(i + 1) + " and " + std::to_string(k + 1) + " (" +
                     battle.roster[i].coltext + ")";
        }
    }
    if (pairs.empty()) return;
    std::fprintf(stderr,
                 "quarvex-run league: warning: %s: the rows of a battle share colours, %s: their minds cannot "
                 "tell each other apart\n",
                 shownName(file).c_str(), pairs.c_str());
}

}  // namespace

// The steps run from cheap to costly: options, league file, counts, a trial roster, and only then
// files that are written. A refusal in the early steps therefore leaves the disk as it was.
int runLeagueCommand(int argc, char** argv) {
    CLI::App app{
        "Runs a league: every line-up of the league's minds for the given rounds, results into an SQLite "
        "database (resumed when it exists), then the ratings."};
    app.name("league");
    std::string file, dbPath, shardText;
    TOptions options;                   // what the workers need of a tournament's options
    options.noteUnsavedOutput = false;  // a league keeps no mind output to point to
    TOutputs out;
    bool yes = false, checkOnly = false;
    app.add_option("league", file, "League file (JSON)")->required();
    app.add_option("--jobs", options.jobs, "Worker processes for the battles (default: one per core)")
        ->check(CLI::Range(1, 4096));
    app.add_option("--db", dbPath, "The results database (default: the league file's name with .db)");
    app.add_option("--shard", shardText, "Run only the K-th of N slices of the battles, e.g. 2/8");
    addOutputOptions(app, out);
    app.add_flag("--yes", yes, "Run a league of more line-ups than 100,000");
    app.add_flag("--check", checkOnly, "Check the league file, print its size and run nothing");
    app.add_flag("--unguarded", options.unguarded, "Call minds in the battles' processes, with no guard");
    app.add_option("--mind-timeout", options.mindTimeout, "Seconds a guarded plug-in may take per tick (default 1)");
    auto* budget = app.add_option("--mind-budget", options.mindBudget,
                                  "Seconds of thinking a guarded plug-in may use over one battle (default: the league "
                                  "file's \"mind_budget\", else 60)")
                       ->check(CLI::Range(kMinMindBudget, kMaxMindBudget));
    TShard shard;
    bool done = false;
    const int parsed = parse(app, argc, argv, done);
    if (done) return parsed;
    // Checks that CLI11's ranges cannot express. They throw its validation error so that they end
    // in the same message and exit code as a parse error.
    try {
        checkOutputs(out);
        // NaN passes every comparison of a range check. The bounds are the
        // scenario runner's: below a millisecond every mind would fault.
        if (!(std::isfinite(options.mindTimeout) && options.mindTimeout >= kMinMindTimeout &&
              options.mindTimeout <= kMaxMindTimeout)) {
            char bounds[64];
            std::snprintf(bounds, sizeof bounds, "expected seconds from %g to %g", kMinMindTimeout, kMaxMindTimeout);
            throw CLI::ValidationError("--mind-timeout", bounds);
        }
        if (!std::isfinite(options.mindBudget))
            throw CLI::ValidationError("--mind-budget", "expected a number of seconds");
        if (!shardText.empty()) shard = parseShard(shardText);
        if (shard.n > 1 && !(out.results.empty() && out.plot.empty()))
            throw CLI::ValidationError("--shard", "a shard is not rated; --results and --plot go to league-merge");
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "quarvex-run league: %s\nRun with --help for the usage.\n", e.what());
        return 2;
    }

    return exitStatusOf<TLeagueError, TScenarioError>([&]() -> int {
        const TLeague league = readLeague(file);
        // The command line wins over the league file. The option's count is asked because the
        // value alone cannot tell a budget typed by the user from the default.
        if (league.mindBudget && budget->count() == 0) options.mindBudget = *league.mindBudget;
        const std::optional<int64_t> lineups =
            lineupCount(static_cast<int>(league.minds.size()), league.kindsPerBattle);
        const std::optional<int64_t> total = battleCount(league);
        // An empty optional means the number cannot be counted. This must be settled before the
        // values are used below for the limit, the schedule and the database.
        if (!lineups || !total)
            throw TLeagueError(file + ": more battles than can be counted; use fewer minds or fewer rounds");
        if (*lineups > kSaneLineups && !yes) {
            throw TLeagueError(file + ": " + std::to_string(*lineups) + " line-ups (" + std::to_string(*total) +
                               " battles) is more than " + std::to_string(kSaneLineups) +
                               "; run it with --yes if that is meant, perhaps spread with --shard");
        }
        // The roster as the New dialog would build it, refused here rather
        // than in every battle.
        {
            auto scratch = std::make_unique<TWorld>();
            // Battle 0 stands in for the rest here. The roster's constructor does the refusing by
            // throwing, and the block's end frees the scratch world before any battle starts.
            const TScenario first = battleScenario(league, scheduledBattle(league, 0));
            const TScenarioRoster check(first, *scratch);
            warnOfSharedRowColours(first, file);
        }
        // Returns before the database or the results file is opened, so a check leaves no file
        // behind.
        if (checkOnly) {
            std::printf("League %s: %zu minds, %lld line-ups, %lld battles\n", file.c_str(), league.minds.size(),
                        static_cast<long long>(*lineups), static_cast<long long>(*total));
            return 0;
        }
        if (dbPath.empty()) dbPath = defaultDb(file, shard);
        // Must precede the two lines below, which open the files: a plug-in or league file given
        // by mistake as an output has to be refused while it is still whole.
        checkWrittenFiles(out, dbPath, leagueInputs(league));
        TResultsFile results(out.results);
        // Creates the file or takes up an existing one, and throws when that holds another league
        // or another shard.
        TLeagueDb db(dbPath, league, shard, *total);

        // Only what is done is held, so a fresh league costs nothing here
        // whatever its size.
        const std::vector<int64_t> doneBattles = db.doneBattles();
        // A shard plays the indexes k-1, k-1+n, k-1+2n and so on below the total. Of 10 battles,
        // shard 2/4 has 1, 5 and 9: (10 - 2) / 4 + 1 = 3. The test in front is needed because
        // division truncates towards zero: with 1 battle, (1 - 2) / 4 + 1 would give 1 where the
        // shard has none.
        int64_t remaining = *total >= shard.k ? (*total - shard.k) / shard.n + 1 : 0;
        for (const int64_t b : doneBattles) remaining -= shard.holds(b);
        const int jobs = options.jobs > 0 ? options.jobs : availableCores();
        std::fprintf(stderr, "quarvex-run: league %s: %lld line-ups, %lld battles%s; %lld to run into %s\n",
                     file.c_str(), static_cast<long long>(*lineups), static_cast<long long>(*total),
                     shard.n > 1 ? (", shard " + std::to_string(shard.k) + "/" + std::to_string(shard.n)).c_str() : "",
                     static_cast<long long>(remaining), dbPath.c_str());

        std::vector<std::string> kinds;
        for (const TLeagueMind& m : league.minds) kinds.push_back(m.kind);
        // The progress takes an int, so a count beyond its range is capped; the walk through the
        // schedule keeps the full 64 bits.
        TProgress progress(static_cast<int>(std::min<int64_t>(remaining, INT32_MAX)), isatty(STDERR_FILENO) != 0);
        // Schedule indexes count from 0 and shards from 1. From here `next` moves in steps of n,
        // which keeps it inside this shard.
        int64_t next = shard.k - 1;
        auto doneAt = doneBattles.begin();
        auto committed = std::chrono::steady_clock::now();
        // Battles the host could not run: nothing of them is stored, so the
        // same command plays them once the install is mended.
        int64_t notStarted = 0;
        std::string firstHostFailure;
        // The worker count is held to the battles remaining but never falls below one, even when
        // nothing is left. The first callback supplies jobs until it returns nothing; the second
        // receives each record.
        const int stopSignal = runBattles(
            options, static_cast<int>(std::max<int64_t>(1, std::min<int64_t>(jobs, remaining))),
            [&]() -> std::optional<TBattleJob> {
                // Both ascend: skip what is done by walking them together.
                for (;;) {
                    while (doneAt != doneBattles.end() && *doneAt < next) ++doneAt;
                    // With shard 1/2 and battles 0 and 2 stored, `next` goes from 0 to 2 to 4 and
                    // stops there, since 4 is not in the list. This relies on doneBattles() being
                    // sorted.
                    if (next >= *total || doneAt == doneBattles.end() || *doneAt != next) break;
                    next += shard.n;
                }
                if (next >= *total) return std::nullopt;
                const TScheduledBattle battle = scheduledBattle(league, next);
                // Moved on before the job is returned, so the next request cannot hand out the
                // same battle again.
                next += shard.n;
                return TBattleJob{battle.index, battleScenario(league, battle), battle.seed, {}};
            },
            [&](int64_t index, TRunRecord& record) {
                // Returning before the add is what keeps the battle out of the database, and so
                // among those still to play on the next run.
                if (record.hostFailed) {
                    if (notStarted++ == 0) firstHostFailure = record.failure;
                    return;
                }
                const TScheduledBattle battle = scheduledBattle(league, index);
                if (record.ok) {
                    // Must run before the add, which relies on a completed record having a sound
                    // ranking. A refused result is stored as a failed battle with the reason as
                    // its text, so it counts as done and is not replayed on resuming.
                    if (const std::string problem = resultProblem(league, battle, record); !problem.empty()) {
                        record.ok = false;
                        record.failure = "its result was refused: " + problem;
                        progress.note("quarvex-run: battle " + std::to_string(index) + ": " + record.failure);
                    }
                }
                db.add(battle, record, kinds);
                // Commits are grouped: a battle lost to a kill is run again.
                const auto now = std::chrono::steady_clock::now();
                // The clock is looked at only when a record arrives, so the last group may still
                // be open when the battles end.
                if (now - committed > std::chrono::milliseconds(250)) {
                    db.commit();
                    committed = now;
                }
            },
            progress);
        // Closes that last group, also after a stop signal, before the counts are printed and the
        // exit code is returned.
        db.commit();
        progress.finish();
        if (notStarted > 0) {
            std::fprintf(stderr,
                         "quarvex-run: %lld battles did not start (%s); none of them is stored, and the same command "
                         "plays them\n",
                         static_cast<long long>(notStarted), firstHostFailure.c_str());
        }
        // Comes before the shard and report branches, so an interrupted league is not rated. The
        // code follows the shell's convention: SIGINT, signal 2, gives 130.
        if (stopSignal != 0) {
            std::fprintf(stderr,
                         "%s; the battles still going were ended; %lld of %lld battles are in %s. The same "
                         "command resumes the league.\n",
                         stoppedBy(stopSignal).c_str(), static_cast<long long>(db.countBattles()),
                         static_cast<long long>(*total), dbPath.c_str());
            return 128 + stopSignal;
        }

        // The counts cover the whole file, so failures stored by an earlier run of this shard also
        // make the exit code 1.
        if (shard.n > 1) {
            const int64_t failed = db.countBattles("failed");
            std::printf(
                "Shard %d/%d of %s: %lld battles in %s, %lld of them failed. Merge the shards with "
                "quarvex-run league-merge.\n",
                shard.k, shard.n, file.c_str(), static_cast<long long>(db.countBattles()), dbPath.c_str(),
                static_cast<long long>(failed));
            std::fflush(stdout);
            return failed > 0 || notStarted > 0 ? 1 : 0;
        }
        const int status = report(db, out, jobs, results);
        // Battles that did not start make the exit code 1 even where the report itself found
        // nothing wrong.
        return notStarted > 0 ? 1 : status;
    });
}

int runLeagueMergeCommand(int argc, char** argv) {
    CLI::App app{"Merges the databases of a league's shards into one, then prints the ratings of the whole."};
    app.name("league-merge");
    std::vector<std::string> shards;
    std::string dbPath;
    TOutputs out;
    int jobs = 0;
    app.add_option("shards", shards, "The shards' databases")->required();
    app.add_option("--db", dbPath, "The merged database (created, or extended when it holds the same league)")
        ->required();
    app.add_option("--jobs", jobs, "Threads for the bootstrap (default: one per core)")->check(CLI::Range(1, 4096));
    addOutputOptions(app, out);
    bool done = false;
    const int parsed = parse(app, argc, argv, done);
    if (done) return parsed;
    try {
        checkOutputs(out);
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "quarvex-run league-merge: %s\nRun with --help for the usage.\n", e.what());
        return 2;
    }
    return exitStatusOf<TLeagueError, TScenarioError>([&]() -> int {
        // The shards are read for their input paths first, then the results file is opened, and
        // only then does the merge write.
        checkWrittenFiles(out, dbPath, mergeInputs(shards));
        TResultsFile results(out.results);
        mergeLeagues(shards, dbPath);
        // Opened anew once mergeLeagues has closed its own connection, so the merged file passes
        // the opening checks again before it is rated.
        const TLeagueDb db(dbPath);
        return report(db, out, jobs > 0 ? jobs : availableCores(), results);
    });
}

}  // namespace quarvex
