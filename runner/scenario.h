// A battle described in a JSON file: arena size, seed, tick limit and the
// roster entries as a user would type them into the New dialog.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quarvex {

inline constexpr int32_t kDefaultClientWidth = 514;
inline constexpr int32_t kDefaultClientHeight = 344;
inline constexpr int64_t kDefaultTicks = 10000;

// A scenario the runner refuses; what() is the whole message for the user,
// naming the file and, where there is one, the entry and the field.
class TScenarioError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TScenarioEntry {
    std::string plugin;   // as written in the file
    std::string dllpath;  // absolute, normalised: the roster's key
    std::string dllname;  // the file name, as the New dialog would list it
    std::string numtext;  // the texts typed into the dialog
    std::string coltext;
    std::string nrgtext;
    bool source = false;
};

struct TScenario {
    std::string file;  // as named on the command line
    int32_t width = kDefaultClientWidth;
    int32_t height = kDefaultClientHeight;
    std::optional<uint32_t> seed;  // none: the caller takes the current time
    int64_t ticks = kDefaultTicks;
    std::vector<TScenarioEntry> roster;
};

// Reads and checks the file: JSON syntax, known keys, types, ranges, plug-in
// files that exist and are named once. The dialog's own checks of the texts
// come later, when the roster is built (scenario_roster.h).
TScenario readScenario(const std::string& file);

// The scenario with its roster turned cyclically so that entry `rotation`
// (0 <= rotation < roster size) comes first: the starting rows it gives
// each kind are all a tournament changes between rotations.
TScenario rotatedScenario(const TScenario& scenario, int rotation);

// The message prefix for a problem of one roster entry, e.g.
// `battle.json: roster[2] ("grellox.so")`.
std::string entryLabel(const TScenario& scenario, std::size_t index);

}  // namespace quarvex
