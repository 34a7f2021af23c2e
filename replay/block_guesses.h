// The guesses a block's words are left from (block_codec.h), where they
// need more than the word before: a robot's heading after its turn command,
// the distance and bearing at which vision sees another robot, the slot a
// senid names. They are part of the file format: copies of the rules made
// here, not calls into the engine, so that a change to the engine never
// changes how an old file reads. Only operations that round the same way on
// every machine (no library calls whose last bits may differ), so that a
// file packed on one machine unpacks on any other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace quarvex::replay {

inline uint32_t bitsOf(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

inline float floatOf(uint32_t u) {
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

// The brain block's words the guesses use.
enum TBrainWord {
    kNrg = 0,
    kVel = 1,
    kSenang = 2,
    kSencol = 3,
    kSendist = 5,
    kCol = 6,
    kSenid = 7,
    kSennrg = 9,
    kDir = 12,
    kFirstCommand = 100,
    kTurnp = 104,
    kTurnm = 105,
    kActCommand = 107
};
// sendist when nothing was sighted: the other sightings words then keep
// the last sighting's.
inline constexpr float kNothingSighted = 50000.0f;

inline constexpr size_t kNone = SIZE_MAX;

// A heading after a turn command, as the rules turn: turnp when it is
// positive, else turnm, wrapping once into 0..6.28.
inline float turnedHeading(float heading, float turnp, float turnm) {
    if (turnp > 0.0f) {
        heading = heading + turnp;
        if (heading > 6.28) heading = static_cast<float>(heading - 6.28);
    } else if (turnm > 0.0f) {
        heading = heading - turnm;
        if (heading < 0.0f) heading = static_cast<float>(heading + 6.28);
    }
    return heading;
}

// The distance between two robots as vision measures it.
float distance(float x0, float y0, float x1, float y1);

// The arc tangent of y / x in (-pi, pi], to about 1e-9: close enough to
// guess the bearing vision takes, which is (float)atan2 of the same.
// Only double operations, each rounded once: the same bits everywhere.
// Both sides of each choice are worked out and one taken, the way
// relativeBearings' vectors work four robots at once
// (block_guesses_lanes.inc, which must keep to these steps); the side
// taken is worked out as it always was, so its bits, a NaN's included, are
// those of the plain reading with a branch at each choice.
inline double arcTangent(double y, double x) {
    constexpr double kPi = 3.141592653589793;
    const double ax = x < 0.0 ? -x : x, ay = y < 0.0 ? -y : y;
    const bool none = !(ax > 0.0) & !(ay > 0.0);  // both zero, or NaN
    const bool steep = ay > ax;
    double t = (steep ? ax : ay) / (steep ? ay : ax);  // in [0, 1]
    // Above tan(pi / 8): atan t = pi/4 + atan((t - 1) / (t + 1)).
    const bool folded = t > 0.41421356237309503;
    const double base = folded ? kPi / 4.0 : 0.0;
    const double rest = (t - 1.0) / (t + 1.0);
    t = folded ? rest : t;
    // atan t = t - t^3/3 + t^5/5 - ..., |t| <= tan(pi / 8): the terms left
    // out are below 1e-9.
    const double t2 = t * t;
    double sum = 0.0;
    for (int k = 19; k >= 1; k -= 2) sum = (k % 4 == 1 ? 1.0 : -1.0) / double(k) + t2 * sum;
    double a = base + t * sum;
    const double fromY = kPi / 2.0 - a;
    a = steep ? fromY : a;
    const double behind = kPi - a;
    a = x < 0.0 ? behind : a;
    const double below = -a;
    a = y < 0.0 ? below : a;
    return none ? 0.0 : a;
}

// The bearing of the seen robot relative to the seer's heading as vision
// forms it: the pair's bearing taken from the lower slot (6.28 and 3.14
// standing for 2 pi and pi), the higher slot looking along the opposite
// one. Both sides of each choice worked out, as in arcTangent.
inline float relativeBearing(float seerX, float seerY, float seerHeading, bool seerLower, float seenX, float seenY) {
    const float toSeenX = seenX - seerX, toSeerX = seerX - seenX;
    const float toSeenY = seenY - seerY, toSeerY = seerY - seenY;
    const float dx = seerLower ? toSeenX : toSeerX;
    const float dy = seerLower ? toSeenY : toSeerY;
    const float straight = dy > 0.0f ? static_cast<float>(1.57) : static_cast<float>(4.71);
    float bearing = static_cast<float>(arcTangent(double(dy), double(dx)));
    const float around = static_cast<float>(bearing + 6.28);
    bearing = bearing < 0.0f ? around : bearing;
    bearing = dx == 0.0f ? straight : bearing;
    const float opposite = static_cast<float>(bearing + 3.14);
    const float oppositeAround = static_cast<float>(opposite - 6.28);
    bearing = seerLower ? bearing : opposite > 6.28 ? oppositeAround : opposite;
    return bearing - seerHeading;
}

inline float relativeBearing(float seerX, float seerY, float seerHeading, size_t seer, float seenX, float seenY,
                             size_t seen) {
    return relativeBearing(seerX, seerY, seerHeading, seer < seen, seenX, seenY);
}

// relativeBearing for count seers at once, seer i's values at i: the same
// bits, four at a time, in the widest vectors the processor has (widest
// false: the build for any processor, to check the wider one against).
void relativeBearings(const float* seerX, const float* seerY, const float* seerHeading, const bool* seerLower,
                      const float* seenX, const float* seenY, float* bearings, size_t count, bool widest = true);

// The slot a float names, as senid names one: a whole number within the
// table of that many robots, else kNone.
// Without branches: senid is whatever a mind left there, and a branch on
// it guesses wrong often. robots is at most the table's slots.
inline size_t slotNamed(uint32_t bits, size_t robots) {
    const float f = floatOf(bits);
    const bool inside = (f >= 0.0f) & (f < static_cast<float>(static_cast<int32_t>(robots)));
    const auto slot = static_cast<size_t>(static_cast<int32_t>(inside ? f : 0.0f));
    const size_t named = inside & (static_cast<float>(static_cast<int32_t>(slot)) == f);
    return (slot & (0 - named)) | (kNone & (named - 1));
}

}  // namespace quarvex::replay
