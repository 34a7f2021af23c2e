#include <cmath>

#include "tick.h"

namespace quarvex {

namespace {

// Absolute bearing from one robot to another, radians in [0, 6.28].
inline float bearingOf(float dx, float dy) {
    if (dx == 0.0f) return dy > 0.0f ? static_cast<float>(1.57) : static_cast<float>(4.71);
    float bearing = static_cast<float>(std::atan2(static_cast<double>(dy), static_cast<double>(dx)));
    if (bearing < 0.0f) bearing = static_cast<float>(bearing + 6.28);
    return bearing;
}

inline float oppositeOf(float bearing) {
    float opposite = static_cast<float>(bearing + 3.14);
    if (opposite > 6.28) opposite = static_cast<float>(opposite - 6.28);
    return opposite;
}

// The cone is 0.8 rad either side of the heading. The difference is not
// wrapped, so part of the cone across the 0/6.28 seam is blind.
inline bool inCone(float relative) { return relative > -0.8 && relative < 0.8; }

inline void sight(TRobot& seer, float d2, float relative, int seenSlot, const TRobot& seen) {
    seer.bestd2 = d2;
    seer.brain.sendist = static_cast<float>(std::sqrt(static_cast<double>(d2)));
    seer.brain.senid = static_cast<float>(seenSlot);
    seer.brain.senang = relative;
    seer.brain.sencol = static_cast<float>(seen.colour);
    seer.brain.sennrg = seen.energy;
    seer.brain.sensrc = seen.src ? 1.0f : 0.0f;
}

}  // namespace

void vision(TWorld& world) {
    const int n = robotCount(world);
    for (int i = 0; i + 1 < n; ++i) {
        TRobot& a = world.robots[i];
        for (int j = i + 1; j < n; ++j) {
            TRobot& b = world.robots[j];
            const float dx = b.x - a.x;
            const float dy = b.y - a.y;
            const float d2 = dx * dx + dy * dy;
            // A pair no nearer than either robot's best sighting changes
            // nothing whatever its bearing: skip the arc tangent.
            if (!(d2 < a.bestd2) && !(d2 < b.bestd2)) continue;

            const float bearing = bearingOf(dx, dy);
            const float relA = bearing - a.heading;
            if (inCone(relA) && d2 < a.bestd2) sight(a, d2, relA, j, b);
            const float relB = oppositeOf(bearing) - b.heading;
            if (inCone(relB) && d2 < b.bestd2) sight(b, d2, relB, i, a);
        }
    }
}

}  // namespace quarvex
