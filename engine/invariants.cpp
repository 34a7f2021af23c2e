/*
 * Walks the robot table without changing it and stops at the first broken rule; checkInvariants
 * prints that rule's name to stderr and aborts.
 */
#include "engine/invariants.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace quarvex {

const char* brokenInvariant(const TWorld& world) {
    int end = 0;
    while (end < kSlots && world.robots[size_t(end)].colour != 0) ++end;
    if (end > kMaxRobots) return "table not ended";
    for (int i = end + 1; i < kSlots; ++i)
        if (world.robots[size_t(i)].colour != 0) return "robot after the end";
    // Values are checked only below end, so whatever an empty slot still holds is never reported.
    for (int i = 0; i < end; ++i) {
        const TRobot& r = world.robots[size_t(i)];
        if (std::isnan(r.energy)) return "energy not a number";
        if (!std::isfinite(r.x) || !std::isfinite(r.y)) return "position not finite";
    }
    return nullptr;
}

void checkInvariants(const TWorld& world) {
    if (const char* broken = brokenInvariant(world)) {
        std::fprintf(stderr, "quarvex: the world broke an invariant after cycle %d: %s\n", int(world.cycle), broken);
        std::abort();
    }
}

}  // namespace quarvex
