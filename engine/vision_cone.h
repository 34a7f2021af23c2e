// What both ways of running the vision phase share: the exact bearing of a
// pair as the rules form it, the sighting written into the seer's record,
// and the margins of the cheap dot-product test that sorts most directions
// into certainly outside or certainly inside the cone.
#pragma once

#include <cassert>
#include <cmath>

#include "engine/float_trig.h"
#include "world/world.h"

namespace quarvex::vision_cone {

// Absolute bearing from one robot to another, radians in [0, 6.28], given
// the arc tangent as the rules take it, (float)atan2((double)dy, (double)dx)
// (not used for a vertical line).
inline float bearingFrom(float dx, float dy, float arcTangent) {
    if (dx == 0.0f) return dy > 0.0f ? static_cast<float>(1.57) : static_cast<float>(4.71);
    float bearing = arcTangent;
    if (bearing < 0.0f) bearing = static_cast<float>(bearing + 6.28);
    return bearing;
}

inline float bearingOf(float dx, float dy) {
    return bearingFrom(dx, dy, dx == 0.0f ? 0.0f : float_trig::atan2AsFloat(dy, dx));
}

inline float oppositeOf(float bearing) {
    float opposite = static_cast<float>(bearing + 3.14);
    if (opposite > 6.28) opposite = static_cast<float>(opposite - 6.28);
    return opposite;
}

// The difference is not wrapped, so part of the cone across the 0/6.28 seam
// is blind.
inline bool inCone(float relative) { return relative > -0.8 && relative < 0.8; }

// The bearing of `seen` relative to the heading of `seer`, exactly as the
// pair loop forms it: the pair's bearing is taken from its lower slot, and
// the higher slot looks along the opposite bearing.
inline float relativeBearing(const TWorld& world, int seer, int seen) {
    const TRobot& lo = world.robots[seer < seen ? seer : seen];
    const TRobot& hi = world.robots[seer < seen ? seen : seer];
    const float bearing = bearingOf(hi.x - lo.x, hi.y - lo.y);
    return (seer < seen ? bearing : oppositeOf(bearing)) - world.robots[seer].heading;
}

inline void sight(TRobot& seer, float d2, float relative, int seenSlot, const TRobot& seen) {
    seer.bestd2 = d2;
    seer.brain.sendist = static_cast<float>(std::sqrt(static_cast<double>(d2)));
    seer.brain.senid = static_cast<float>(seenSlot);
    seer.brain.senang = relative;
    seer.brain.sencol = static_cast<float>(seen.colour);
    seer.brain.sennrg = seen.energy;
    seer.brain.sensrc = seen.src ? 1.0f : 0.0f;
}

// The relative bearing differs from the true angle between the heading and
// the direction to the other robot by less than 0.0075 rad: 6.28 and 3.14
// stand for 2 pi and pi (together at most 0.0048 off), 1.57 and 4.71 for a
// vertical line (0.0024), and float rounding adds a few 1e-7. So a direction
// more than 0.81 rad off the heading is certainly outside the 0.8 cone, and
// one less than 0.785 rad off is certainly inside it as long as the cone
// does not reach the 0/6.28 seam, where the bearing jumps. Float rounding in
// the dot-product test moves cos^2 by about 1e-6, far less than the margins.
constexpr float kCos2Outside = 0.47540f;  // just below cos^2(0.81) = 0.4754081
constexpr float kCos2Inside = 0.50040f;   // just above cos^2(0.785) = 0.5003982
// A heading in [0.9, 5.38] has its certain cone (0.785 either side) well
// away from the seam. A heading nearer the seam (but inside 0..6.28) can
// still be certain of a direction that lies on either side of the seam by
// sin^2 > 0.0025 (about 0.05 rad): there the bearing and the opposite
// bearing do not jump. On its own side the cone test holds; across the seam
// the bearing lies more than 2.2 rad away from the heading.
constexpr double kSeamClearLow = 0.9;
constexpr double kSeamClearHigh = 5.38;
constexpr double kLastHeading = 6.2800002;  // 6.28 as stored, the largest a turn leaves
constexpr float kSin2Seam = 0.0025f;

// Below this squared distance the dot-product test could underflow: such
// pairs (the same spot among them, whose bearing is a convention rather
// than a direction) always take the exact test.
constexpr float kTinyD2 = 1.0e-20f;

// How a seer's heading lets the dot-product test judge it.
struct THeadingClass {
    bool anyBearing;  // cos and sin unusable: only the exact test judges
    bool seamClear;   // a certain inside needs no exact test
    bool seamLow;     // heading in [0, 0.9)
    bool seamHigh;    // heading in (5.38, 6.28]
};

inline THeadingClass classifyHeading(const TRobot& r) {
    const double h = r.heading;
    // The test takes the heading's direction from cosdir and sindir, which
    // every change of heading refreshes. A pair that is not a unit vector (a
    // record filled in by hand) leaves the judging to the exact test.
    const float norm2 = r.cosdir * r.cosdir + r.sindir * r.sindir;
    const bool finite = std::isfinite(h) && norm2 > 0.999f && norm2 < 1.001f;
    // A unit vector that is not the heading's would make the test lie.
    assert(!finite || (std::fabs(r.cosdir - std::cos(h)) < 1e-6 && std::fabs(r.sindir - std::sin(h)) < 1e-6));
    return {!finite, finite && h >= kSeamClearLow && h <= kSeamClearHigh, finite && h >= 0.0 && h < kSeamClearLow,
            finite && h > kSeamClearHigh && h <= kLastHeading};
}

}  // namespace quarvex::vision_cone
