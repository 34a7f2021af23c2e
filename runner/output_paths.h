// The files a command writes must not be the files it reads: a results file
// or a trace over the scenario would destroy it, one over a plug-in would
// replace a library that is mapped into the run, a league's results over its
// database would lose every battle. One rule for every command that writes.
#pragma once

#include <string>
#include <vector>

#include "runner/options.h"
#include "runner/scenario.h"

namespace quarvex {

// A file the command reads, and how a message names it ("the league file").
struct TInputPath {
    std::string what;
    std::string path;
};

// A file the command writes, named by its option ("--results").
struct TOutputPath {
    std::string option;
    std::string path;
    // Replaced whole by a rename, or opened as a database: a device or a
    // pipe there is refused rather than replaced or read as a file.
    bool plainFileOnly = true;
};

// Throws TScenarioError when an output is a folder, is (by file identity:
// another name, a link or a hard link of it count alike) one of the inputs
// or another output, or, where plainFileOnly, is something other than a
// regular file. Outputs that do not exist yet are none of the inputs.
void checkOutputsAgainstInputs(const std::vector<TOutputPath>& outputs, const std::vector<TInputPath>& inputs);

// The scenario runner's outputs (--results, --trace, a single run's
// --record) against the scenario and the plug-ins of its roster; and the
// files --mind-output and a tournament's --record folder may write (by
// their names, whatever the run) against all of them.
void checkOutputPaths(const TOptions& options, const TScenario& scenario);

}  // namespace quarvex
