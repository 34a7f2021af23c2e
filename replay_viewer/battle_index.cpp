#include "battle_index.h"

#include <algorithm>

namespace quarvex::replay {

TBattleIndex::TBattleIndex(const TReplayHeader& header, const std::vector<TReplayEvent>& events, int tickCount)
    : tickCount_(std::max(tickCount, 0)) {
    const size_t kinds = header.kinds.size();
    kindDeaths_.assign(kinds, {});
    std::vector<int> populated(kinds, 0);
    for (const TReplayRobot& r : header.robots)
        if (r.kind >= 0 && size_t(r.kind) < kinds) ++populated[size_t(r.kind)];
    // Deaths per kind and tick, then running counts.
    std::vector<std::vector<int>> died(kinds, std::vector<int>(size_t(tickCount_), 0));
    for (const TReplayEvent& e : events) {
        if (e.type != TEventType::Death || e.tick < 0 || e.tick >= tickCount_) continue;
        if (e.kind >= 0 && size_t(e.kind) < kinds) {
            ++died[size_t(e.kind)][size_t(e.tick)];
            if (kindDeaths_[size_t(e.kind)].empty() || kindDeaths_[size_t(e.kind)].back() != e.tick)
                kindDeaths_[size_t(e.kind)].push_back(e.tick);
        }
        deathTicks_.push_back(e.tick);
    }
    std::sort(deathTicks_.begin(), deathTicks_.end());
    deathTicks_.erase(std::unique(deathTicks_.begin(), deathTicks_.end()), deathTicks_.end());
    for (auto& d : kindDeaths_) std::sort(d.begin(), d.end());
    alive_.assign(kinds, std::vector<int>(size_t(tickCount_) + 1, 0));
    for (size_t k = 0; k < kinds; ++k) {
        int n = populated[k];
        alive_[k][0] = n;
        maxAlive_ = std::max(maxAlive_, n);
        for (int t = 0; t < tickCount_; ++t) {
            n = std::max(n - died[k][size_t(t)], 0);
            alive_[k][size_t(t) + 1] = n;
        }
    }
}

int TBattleIndex::alive(int kind, int tick) const {
    if (kind < 0 || size_t(kind) >= alive_.size()) return 0;
    const int t = std::clamp(tick, -1, tickCount_ - 1);
    return alive_[size_t(kind)][size_t(t + 1)];
}

bool TBattleIndex::diedOut(int kind) const { return tickCount_ > 0 && alive(kind, tickCount_ - 1) == 0 && !deathsOf(kind).empty(); }

int TBattleIndex::nextDeath(int tick) const {
    const auto it = std::upper_bound(deathTicks_.begin(), deathTicks_.end(), tick);
    return it == deathTicks_.end() ? -1 : *it;
}

int TBattleIndex::previousDeath(int tick) const {
    const auto it = std::lower_bound(deathTicks_.begin(), deathTicks_.end(), tick);
    return it == deathTicks_.begin() ? -1 : *(it - 1);
}

int clampTick(int64_t tick, int count) {
    if (count <= 0) return 0;
    return int(std::clamp<int64_t>(tick, 0, count - 1));
}

std::vector<int32_t> drawnIdentities(const TReplayHeader& header, const TTickRecord* before) {
    if (before) return before->ids;
    std::vector<int32_t> ids;
    for (size_t i = 0; i < header.robots.size(); ++i) ids.push_back(int32_t(i));
    return ids;
}

int slotOfRobot(const TTickRecord& tick, int32_t id) {
    const auto it = std::find(tick.ids.begin(), tick.ids.end(), id);
    return it == tick.ids.end() ? -1 : int(it - tick.ids.begin());
}

}  // namespace quarvex::replay
