#include "engine/move_index.h"

#include <algorithm>
#include <cmath>

namespace quarvex {

namespace {

constexpr double kCell = 32.0;
// Within this range a float's rounding error is far below a pixel, so the
// 11-pixel reach of the query covers every robot that can block.
constexpr float kHashable = 1.0e6f;
constexpr double kReach = 11.0;
constexpr int kMaxCellsPerAxis = 8;  // longer moves scan the table

inline bool hashable(float v) { return v >= -kHashable && v <= kHashable; }
// The cell of a coordinate within 1e6 (+ the reach): its 32-pixel column,
// counted from -32768 cells so that truncation does what floor would
// (short of a rounding right at a cell's edge). Any cell function that never
// falls as the coordinate rises serves: a robot between two coordinates then
// lies in a cell between theirs, which the query visits.
inline int32_t cellOf(double v) { return static_cast<int32_t>(v * (1.0 / kCell) + 32768.0); }

inline int hashCell(int32_t cx, int32_t cy, int buckets) {
    const uint32_t h = static_cast<uint32_t>(cx) * 73856093u ^ static_cast<uint32_t>(cy) * 19349663u;
    return static_cast<int>(h & static_cast<uint32_t>(buckets - 1));
}

}  // namespace

int TMoveIndex::bucketOf(float x, float y) {
    if (!hashable(x) || !hashable(y)) return kFar;
    return hashCell(cellOf(x), cellOf(y), kBuckets);
}

void TMoveIndex::link(int slot, int bucket) {
    bucket_[slot] = static_cast<int16_t>(bucket);
    prev_[slot] = kNone;
    next_[slot] = head_[bucket];
    if (head_[bucket] != kNone) prev_[head_[bucket]] = static_cast<int16_t>(slot);
    head_[bucket] = static_cast<int16_t>(slot);
}

void TMoveIndex::unlink(int slot) {
    const int bucket = bucket_[slot];
    if (prev_[slot] != kNone)
        next_[prev_[slot]] = next_[slot];
    else
        head_[bucket] = next_[slot];
    if (next_[slot] != kNone) prev_[next_[slot]] = prev_[slot];
}

void TMoveIndex::build(const TWorld& world) {
    std::fill(std::begin(head_), std::end(head_), kNone);
    count_ = robotCount(world);
    for (int k = 0; k < count_; ++k) {
        x_[k] = world.robots[k].x;
        y_[k] = world.robots[k].y;
        link(k, bucketOf(x_[k], y_[k]));
    }
}

void TMoveIndex::moved(int slot, float x, float y) {
    x_[slot] = x;
    y_[slot] = y;
    const int bucket = bucketOf(x, y);
    if (bucket == bucket_[slot]) return;
    unlink(slot);
    link(slot, bucket);
}

bool TMoveIndex::blocked(float x, float y, float nx, float ny) const {
    const auto scanAll = [&] {
        for (int j = 0; j < count_; ++j)
            if (blocks(x_[j], y_[j], x, y, nx, ny)) return true;
        return false;
    };
    if (!hashable(x) || !hashable(y) || !hashable(nx) || !hashable(ny)) return scanAll();
    const int32_t cx0 = cellOf(std::min(x, nx) - kReach);
    const int32_t cx1 = cellOf(std::max(x, nx) + kReach);
    const int32_t cy0 = cellOf(std::min(y, ny) - kReach);
    const int32_t cy1 = cellOf(std::max(y, ny) + kReach);
    if (cx1 - cx0 >= kMaxCellsPerAxis || cy1 - cy0 >= kMaxCellsPerAxis) return scanAll();

    // Two cells may share a bucket, and a bucket may hold robots of other
    // cells: both only add candidates, and the rule itself decides.
    for (int j = head_[kFar]; j != kNone; j = next_[j])
        if (blocks(x_[j], y_[j], x, y, nx, ny)) return true;
    for (int32_t cy = cy0; cy <= cy1; ++cy)
        for (int32_t cx = cx0; cx <= cx1; ++cx)
            for (int j = head_[hashCell(cx, cy, kBuckets)]; j != kNone; j = next_[j])
                if (blocks(x_[j], y_[j], x, y, nx, ny)) return true;
    return false;
}

}  // namespace quarvex
