// The arc tangent, cosine and sine the tick needs, as floats:
//
//   atan2AsFloat(y, x) == (float)atan2((double)y, (double)x)
//   directionOf(h)     == {(float)cos((double)h), (float)sin((double)h)}
//
// bit for bit, for every input, NaN and infinities included. The library
// call costs tens of nanoseconds; most of the time a short double
// evaluation gives the same float far sooner. It is trusted only with a
// certificate: the evaluation `a` comes with a proven bound `e` on its
// distance from the library's double, and when a - e and a + e round to the
// same float, the library's double (which lies between them) rounds to that
// float too, since rounding to float never reverses the order of two
// doubles. Otherwise, and for every input outside the evaluated range, the
// library is called. The bounds are derived in float_trig.cpp.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace quarvex::float_trig {

struct TDirection {
    float cos;
    float sin;
};

namespace detail {

// atan(k / 32), k = 0..32, each the double nearest the true value.
extern const double kAtanOf32nds[33];
// sin(j pi / 32), j = 0..79: cos(j pi / 32) is entry j + 16. The zeros and
// ones are exact.
extern const double kSinOf32ndPi[80];

// The library calls, kept out of line: they are the rare way.
float libraryAtan2(float y, float x);
TDirection libraryDirection(float heading);

// The float every double of [a - e, a + e] rounds to, if they all round to
// the same one. Compared as bits, so that -0 and +0 count as different.
inline bool certify(double a, double e, float& out) {
    const float low = static_cast<float>(a - e);
    const float high = static_cast<float>(a + e);
    if (std::bit_cast<uint32_t>(low) != std::bit_cast<uint32_t>(high)) return false;
    out = low;
    return true;
}

// Scale of the certificates (see float_trig.cpp): the evaluations below are
// within 2^-47 of the true value, relatively (plus 2^-82 for cos and sin),
// the library is allowed 2^-44, and the bracket takes 2^-43.
constexpr double kRelativeBracket = 0x1p-43;
constexpr double kAbsoluteBracket = 0x1p-80;

}  // namespace detail

// The certified evaluations alone: true with the result when it is proven
// to be the library's, false when the library must decide.
inline bool fastAtan2(float y, float x, float& out) {
    const float ax = std::fabs(x);
    const float ay = std::fabs(y);
    const bool finiteX = ax <= 0x1.fffffep127f;
    const bool finiteY = ay <= 0x1.fffffep127f;
    // A pair on an axis has the value the C library's annex for IEC 60559
    // prescribes: atan2(+-0, x) is +-0 for x > 0 and +-pi for x < 0, and
    // atan2(y, +-0) is +-pi/2 for y != 0 (pi and pi/2 as the doubles
    // nearest them).
    if (ay == 0.0f && ax > 0.0f && finiteX) {
        out = std::copysign(x < 0.0f ? static_cast<float>(0x1.921fb54442d18p1) : 0.0f, y);
        return true;
    }
    if (ax == 0.0f && ay > 0.0f && finiteY) {
        out = std::copysign(static_cast<float>(0x1.921fb54442d18p0), y);
        return true;
    }
    // Both zero, infinities and NaN are the library's.
    if (!(ax > 0.0f && ay > 0.0f && finiteX && finiteY)) return false;
    // Fold into the first octant: atan(lo / hi), lo <= hi.
    const bool steep = ay > ax;
    const float lo = steep ? ax : ay;
    const float hi = steep ? ay : ax;
    // The nearest 32nd c = k / 32 to the ratio (a float estimate will do),
    // then atan(lo / hi) = atan(c) + atan((lo - c hi) / (hi + c lo)).
    const int k = static_cast<int>(lo / hi * 32.0f + 0.5f);
    const double c = k * (1.0 / 32.0);
    const double dlo = lo;
    const double dhi = hi;
    const double u = (dlo - c * dhi) / (dhi + c * dlo);
    const double u2 = u * u;
    const double atanU = u + u * u2 * (-1.0 / 3.0 + u2 * (1.0 / 5.0 + u2 * (-1.0 / 7.0)));
    double a = detail::kAtanOf32nds[k] + atanU;
    if (steep) a = 0x1.921fb54442d18p0 - a;     // pi / 2
    if (x < 0.0f) a = 0x1.921fb54442d18p1 - a;  // pi
    if (y < 0.0f) a = -a;
    return detail::certify(a, std::fabs(a) * detail::kRelativeBracket, out);
}

inline bool fastDirection(float heading, TDirection& out) {
    const double h = heading;
    // Large, infinite and NaN headings are the library's; so is a zero,
    // whose sine keeps its sign.
    if (!(std::fabs(h) <= 512.0) || h == 0.0) return false;
    // h = j pi / 32 + r, |r| <= pi / 64 (and a hair): j by rounding h 32 / pi
    // to an integer (adding and taking away 1.5 * 2^52 rounds to nearest),
    // r in two steps, pi / 32 split in a high part of 40 bits and the rest.
    const double shifter = 0x1.8p52;
    const double j = (h * 0x1.45f306dc9c883p3 + shifter) - shifter;
    const double r = (h - j * 0x1.921fb54442p-4) - j * 0x1.a308d313198a3p-45;
    const double r2 = r * r;
    const double sinR = r + r * r2 * (-1.0 / 6.0 + r2 * (1.0 / 120.0 + r2 * (-1.0 / 5040.0)));
    const double cosRMinus1 = r2 * (-1.0 / 2.0 + r2 * (1.0 / 24.0 + r2 * (-1.0 / 720.0 + r2 * (1.0 / 40320.0))));
    const int q = static_cast<int>(j) & 63;
    const double sinJ = detail::kSinOf32ndPi[q];
    const double cosJ = detail::kSinOf32ndPi[q + 16];
    const double s = sinJ + (sinJ * cosRMinus1 + cosJ * sinR);
    const double c = cosJ + (cosJ * cosRMinus1 - sinJ * sinR);
    return detail::certify(c, std::fabs(c) * detail::kRelativeBracket + detail::kAbsoluteBracket, out.cos) &&
           detail::certify(s, std::fabs(s) * detail::kRelativeBracket + detail::kAbsoluteBracket, out.sin);
}

inline float atan2AsFloat(float y, float x) {
    float out;
    return fastAtan2(y, x, out) ? out : detail::libraryAtan2(y, x);
}

// out[i] = atan2AsFloat(y[i], x[i]) for i < n.
void atan2AsFloatMany(const float* y, const float* x, float* out, int n);

inline TDirection directionOf(float heading) {
    TDirection out;
    return fastDirection(heading, out) ? out : detail::libraryDirection(heading);
}

// out[i] = directionOf(headings[i]) for i < n.
void directionsOf(const float* headings, TDirection* out, int n);

}  // namespace quarvex::float_trig
