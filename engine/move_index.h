// Where the robots stand, hashed by 32-pixel cells, so that a move attempt
// looks only at the robots that could block it instead of the whole table.
// It answers exactly what the full scan answers: a robot can only block a
// move if it lies within 10 pixels (plus float rounding) of the span between
// start and destination on both axes, and every such robot is in a visited
// cell. Built at the start of the actions pass; kept up to date by moves.
// The positions it tests are its own compact copies, updated in place as
// robots move, so a query never touches the robot records.
#pragma once

#include <cstdint>

#include "world/world.h"

namespace quarvex {

class TMoveIndex {
public:
    void build(const TWorld& world);
    void moved(int slot, float x, float y);
    // True when a robot of the table blocks the move from (x, y) to (nx, ny).
    bool blocked(float x, float y, float nx, float ny) const;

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
    float x_[kSlots];
    float y_[kSlots];
};

// The blocking rule for one other robot at (ox, oy): in each axis the
// destination square reaches strictly past the edge of the other robot's
// square that faces the start. A robot level with the start on an axis (the
// mover itself among them) is on neither side of it and never blocks; NaN
// compares false and never blocks either. Written without branches: the
// sides are exclusive, so or-ing them picks the one that applies.
inline bool blocks(float ox, float oy, float x, float y, float nx, float ny) {
    const bool xOverlap = ((ox < x) & (ox + 5 > nx - 5)) | ((ox > x) & (ox - 5 < nx + 5));
    const bool yOverlap = ((oy > y) & (oy - 5 < ny + 5)) | ((oy < y) & (oy + 5 > ny - 5));
    return xOverlap & yOverlap;
}

}  // namespace quarvex
