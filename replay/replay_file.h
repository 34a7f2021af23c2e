// Reads a replay file. Opening checks that the file is a replay this program
// can read and loads its header, the list of ticks and the events; ticks are
// decoded on demand, a block of them at a time (format 1: from the nearest
// keyframe). Every problem, from a file
// that is not a replay to a damaged tick, is a TReplayError with a message
// for the user; nothing in the file is trusted.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "replay/format.h"
#include "replay/tick_codec.h"
#include "replay/tick_record.h"

namespace quarvex::replay {

class TDatabase;

class TReplayFile {
public:
    explicit TReplayFile(const std::string& path);
    ~TReplayFile();

    const std::string& path() const { return path_; }
    const TReplayHeader& header() const { return header_; }
    int tickCount() const { return int(cycles_.size()); }
    int32_t cycleAt(int index) const { return cycles_.at(size_t(index)); }
    // Index of the tick of that cycle (the last one, should cycles repeat), -1 none.
    int indexOfCycle(int32_t cycle) const;

    // The tick at index 0..tickCount()-1, decoded; valid until the next call.
    const TTickRecord& tick(int index);
    // Frame of a tick, as the live run showed it (the ranking of the end
    // included).
    TFrame frame(int index);

    const std::vector<TReplayEvent>& events() const { return events_; }
    const std::vector<TRankEntry>& ranking() const { return ranking_; }
    int wordsPerBrain() const { return wordsPerBrain_; }
    int formatVersion() const { return version_; }

private:
    TWords loadWords(int index, const TWords* previous);
    const TWords& blockWords(int index);
    void loadTicks();
    void loadBlocks();

    std::string path_;
    std::unique_ptr<TDatabase> db_;
    TReplayHeader header_;
    int wordsPerBrain_ = 0;
    int version_ = 0;
    std::vector<int32_t> cycles_;
    std::vector<bool> keyframes_;  // format 1
    int cachedBlock_ = -1;         // format 2: the block decoded last
    std::vector<TWords> blockWords_;
    std::vector<TReplayEvent> events_;
    std::vector<TRankEntry> ranking_;

    int cachedIndex_ = -1;
    TWords cachedWords_;
    TTickRecord cached_;
};

}  // namespace quarvex::replay
