// quarvex-run: Quarvex battles without windows.
#include <csignal>
#include <cstdio>
#include <cstring>

#include "league/command.h"
#include "runner/error_exit.h"

#include "kit/check_mind.h"
#include "kit/new_mind.h"
#include "plugin/guard/std_streams.h"
#include "runner/load.h"
#include "runner/options.h"
#include "runner/single_run.h"
#include "runner/tournament.h"

int main(int argc, char** argv) {
    using namespace quarvex;
    // Before anything opens a file: see std_streams.h.
    ensureStandardStreams();
    // A closed pipe on standard output is a failed write to report, not a
    // silent death.
    std::signal(SIGPIPE, SIG_IGN);
    // Leagues have command lines of their own.
    if (argc > 1 && std::strcmp(argv[1], "league") == 0) return runLeagueCommand(argc - 1, argv + 1);
    if (argc > 1 && std::strcmp(argv[1], "league-merge") == 0) return runLeagueMergeCommand(argc - 1, argv + 1);
    const TParsedOptions parsed = parseOptions(argc, argv);
    if (!parsed.options) return parsed.exitCode;
    const TOptions& options = *parsed.options;
    return exitStatusOf<TScenarioError>([&] {
        if (!options.newMind.empty()) return newMind(options.newMind, options.lang, ".", stdout, stderr);
        if (!options.checkMind.empty()) return checkMind(options.checkMind, options.mindTimeout, stdout);
        const TScenario scenario = loadScenario(options);
        return options.runs > 1 ? runTournament(options, scenario) : runSingle(options, scenario);
    });
}
