/*
 * Plays one battle in this process and reports it: runSingle sets up the outputs, runs the battle
 * through a mind host, then writes the summary, the trace's tail, the minds' output and the
 * results in that order. A failure in one of these later steps is told on standard error and sets
 * the exit code, but the remaining steps still run. A host failure returns before any of them.
 */
#include "runner/single_run.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "runner/battle.h"
#include "runner/mind_hosts.h"
#include "runner/mind_output.h"
#include "runner/report.h"
#include "runner/run_record.h"
#include "runner/stderr_messages.h"
#include "runner/summary.h"

namespace quarvex {

namespace {

// unique_ptr calls this only for a non-null stream, so an unopened trace needs no check.
struct TFileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

int runSingle(const TOptions& options, const TScenario& scenario) {
    TResultsFile results(options.results);
    // Owns a named trace file only. Standard output is borrowed through traceOut and must not be
    // closed here.
    std::unique_ptr<std::FILE, TFileCloser> traceFile;
    std::FILE* traceOut = nullptr;
    if (options.trace == "-") {
        traceOut = stdout;
    } else if (!options.trace.empty()) {
        traceFile.reset(std::fopen(options.trace.c_str(), "wb"));
        if (!traceFile) {
            std::fprintf(stderr, "quarvex-run: %s: cannot write the trace: %s\n", options.trace.c_str(),
                         std::strerror(errno));
            return 2;
        }
        traceOut = traceFile.get();
    }
    std::unique_ptr<TTrace> trace;
    if (traceOut) {
        // Whole lines go out in large writes.
        std::setvbuf(traceOut, nullptr, _IOFBF, 1 << 20);
        // setvbuf must come before any other operation on the stream, so the buffer is set before
        // TTrace can write.
        trace = std::make_unique<TTrace>(traceOut);
    }

    TStderrMessages messages;
    const auto minds = makeMindHost(options, scenario);
    const TRecording recording{options.record, options.recordBrains, options.recordLimit};
    // scenario.seed must hold a value by now. A null trace or recording means that none was asked
    // for.
    const TBattleOutcome outcome = runBattle(scenario, *scenario.seed, scenario.ticks, *minds, messages, trace.get(),
                                             options.record.empty() ? nullptr : &recording);

    if (!outcome.hostFailures.empty()) {
        // Not a result: nothing of the minds is known.
        for (const THostFailure& f : outcome.hostFailures)
            std::fprintf(stderr, "quarvex-run: the battle did not start: %s\n", describeHostFailure(f).c_str());
        return 1;
    }
    // A trace on standard output keeps it to JSON lines.
    std::FILE* summaryOut = traceOut == stdout ? stderr : stdout;
    int status = 0;
    // A failed summary counts only on standard output; when the trace has taken that stream, the
    // summary on standard error is a courtesy.
    if (!printSummary(summaryOut, scenario, *scenario.seed, outcome) && summaryOut == stdout) {
        std::fprintf(stderr, "quarvex-run: writing the summary to standard output failed\n");
        status = 1;
    }
    if (trace) {
        bool traced = trace->ok() && std::fflush(traceOut) == 0 && !std::ferror(traceOut);
        // What was still buffered goes out on closing.
        if (traceFile) traced = std::fclose(traceFile.release()) == 0 && traced;
        if (!traced) {
            std::fprintf(stderr, "quarvex-run: %s: writing the trace failed\n",
                         traceOut == stdout ? "standard output" : options.trace.c_str());
            status = 1;
        }
    }
    if (!outcome.recordError.empty()) {
        std::fprintf(stderr, "quarvex-run: %s: recording failed: %s\n", options.record.c_str(),
                     outcome.recordError.c_str());
        status = 1;
    }
    // A single run is reported as a list of one, run 0, through the same resultsJson as a
    // tournament.
    const std::vector<TRunRecord> records = {recordOf(0, *scenario.seed, outcome)};
    const std::vector<TMindOutput> printed = minds->takeOutput();
    if (options.mindOutput.empty())
        noteUnsavedMindOutput(stderr, printedLines(printed));
    else if (!saveMindOutput(options.mindOutput, 0, printed))
        status = 1;
    if (!results.write(resultsJson(scenario, records, statisticsOf(records)))) status = 1;
    return status;
}

}  // namespace quarvex
