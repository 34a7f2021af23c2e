// Where the desktop program keeps its replays and how they are named:
// $XDG_DATA_HOME/quarvex/replays (by default ~/.local/share/quarvex/replays),
// one file per battle named by the local time it started, the newest
// kReplaysKept kept, all of them together kReplayFolderLimit bytes at most.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "replay/replay_writer.h"

namespace quarvex::replay {

inline constexpr int kReplaysKept = 20;
inline constexpr const char* kReplayExtension = ".qreplay";
// What the folder's replays take together at most: four recordings that
// reached their limit.
inline constexpr uint64_t kReplayFolderLimit = 4 * kRecordLimit;

// The replays folder in the user's data folder (see userDataFolder); empty
// when neither XDG_DATA_HOME nor HOME tells an absolute folder.
std::string defaultReplayFolder();

// Creates the folder when needed; a name not yet taken in it.
std::string newReplayPath(const std::string& folder);

// The replays in the folder, newest first.
std::vector<std::string> listReplays(const std::string& folder);

// Deletes all but the newest `keep` replays (and what SQLite left beside
// them), then the oldest of those until the rest take `totalBytes` at most,
// the newest counted as `newestGrowsTo` bytes when smaller: it is the one
// being recorded, which may grow that far. The newest is never deleted
// for its size.
void keepNewestReplays(const std::string& folder, int keep = kReplaysKept, uint64_t totalBytes = kReplayFolderLimit,
                       uint64_t newestGrowsTo = kRecordLimit);

}  // namespace quarvex::replay
