// What the viewer knows of a whole battle without decoding its ticks: who
// died when (from the events), how many robots of each kind were alive at
// every tick, where the deaths are for the timeline's jumps, and which
// identity each drawn robot of a tick had. No Qt here.
//
// Kept by death, not by tick: the memory it takes grows with the kinds and
// the events the file holds, never with kinds times ticks (a file of a
// million ticks rows and hundreds of kinds would otherwise take gigabytes
// on opening).
#pragma once

#include <cstdint>
#include <vector>

#include "replay/format.h"
#include "replay/tick_record.h"

namespace quarvex::replay {

class TBattleIndex {
public:
    TBattleIndex(const TReplayHeader& header, const std::vector<TReplayEvent>& events, int tickCount);

    int tickCount() const { return tickCount_; }
    // Robots of the kind alive after tick t (t = -1: as populated).
    int alive(int kind, int tick) const;
    int maxAlive() const { return maxAlive_; }
    // Ticks with at least one death, ascending.
    const std::vector<int>& deathTicks() const { return deathTicks_; }
    // The ticks whose deaths a kind suffered; the last is where it died out
    // (when it did).
    const std::vector<int>& deathsOf(int kind) const { return kindDeaths_.at(size_t(kind)); }
    bool diedOut(int kind) const;

    // The first death tick after `tick`, or -1; the last one before, or -1.
    int nextDeath(int tick) const;
    int previousDeath(int tick) const;

private:
    int tickCount_;
    std::vector<int> populated_;                    // [kind]
    std::vector<std::vector<int>> kindDeaths_;      // [kind]: ticks with deaths, ascending
    std::vector<std::vector<int64_t>> deathsUpTo_;  // [kind][i]: deaths up to kindDeaths_[kind][i]
    std::vector<int> deathTicks_;
    int maxAlive_ = 0;
};

// Tick index after moving by `delta` from `tick`, kept inside 0..count-1.
int clampTick(int64_t tick, int count);

// The identity of every robot drawn in a tick: the identities the table had
// after the tick before (as populated for the first).
std::vector<int32_t> drawnIdentities(const TReplayHeader& header, const TTickRecord* before);

// Slot of the robot with that identity after the tick, -1 when it is gone.
int slotOfRobot(const TTickRecord& tick, int32_t id);

}  // namespace quarvex::replay
