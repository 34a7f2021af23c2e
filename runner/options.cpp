/*
 * Declares the command line with CLI11, parses it, and returns either complete options or an exit
 * code. Many options write straight into one TOptions, whose initialisers are the defaults; a few
 * go through locals and are copied after parsing. Some rules sit with the declarations, as range
 * checks, needs and excludes; the others follow app.parse and throw the library's own exceptions.
 * Errors from both places therefore end in the same catch clauses, as do the requests for help and
 * version.
 */
#include "runner/options.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdio>
#include <limits>

#include "installed/installed_paths.h"
#include "runner/clipped.h"

namespace quarvex {

TParsedOptions parseOptions(int argc, char** argv) {
    CLI::App app{
        "Runs a Quarvex battle without windows: one run with an optional trace, or a tournament "
        "of runs with consecutive seeds in worker processes. Or starts a new mind (--new-mind), or "
        "looks a mind library over (--check-mind)."};
    app.name("quarvex-run");
    // This text is all that parseOptions knows of the subcommands: it registers none, and a first
    // word "league" that got here would be taken as the scenario file.
    app.footer(
        "\nSubcommands, each with its own --help:\n"
        "  quarvex-run league LEAGUE.json [OPTIONS]\n"
        "                              Play every line-up of many minds into a database and rate them\n"
        "  quarvex-run league-merge SHARD.db... --db ALL.db [OPTIONS]\n"
        "                              Join the databases of a league's shards and rate the whole\n"
        "\nThe game's rules and numbers: share/doc/quarvex/rules.md under the installation prefix.");

    TOptions o;
    // A signed 64-bit seed lets -1 or 4294967296 meet the range check rather than wrap into 32
    // bits. Both locals reach o only when their option was given; otherwise o keeps nullopt and
    // the scenario's own value stands.
    int64_t ticks = 0;
    int64_t seed = 0;
    app.set_version_flag("--version", std::string("quarvex-run ") + quarvexVersion());
    // Not marked as required, because --new-mind and --check-mind do without it; the check after
    // app.parse asks for one of the three.
    auto* scenario = app.add_option("scenario", o.scenario, "Scenario file (JSON)");
    app.add_option("--ticks", ticks, "Most ticks per run (overrides the scenario's \"ticks\")")
        ->check(CLI::Range(int64_t{0}, int64_t{std::numeric_limits<int32_t>::max()}));
    app.add_option("--seed", seed, "Seed of the (first) run (overrides the scenario's \"seed\")")
        ->check(CLI::Range(int64_t{0}, int64_t{std::numeric_limits<uint32_t>::max()}));
    app.add_option("--trace", o.trace, "Write the state after every tick as JSON Lines to FILE ('-': standard output)");
    app.add_option("--runs", o.runs,
                   "Number of seeds S, S + 1, ...; each is played once in every cyclic rotation of the roster's "
                   "entries, so that every entry starts in every row equally often")
        ->check(CLI::Range(1, 1000000));
    // The flag is the negation of o.rotate, which is true by default, so it is turned round after
    // parsing.
    bool noRotate = false;
    app.add_flag("--no-rotate", noRotate, "With --runs: play the roster in its own order only, one run per seed");
    // The range starts at 1, so a 0 in o.jobs can only be the default, one per core.
    app.add_option("--jobs", o.jobs, "Worker processes for the runs (default: one per core)")
        ->check(CLI::Range(1, 4096));
    app.add_option("--results", o.results, "Write the tournament's statistics and every run's ranking as JSON");
    app.add_flag("--unguarded", o.unguarded, "Call minds in this process, with no guard against a faulting mind");
    app.add_option("--mind-timeout", o.mindTimeout,
                   "Seconds a guarded plug-in may take per tick (default 1), and five times that to load");
    app.add_option("--mind-budget", o.mindBudget,
                   "Seconds of thinking a guarded plug-in may use over one battle, by the host's clock "
                   "(default 60); past it the plug-in faults with the cause \"time budget\"");
    app.add_option(
        "--mind-output", o.mindOutput,
        "Save what each guarded plug-in prints, per run, in folder DIR, or with - write it to standard error, each line after the plug-in's name (default: dropped, and counted at the end)");
    // The returned option is kept because --lang and --check-mind below refer to it.
    auto* newMind =
        app.add_option("--new-mind", o.newMind,
                       "Write the folder NAME: a mind to start from, its build (CMake, or Cargo for Rust) and a battle "
                       "against grellox and the sample minds")
            ->option_text("NAME")
            ->excludes(scenario);
    // Giving --lang without --new-mind is an error, although o.lang holds "c" in either case.
    app.add_option("--lang", o.lang, "Language of --new-mind's source: c (default), c++ or rust")
        ->check(CLI::IsMember({"c", "c++", "rust"}))
        ->needs(newMind);
    app.add_option("--check-mind", o.checkMind,
                   "Say whether FILE.so is a mind Quarvex can use (exit status 0) or not (1), and why")
        ->option_text("FILE")
        ->excludes(scenario)
        ->excludes(newMind);

    app.add_option(
        "--record", o.record,
        "Record the run into replay FILE; with --runs, one file per run in folder DIR, named by its seed and rotation (SEED-ROTATION.qreplay; SEED.qreplay with one row order)");
    app.add_flag("--record-brains", o.recordBrains,
                 "With --record: every robot's whole brain block after each mind call");
    // Signed: an unsigned option would take "-5" as a huge limit.
    int64_t recordLimit = 0;
    app.add_option(
           "--record-limit", recordLimit,
           "With --record: a replay stops growing at BYTES (default 1 GiB); the recording ends there, the run goes on")
        ->option_text("BYTES")
        ->check(CLI::Range(int64_t(1), std::numeric_limits<int64_t>::max()));

    try {
        // Throws for --help and --version too, so the checks below cannot hide those behind a
        // usage error.
        app.parse(argc, argv);
        // These exceptions derive from CLI::ParseError, so they are reported like the parser's own
        // errors, with exit code 2.
        if (o.scenario.empty() && o.newMind.empty() && o.checkMind.empty())
            throw CLI::RequiredError("a scenario file (or --new-mind, or --check-mind)");
        // An option that shapes the replay is refused when there is no replay, rather than
        // silently ignored.
        if (o.recordBrains && o.record.empty()) throw CLI::ValidationError("--record-brains", "needs --record");
        if (app.count("--record-limit") && o.record.empty())
            throw CLI::ValidationError("--record-limit", "needs --record");
        // The count tells whether the option was given. Copying the local regardless would replace
        // the 1 GiB default with 0.
        if (app.count("--record-limit")) o.recordLimit = uint64_t(recordLimit);
        o.rotate = !noRotate;
        if (app.count("--ticks")) o.ticks = ticks;
        if (app.count("--seed")) o.seed = static_cast<uint32_t>(seed);
        // Checked here rather than by a validator: NaN passes every
        // comparison-based range check.
        if (!(std::isfinite(o.mindTimeout) && o.mindTimeout >= kMinMindTimeout && o.mindTimeout <= kMaxMindTimeout)) {
            // Built from the constants, so the message follows them: "from 0.001 to 3600".
            char bounds[64];
            std::snprintf(bounds, sizeof bounds, "from %g to %g", kMinMindTimeout, kMaxMindTimeout);
            // Quotes the argument as it was typed, cut short by clipped. The default of 1 second
            // passes the check, so the option was certainly given when this is reached.
            throw CLI::ValidationError("--mind-timeout", "expected seconds " + std::string(bounds) + ", got " +
                                                             clipped(app["--mind-timeout"]->as<std::string>(), 40));
        }
        if (!(std::isfinite(o.mindBudget) && o.mindBudget >= kMinMindBudget && o.mindBudget <= kMaxMindBudget)) {
            char bounds[64];
            // %g shortens the upper bound of 31536000 seconds to 3.1536e+07.
            std::snprintf(bounds, sizeof bounds, "from %g to %g", kMinMindBudget, kMaxMindBudget);
            throw CLI::ValidationError("--mind-budget", "expected seconds " + std::string(bounds) + ", got " +
                                                            clipped(app["--mind-budget"]->as<std::string>(), 40));
        }
        // Holds for "-" as well: several runs cannot share standard output any more than a file.
        if (!o.trace.empty() && o.runs > 1) {
            throw CLI::ValidationError(
                "--trace", "a trace follows one run; it cannot be combined with --runs " + std::to_string(o.runs));
        }
        // Added up in 64 bits, as a 32-bit sum would wrap and pass. Seed 4294967295 is fine with
        // one run; with two the last seed would be 4294967296, which is refused. A seed that comes
        // from the scenario is not looked at here.
        if (o.seed && uint64_t{*o.seed} + uint64_t(o.runs) - 1 > std::numeric_limits<uint32_t>::max()) {
            throw CLI::ValidationError("--seed", "the seeds of " + std::to_string(o.runs) + " runs from " +
                                                     std::to_string(*o.seed) + " do not fit in 32 bits");
        }
    } catch (const CLI::CallForHelp&) {
        // Help and version have clauses of their own ahead of the general one: their exceptions
        // are ParseErrors too, and would otherwise end as errors with exit code 2.
        std::fputs(app.help().c_str(), stdout);
        return {std::nullopt, 0};
    } catch (const CLI::CallForVersion& e) {
        std::printf("%s\n", e.what());
        return {std::nullopt, 0};
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "quarvex-run: %s\nRun with --help for the usage.\n", e.what());
        // No options means that the caller exits at once with this code.
        return {std::nullopt, 2};
    }
    return {o, 0};
}

}  // namespace quarvex
