#include "block_guesses.h"

#include <cmath>
#include <cstring>

namespace quarvex::replay {

float turnedHeading(float heading, float turnp, float turnm) {
    if (turnp > 0.0f) {
        heading = heading + turnp;
        if (heading > 6.28) heading = static_cast<float>(heading - 6.28);
    } else if (turnm > 0.0f) {
        heading = heading - turnm;
        if (heading < 0.0f) heading = static_cast<float>(heading + 6.28);
    }
    return heading;
}

float distance(float x0, float y0, float x1, float y1) {
    const float dx = x1 - x0;
    const float dy = y1 - y0;
    const float d2 = dx * dx + dy * dy;
    return static_cast<float>(std::sqrt(static_cast<double>(d2)));
}

namespace {

// Four lanes of each: the vectors relativeBearings works in. Every lane
// goes through the same operations as relativeBearing, in the same order,
// each rounded on its own, so that every lane has the bits the one-at-a-time
// function gives.
// They never cross a call: every helper is inlined (the warning about
// passing wide vectors without AVX is moot).
#pragma GCC diagnostic ignored "-Wpsabi"
using TDoubles = double __attribute__((vector_size(32)));
using TFloats = float __attribute__((vector_size(16)));
using TLaneMasks = int32_t __attribute__((vector_size(16)));

[[gnu::always_inline]] inline TDoubles splat(double v) { return TDoubles{v, v, v, v}; }
[[gnu::always_inline]] inline TFloats splat(float v) { return TFloats{v, v, v, v}; }
[[gnu::always_inline]] inline TDoubles wide(TFloats f) { return __builtin_convertvector(f, TDoubles); }
[[gnu::always_inline]] inline TFloats narrow(TDoubles d) { return __builtin_convertvector(d, TFloats); }
template <typename TMask>
[[gnu::always_inline]] inline TLaneMasks lanes(TMask m) { return __builtin_convertvector(m, TLaneMasks); }

[[gnu::always_inline]] inline TDoubles arcTangents(TDoubles y, TDoubles x) {
    constexpr double kPi = 3.141592653589793;
    const TDoubles zero = splat(0.0);
    const TDoubles ax = x < zero ? -x : x, ay = y < zero ? -y : y;
    const auto some = (ax > zero) | (ay > zero);
    const auto steep = ay > ax;
    TDoubles t = (steep ? ax : ay) / (steep ? ay : ax);
    const auto folded = t > splat(0.41421356237309503);
    const TDoubles base = folded ? splat(kPi / 4.0) : zero;
    const TDoubles rest = (t - 1.0) / (t + 1.0);
    t = folded ? rest : t;
    const TDoubles t2 = t * t;
    TDoubles sum = zero;
    for (int k = 19; k >= 1; k -= 2) sum = splat((k % 4 == 1 ? 1.0 : -1.0) / double(k)) + t2 * sum;
    TDoubles a = base + t * sum;
    const TDoubles fromY = splat(kPi / 2.0) - a;
    a = steep ? fromY : a;
    const TDoubles behind = splat(kPi) - a;
    a = x < zero ? behind : a;
    const TDoubles below = -a;
    a = y < zero ? below : a;
    return some ? a : zero;
}

[[gnu::always_inline]] inline TFloats loadFloats(const float* from) {
    TFloats v;
    std::memcpy(&v, from, sizeof v);
    return v;
}

}  // namespace

// Built for wider vectors too, picked at run time: each operation rounds
// the same on every width.
__attribute__((target_clones("avx2", "default"))) void relativeBearings(
    const float* seerX, const float* seerY, const float* seerHeading, const bool* seerLower, const float* seenX,
    const float* seenY, float* bearings, size_t count) {
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const TLaneMasks lower = {seerLower[i] ? -1 : 0, seerLower[i + 1] ? -1 : 0, seerLower[i + 2] ? -1 : 0,
                                  seerLower[i + 3] ? -1 : 0};
        const TFloats fromX = loadFloats(seerX + i), fromY = loadFloats(seerY + i);
        const TFloats toX = loadFloats(seenX + i), toY = loadFloats(seenY + i);
        const TFloats toSeenX = toX - fromX, toSeerX = fromX - toX;
        const TFloats toSeenY = toY - fromY, toSeerY = fromY - toY;
        const TFloats dx = lower ? toSeenX : toSeerX;
        const TFloats dy = lower ? toSeenY : toSeerY;
        const TFloats straight = dy > splat(0.0f) ? splat(static_cast<float>(1.57)) : splat(static_cast<float>(4.71));
        TFloats bearing = narrow(arcTangents(wide(dy), wide(dx)));
        const TFloats around = narrow(wide(bearing) + 6.28);
        bearing = bearing < splat(0.0f) ? around : bearing;
        bearing = dx == splat(0.0f) ? straight : bearing;
        const TFloats opposite = narrow(wide(bearing) + 3.14);
        const TFloats oppositeAround = narrow(wide(opposite) - 6.28);
        const TFloats turned = lanes(wide(opposite) > splat(6.28)) ? oppositeAround : opposite;
        bearing = lower ? bearing : turned;
        const TFloats relative = bearing - loadFloats(seerHeading + i);
        std::memcpy(bearings + i, &relative, sizeof relative);
    }
    for (; i < count; ++i)
        bearings[i] = relativeBearing(seerX[i], seerY[i], seerHeading[i], seerLower[i], seenX[i], seenY[i]);
}

}  // namespace quarvex::replay
