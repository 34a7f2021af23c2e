// Where the desktop program keeps its replays and how they are named:
// $XDG_DATA_HOME/quarvex/replays (by default ~/.local/share/quarvex/replays),
// one file per battle named by the local time it started, the newest
// kReplaysKept kept.
#pragma once

#include <string>
#include <vector>

namespace quarvex::replay {

inline constexpr int kReplaysKept = 20;
inline constexpr const char* kReplayExtension = ".qreplay";

// The replays folder in the user's data folder (see userDataFolder); empty
// when neither XDG_DATA_HOME nor HOME tells an absolute folder.
std::string defaultReplayFolder();

// Creates the folder when needed; a name not yet taken in it.
std::string newReplayPath(const std::string& folder);

// The replays in the folder, newest first.
std::vector<std::string> listReplays(const std::string& folder);

// Deletes all but the newest `keep` replays (and what SQLite left beside them).
void keepNewestReplays(const std::string& folder, int keep = kReplaysKept);

}  // namespace quarvex::replay
