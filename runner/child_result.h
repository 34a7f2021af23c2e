// What a tournament's child sends back about its run. The child has run
// plug-in code, so its words are checked as hostile input: bounded in size,
// typed, in range, and naming exactly the kinds of the scenario's roster.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "runner/mind_output.h"
#include "runner/run_record.h"
#include "runner/scenario.h"

namespace quarvex {

// More than any honest result: 200 kinds and their plug-in messages.
inline constexpr std::size_t kMaxChildResultBytes = std::size_t{1} << 20;

struct TChildResult {
    bool ok = false;
    std::string failure;  // why the result was refused
    int32_t cycles = 0;
    bool ended = false;
    int robotsLeft = 0;
    std::vector<TRankEntry> ranking;
    std::vector<std::string> messages;  // what plug-ins had the program say
    std::vector<TMindFault> faults;     // plug-ins that stopped working in the run
    TPrintedLines printed;              // lines each plug-in printed that nothing saved
};

// {"cycles": C, "ended": E, "left": N, "ranking": [[kind, lastdeath, alive], ...],
//  "messages": [text, ...], "faults": [fault, ...]}; "faults" (run_record.h's
// faultJson, at most one per roster entry) may be left out when there are none;
// so may "printed": [[kind, lines], ...], what each kind's library printed.
TChildResult readChildResult(const std::string& output, const TScenario& scenario);

}  // namespace quarvex
