/*
 * Turns the battle's event list into sorted tables of death ticks, built once in the constructor,
 * and answers later questions by binary search in them. Each kind has two parallel tables, its
 * death ticks and the running total of deaths at each, while one merged table without duplicates
 * serves the jumps between deaths. The free functions at the end tie slots to identities and keep
 * tick numbers in range.
 */
#include "replay_viewer/battle_index.h"

#include <algorithm>

namespace quarvex::replay {

TBattleIndex::TBattleIndex(const TReplayHeader& header, const std::vector<TReplayEvent>& events, int tickCount)
    : tickCount_(std::max(tickCount, 0)) {
    const size_t kinds = header.kinds.size();
    populated_.assign(kinds, 0);
    for (const TReplayRobot& r : header.robots)
        if (r.kind >= 0 && size_t(r.kind) < kinds) ++populated_[size_t(r.kind)];
    for (const int n : populated_) maxAlive_ = std::max(maxAlive_, n);
    // Every death's tick per kind, then each tick once with the deaths up to it.
    std::vector<std::vector<int>> died(kinds);
    for (const TReplayEvent& e : events) {
        // Deaths outside the file's ticks are dropped, so stored ticks are valid indices.
        if (e.type != TEventType::Death || e.tick < 0 || e.tick >= tickCount_) continue;
        if (e.kind >= 0 && size_t(e.kind) < kinds) died[size_t(e.kind)].push_back(e.tick);
        // Kept even when the kind is unknown: such a death can be jumped to, though it lowers no
        // kind's count.
        deathTicks_.push_back(e.tick);
    }
    std::sort(deathTicks_.begin(), deathTicks_.end());
    deathTicks_.erase(std::unique(deathTicks_.begin(), deathTicks_.end()), deathTicks_.end());
    kindDeaths_.assign(kinds, {});
    deathsUpTo_.assign(kinds, {});
    for (size_t k = 0; k < kinds; ++k) {
        std::sort(died[k].begin(), died[k].end());
        int64_t count = 0;
        for (const int t : died[k]) {
            ++count;
            // Deaths in the same tick share one entry: ticks 5, 5, 9 become kindDeaths_ {5, 9} and
            // deathsUpTo_ {2, 3}.
            if (kindDeaths_[k].empty() || kindDeaths_[k].back() != t) {
                kindDeaths_[k].push_back(t);
                deathsUpTo_[k].push_back(count);
            } else {
                deathsUpTo_[k].back() = count;
            }
        }
    }
}

int TBattleIndex::alive(int kind, int tick) const {
    if (kind < 0 || size_t(kind) >= populated_.size()) return 0;
    const int t = std::clamp(tick, -1, tickCount_ - 1);
    const std::vector<int>& ticks = kindDeaths_[size_t(kind)];
    // Counts the entries at or before t, so the total wanted is one place back. With 10 populated
    // and the entries {5, 9} and {2, 3}, tick 7 gives before = 1, dead = 2 and 8 alive.
    const size_t before = size_t(std::upper_bound(ticks.begin(), ticks.end(), t) - ticks.begin());
    const int64_t dead = before == 0 ? 0 : deathsUpTo_[size_t(kind)][before - 1];
    return int(std::max<int64_t>(populated_[size_t(kind)] - dead, 0));
}

bool TBattleIndex::diedOut(int kind) const {
    // A kind that never had robots also has none alive, hence the demand for a death.
    return tickCount_ > 0 && alive(kind, tickCount_ - 1) == 0 && !deathsOf(kind).empty();
}

int TBattleIndex::nextDeath(int tick) const {
    const auto it = std::upper_bound(deathTicks_.begin(), deathTicks_.end(), tick);
    return it == deathTicks_.end() ? -1 : *it;
}

int TBattleIndex::previousDeath(int tick) const {
    // lower_bound leaves out a death at tick itself, as upper_bound does in nextDeath, so repeated
    // jumps always move on.
    const auto it = std::lower_bound(deathTicks_.begin(), deathTicks_.end(), tick);
    return it == deathTicks_.begin() ? -1 : *(it - 1);
}

int clampTick(int64_t tick, int count) {
    // With no ticks the result is 0, which is not a valid index then.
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
