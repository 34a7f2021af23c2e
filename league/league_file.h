// A league described in a JSON file: the minds, the battle format, the
// rounds per line-up and the seed everything else is derived from.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quarvex {

// A league file the runner refuses; what() is the whole message, naming the
// file and the field.
class TLeagueError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TLeagueMind {
    std::string plugin;  // as written in the file
    std::string path;    // absolute, normalised
    std::string kind;    // the file name: the kind name in every battle
};

// Energy sources placed in every battle, after the minds' rows.
struct TLeagueSources {
    TLeagueMind plugin;  // bound but never called: sources do not think
    int number = 0;
    int64_t energy = 1000;
};

struct TLeague {
    std::string file;
    std::vector<TLeagueMind> minds;
    int kindsPerBattle = 2;
    int robotsPerKind = 10;
    int64_t energy = 1000;
    std::optional<TLeagueSources> sources;
    int32_t width = 514;
    int32_t height = 344;
    int64_t ticks = 10000;
    int rounds = 1;  // per line-up; a round is one battle from each starting row
    uint32_t seed = 1;
    // Seconds of thinking a guarded mind may use over one battle; none: the
    // command line's (or its default). Like the per-tick limit it is not
    // part of the league's identity.
    std::optional<double> mindBudget;
};

// Reads and checks the file: syntax, known fields, ranges, plug-ins that
// exist and have distinct file names, enough minds for a battle, at most
// 200 robots per battle. Throws TLeagueError.
TLeague readLeague(const std::string& file);

// The league's identity: every field that decides its battles, with each
// plug-in's file name and a digest of its bytes (not its path, so a league
// run from copies of the plug-ins elsewhere is the same league).
std::string leagueIdentity(const TLeague& league);

}  // namespace quarvex
