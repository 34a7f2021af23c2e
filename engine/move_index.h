// Where the robots stand, hashed by 16-pixel cells, so that a move attempt
// looks only at the robots that could block it instead of the whole table.
// It answers exactly what the full scan answers: a robot can only block a
// move if it lies within 10 pixels (plus float rounding) of the span between
// start and destination on both axes, and every such robot is in a visited
// cell. Built at the start of the actions pass; kept up to date by moves.
#pragma once

#include <cstdint>

#include "world/world.h"

namespace quarvex {

class TMoveIndex {
public:
    void build(const TWorld& world);
    void moved(int slot, float x, float y);
    // True when a robot of the table blocks the move from (x, y) to (nx, ny).
    bool blocked(const TWorld& world, float x, float y, float nx, float ny) const;

private:
    static constexpr int kBuckets = 1024;
    static constexpr int16_t kNone = -1;
    static constexpr int kFar = kBuckets;  // robots too far out to hash

    static int bucketOf(float x, float y);
    void link(int slot, int bucket);
    void unlink(int slot);

    int count_ = 0;
    int16_t head_[kBuckets + 1];
    int16_t next_[kSlots];
    int16_t prev_[kSlots];
    int16_t bucket_[kSlots];
};

// The blocking rule for one other robot at (ox, oy).
inline bool blocks(float ox, float oy, float x, float y, float nx, float ny) {
    bool xOverlap;
    if (ox < x)
        xOverlap = ox + 5 > nx - 5;
    else if (ox > x)
        xOverlap = ox - 5 < nx + 5;
    else
        return false;  // level with the start: never blocks (the mover itself included)
    if (!xOverlap) return false;
    if (oy > y) return oy - 5 < ny + 5;
    if (oy < y) return oy + 5 > ny - 5;
    return false;
}

}  // namespace quarvex
