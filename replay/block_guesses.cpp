#include "block_guesses.h"

#include <cmath>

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

// Only double operations, each rounded once: the same bits everywhere.
double arcTangent(double y, double x) {
    constexpr double kPi = 3.141592653589793;
    const double ax = x < 0.0 ? -x : x, ay = y < 0.0 ? -y : y;
    if (!(ax > 0.0 || ay > 0.0)) return 0.0;  // both zero, or NaN
    const bool steep = ay > ax;
    double t = steep ? ax / ay : ay / ax;  // in [0, 1]
    double base = 0.0;
    if (t > 0.41421356237309503) {  // tan(pi / 8): atan t = pi/4 + atan((t - 1) / (t + 1))
        base = kPi / 4.0;
        t = (t - 1.0) / (t + 1.0);
    }
    // atan t = t - t^3/3 + t^5/5 - ..., |t| <= tan(pi / 8): the terms left
    // out are below 1e-9.
    const double t2 = t * t;
    double sum = 0.0;
    for (int k = 19; k >= 1; k -= 2) sum = (k % 4 == 1 ? 1.0 : -1.0) / double(k) + t2 * sum;
    double a = base + t * sum;
    if (steep) a = kPi / 2.0 - a;
    if (x < 0.0) a = kPi - a;
    return y < 0.0 ? -a : a;
}

float relativeBearing(float seerX, float seerY, float seerHeading, size_t seer, float seenX, float seenY, size_t seen) {
    const bool lower = seer < seen;
    const float dx = lower ? seenX - seerX : seerX - seenX;
    const float dy = lower ? seenY - seerY : seerY - seenY;
    float bearing;
    if (dx == 0.0f) {
        bearing = dy > 0.0f ? static_cast<float>(1.57) : static_cast<float>(4.71);
    } else {
        bearing = static_cast<float>(arcTangent(double(dy), double(dx)));
        if (bearing < 0.0f) bearing = static_cast<float>(bearing + 6.28);
    }
    if (!lower) {
        bearing = static_cast<float>(bearing + 3.14);
        if (bearing > 6.28) bearing = static_cast<float>(bearing - 6.28);
    }
    return bearing - seerHeading;
}

size_t slotNamed(uint32_t bits, size_t robots) {
    const float f = floatOf(bits);
    if (!(f >= 0.0f && f < float(robots))) return kNone;
    const auto slot = static_cast<size_t>(f);
    return float(slot) == f ? slot : kNone;
}

}  // namespace quarvex::replay
