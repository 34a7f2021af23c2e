// quarvex-run league and quarvex-run league-merge: the command lines, and
// the league run from the schedule through the workers into the database.
#pragma once

namespace quarvex {

// argv[0] is the subcommand ("league" or "league-merge"). Returns the exit
// code: 0 done, 1 a battle failed or results were not written, 2 bad input.
int runLeagueCommand(int argc, char** argv);
int runLeagueMergeCommand(int argc, char** argv);

}  // namespace quarvex
