// The command line, parsed and checked in one place.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "plugin/mind_host.h"

namespace quarvex {

// The bounds of --mind-timeout. Below a millisecond the time limit is
// shorter than the guard's own round trip and every mind would fail; an
// hour is far beyond any mind worth running.
inline constexpr double kMinMindTimeout = 0.001;
inline constexpr double kMaxMindTimeout = 3600.0;

// --mind-budget's bounds: at least the shortest per-tick limit, at most a
// year of thinking.
inline constexpr double kMinMindBudget = kMinMindTimeout;
inline constexpr double kMaxMindBudget = 365.0 * 24 * 3600;

struct TOptions {
    std::string scenario;
    std::optional<int64_t> ticks;  // overrides the scenario's
    std::optional<uint32_t> seed;  // overrides the scenario's
    std::string trace;             // empty: none; "-": standard output
    int runs = 1;
    int jobs = 0;                            // 0: one per core
    std::string results;                     // empty: none
    bool unguarded = false;                  // minds in this process, with no guard
    double mindTimeout = 1.0;                // seconds a guarded library may take per tick
    double mindBudget = kDefaultMindBudget;  // seconds a guarded library may think over one battle
    bool rotate = true;                      // a tournament plays every seed in every rotation of the roster
    std::string mindOutput;  // folder for what guarded plug-ins print; "-": standard error; empty: dropped
    // Without mindOutput, say at the end how many lines each library printed
    // (a league, which has no --mind-output, does not).
    bool noteUnsavedOutput = true;
    std::string record;                        // replay file (one run) or folder (tournament); empty: none
    bool recordBrains = false;                 // whole brain blocks in the replay
    uint64_t recordLimit = uint64_t(1) << 30;  // bytes a replay may grow to (the recorder's default)
    // The mind kit, instead of a battle:
    std::string newMind;     // --new-mind NAME: write the folder NAME
    std::string lang = "c";  // its language: "c", "c++" or "rust"
    std::string checkMind;   // --check-mind FILE: look the library over
};

struct TParsedOptions {
    std::optional<TOptions> options;  // none: exit at once with exitCode
    int exitCode = 0;
};

// Usage errors are reported on standard error with exit code 2; --help
// and --version print on standard output with exit code 0.
TParsedOptions parseOptions(int argc, char** argv);

}  // namespace quarvex
