// The fast arc tangent, cosine and sine against the library calls they
// stand for, bit for bit: over the inputs the tick meets, over every bit
// pattern of a float, over all headings of the arena's range one by one,
// and over inputs built to land next to a float rounding boundary, where
// only the library can decide.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "engine/float_trig.h"

namespace quarvex::test {
namespace {

using float_trig::TDirection;

// Sanitized and unoptimised builds run a sixteenth of the inputs; the
// optimised build runs them all.
#if defined(__SANITIZE_ADDRESS__) || !defined(NDEBUG)
constexpr int kShare = 16;
#else
constexpr int kShare = 1;
#endif

uint32_t bitsOf(float f) { return std::bit_cast<uint32_t>(f); }

float libraryAtan2(float y, float x) {
    return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}
double libraryCos(float h) { return std::cos(static_cast<double>(h)); }
double librarySin(float h) { return std::sin(static_cast<double>(h)); }

// True when the double lies within `relative` of it of the midpoint between
// the float it rounds to and that float's neighbour on its side: the
// inputs whose float a slightly wrong double would get wrong.
bool nearRoundingBoundary(double v, double relative) {
    const float f = static_cast<float>(v);
    if (!std::isfinite(f) || static_cast<double>(f) == v) return false;
    const float beyond = std::nextafter(f, v > f ? INFINITY : -INFINITY);
    const double midpoint = (static_cast<double>(f) + static_cast<double>(beyond)) / 2.0;
    return std::fabs(v - midpoint) <= relative * std::fabs(v);
}

// The fast path's certificate is 2^-43 wide either side; a library double
// this close to a boundary must make it decline.
constexpr double kMustDecline = 0x1p-44;

// Tallies of one sweep of atan2 inputs.
struct TAtanSweep {
    long inputs = 0;
    long fast = 0;
    long nearBoundary = 0;
    long wrong = 0;
    long acceptedNearBoundary = 0;
    float firstWrongY = 0, firstWrongX = 0;

    void check(float y, float x) {
        ++inputs;
        const float expected = libraryAtan2(y, x);
        float fastValue;
        const bool accepted = float_trig::fastAtan2(y, x, fastValue);
        const float value = float_trig::atan2AsFloat(y, x);
        const bool near =
            nearRoundingBoundary(std::atan2(static_cast<double>(y), static_cast<double>(x)), kMustDecline);
        fast += accepted;
        nearBoundary += near;
        acceptedNearBoundary += accepted && near;
        if (bitsOf(value) != bitsOf(expected) || (accepted && bitsOf(fastValue) != bitsOf(expected))) {
            if (wrong == 0) firstWrongY = y, firstWrongX = x;
            ++wrong;
        }
    }
    void expectExact(const char* what) const {
        EXPECT_EQ(wrong, 0) << what << ": first at atan2(" << firstWrongY << ", " << firstWrongX << ")";
        EXPECT_EQ(acceptedNearBoundary, 0) << what << ": fast path certain next to a rounding boundary";
    }
};

struct TDirectionSweep {
    long inputs = 0;
    long fast = 0;
    long nearBoundary = 0;
    long wrong = 0;
    long acceptedNearBoundary = 0;
    float firstWrong = 0;

    void check(float h) {
        ++inputs;
        const double c = libraryCos(h);
        const double s = librarySin(h);
        TDirection fastValue;
        const bool accepted = float_trig::fastDirection(h, fastValue);
        const TDirection value = float_trig::directionOf(h);
        const bool near = nearRoundingBoundary(c, kMustDecline) || nearRoundingBoundary(s, kMustDecline);
        fast += accepted;
        nearBoundary += near;
        acceptedNearBoundary += accepted && near;
        const auto same = [&](const TDirection& d) {
            return bitsOf(d.cos) == bitsOf(static_cast<float>(c)) && bitsOf(d.sin) == bitsOf(static_cast<float>(s));
        };
        if (!same(value) || (accepted && !same(fastValue))) {
            if (wrong == 0) firstWrong = h;
            ++wrong;
        }
    }
    void expectExact(const char* what) const {
        EXPECT_EQ(wrong, 0) << what << ": first at heading " << firstWrong << " (bits " << std::hex
                            << bitsOf(firstWrong) << ")";
        EXPECT_EQ(acceptedNearBoundary, 0) << what << ": fast path certain next to a rounding boundary";
    }
};

const float kSpecial[] = {0.0f,         -0.0f,        INFINITY,       -INFINITY,      NAN,
                          -NAN,         FLT_TRUE_MIN, -FLT_TRUE_MIN,  FLT_MIN,        -FLT_MIN,
                          FLT_MAX,      -FLT_MAX,     1.0f,           -1.0f,          0.5f,
                          3.0f,         -7.0f,        1e-30f,         -1e30f,         0x1.fffffep-1f,
                          1.0f / 32.0f, 1.5f / 32.0f, 0x1.7ffffep-5f, 0x1.800002p-5f, 31.5f / 32.0f};

TEST(FloatTrig, Atan2OfSpecialValuesIsTheLibrarys) {
    TAtanSweep sweep;
    for (const float y : kSpecial)
        for (const float x : kSpecial) sweep.check(y, x);
    // Pairs on an axis, with every finite x (or y) of a sweep of binades.
    for (uint32_t b = 1; b < 0x7f800000u; b += 0x7f800000u / 100'003) {
        const float v = std::bit_cast<float>(b);
        for (const float zero : {0.0f, -0.0f}) {
            sweep.check(zero, v), sweep.check(zero, -v);
            sweep.check(v, zero), sweep.check(-v, zero);
        }
    }
    sweep.expectExact("special values and axes");
    // Infinities and NaN never take the fast path, nor does a pair of
    // zeros; axes and finite non-zero pairs almost always do.
    float unused;
    EXPECT_FALSE(float_trig::fastAtan2(0.0f, 0.0f, unused));
    EXPECT_FALSE(float_trig::fastAtan2(-0.0f, -0.0f, unused));
    EXPECT_FALSE(float_trig::fastAtan2(1.0f, INFINITY, unused));
    EXPECT_FALSE(float_trig::fastAtan2(0.0f, -INFINITY, unused));
    EXPECT_TRUE(float_trig::fastAtan2(0.0f, -3.0f, unused));
    EXPECT_TRUE(float_trig::fastAtan2(-2.0f, 0.0f, unused));
    EXPECT_FALSE(float_trig::fastAtan2(NAN, 1.0f, unused));
    EXPECT_TRUE(float_trig::fastAtan2(3.0f, -4.0f, unused));
}

// The differences of positions the vision phase takes bearings of, in all
// four quadrants and on both sides of the diagonals.
TEST(FloatTrig, Atan2MatchesTheLibraryOnArenaDifferences) {
    std::mt19937_64 random(12);
    std::uniform_real_distribution<float> position(0.0f, 1200.0f);
    TAtanSweep sweep;
    const long n = 16'000'000 / kShare;
    for (long i = 0; i < n; ++i) {
        const float x0 = position(random), y0 = position(random);
        const float x1 = position(random), y1 = position(random);
        sweep.check(y1 - y0, x1 - x0);
    }
    sweep.expectExact("arena differences");
    EXPECT_GT(sweep.fast, sweep.inputs - sweep.inputs / 1000) << "the fast path should decide almost all";
}

// Every kind of float: random bit patterns (NaN, infinities, subnormals,
// the largest and smallest), and pairs of nearby magnitude, whose ratio
// falls anywhere in (0, 1] and crosses the fold at the diagonal.
TEST(FloatTrig, Atan2MatchesTheLibraryOnAnyBitPattern) {
    std::mt19937_64 random(34);
    TAtanSweep sweep;
    const long n = 8'000'000 / kShare;
    for (long i = 0; i < n; ++i) {
        const uint64_t r = random();
        const uint32_t yBits = static_cast<uint32_t>(r);
        sweep.check(std::bit_cast<float>(yBits), std::bit_cast<float>(static_cast<uint32_t>(r >> 32)));
        // x within a few binades of y, either sign.
        const uint32_t shift = static_cast<uint32_t>((r >> 32) % 9) << 23;
        uint32_t xBits = (yBits & 0x7fffffffu) + ((r >> 40) & 1 ? shift : 0u) - ((r >> 41) & 1 ? shift : 0u);
        xBits ^= static_cast<uint32_t>(r >> 42) & 0x807fffffu;
        sweep.check(std::bit_cast<float>(yBits), std::bit_cast<float>(xBits));
    }
    sweep.expectExact("bit patterns");
}

// Continued fractions of tan(m) for a float midpoint m give integers p, q
// below 2^24 (so exact floats) with atan2(p, q) within about 2^-46 of m:
// the library's double lies right next to the rounding boundary, where the
// fast path must decline. Each is also tried scaled by powers of two (the
// angle does not change) down to subnormal size, and in the mirrored
// quadrant, where atan2(p, -q) = pi - atan2(p, q) is built to lie next to a
// boundary too.
TEST(FloatTrig, Atan2NextToRoundingBoundariesIsTheLibrarys) {
    std::mt19937_64 random(56);
    std::uniform_real_distribution<float> angle(0.001f, 1.57f);
    TAtanSweep sweep;
    long built = 0;
    const auto convergentOf = [](long double t, float& p, float& q) {
        // The last convergent of t with numerator and denominator below 2^24.
        long double p0 = 1, q0 = 0, p1 = std::floor(t), q1 = 1, rest = t - std::floor(t);
        for (int step = 0; step < 64 && rest > 1e-30L; ++step) {
            const long double inverse = 1.0L / rest;
            const long double a = std::floor(inverse);
            rest = inverse - a;
            const long double p2 = a * p1 + p0, q2 = a * q1 + q0;
            if (p2 >= 0x1p24L || q2 >= 0x1p24L) break;
            p0 = p1, q0 = q1, p1 = p2, q1 = q2;
        }
        p = static_cast<float>(p1);
        q = static_cast<float>(q1);
    };
    const long n = 400'000 / kShare;
    for (long i = 0; i < n; ++i) {
        const bool mirrored = i % 2 == 1;
        // The boundary: the midpoint between a float angle and the next.
        const float f = mirrored ? angle(random) + 1.57f : angle(random);
        const double midpoint = (static_cast<double>(f) + static_cast<double>(std::nextafter(f, 4.0f))) / 2.0;
        const long double firstQuadrant = mirrored ? 3.14159265358979323846264338327950288L - midpoint : midpoint;
        float p, q;
        convergentOf(std::tan(firstQuadrant), p, q);
        if (p == 0.0f || q == 0.0f) continue;
        const float x = mirrored ? -q : q;
        const int scale = static_cast<int>(random() % 200) - 130;
        for (const int e : {0, scale}) {
            const float ys = std::ldexp(p, e), xs = std::ldexp(x, e);
            if (std::ldexp(ys, -e) != p || std::ldexp(xs, -e) != x) continue;  // not exact at that scale
            sweep.check(ys, xs);
            sweep.check(-ys, xs);
        }
        built += nearRoundingBoundary(std::atan2(static_cast<double>(p), static_cast<double>(x)), kMustDecline);
    }
    sweep.expectExact("next to rounding boundaries");
    // The construction works: most of its inputs really are that close.
    EXPECT_GT(built, n / 2);
    EXPECT_GE(sweep.nearBoundary, built);
}

// The batch form (four lanes at a time where the processor has AVX2)
// gives the library's float in every lane: lanes the certificate cannot
// cover, mixed with lanes it can, and lengths that leave a remainder.
TEST(FloatTrig, Atan2ManyMatchesTheLibraryInEveryLane) {
    std::mt19937_64 random(90);
    std::uniform_real_distribution<float> position(0.0f, 1200.0f);
    std::vector<float> ys, xs;
    for (const float y : kSpecial)
        for (const float x : kSpecial) ys.push_back(y), xs.push_back(x);
    const long n = 4'000'000 / kShare;
    for (long i = 0; i < n; ++i) {
        ys.push_back(position(random) - position(random));
        xs.push_back(position(random) - position(random));
        if (i % 7 == 0) {  // any bit pattern now and then, among the ordinary ones
            ys.push_back(std::bit_cast<float>(static_cast<uint32_t>(random())));
            xs.push_back(std::bit_cast<float>(static_cast<uint32_t>(random())));
        }
    }
    for (const int length : {static_cast<int>(ys.size()), 1, 3, 5, 6, 7}) {
        std::vector<float> out(length, -1.0f);
        float_trig::atan2AsFloatMany(ys.data(), xs.data(), out.data(), length);
        long wrong = 0;
        int first = -1;
        for (int i = 0; i < length; ++i) {
            if (bitsOf(out[i]) != bitsOf(libraryAtan2(ys[i], xs[i]))) {
                if (wrong++ == 0) first = i;
            }
        }
        EXPECT_EQ(wrong, 0) << "length " << length << ", first at atan2(" << (first >= 0 ? ys[first] : 0.0f) << ", "
                            << (first >= 0 ? xs[first] : 0.0f) << ")";
    }
}

TEST(FloatTrig, DirectionOfSpecialValuesIsTheLibrarys) {
    TDirectionSweep sweep;
    for (const float h : kSpecial) sweep.check(h);
    // The edges of the fast range and headings a turn leaves.
    const float more[] = {512.0f,
                          std::nextafter(512.0f, 1e9f),
                          -512.0f,
                          std::nextafter(-512.0f, -1e9f),
                          6.28f,
                          6.2800002f,
                          static_cast<float>(M_PI),
                          static_cast<float>(M_PI_2),
                          static_cast<float>(M_PI / 32),
                          static_cast<float>(M_PI / 64),
                          static_cast<float>(3 * M_PI / 64),
                          355.0f,
                          1e-20f,
                          -1e-40f};
    for (const float h : more) {
        sweep.check(h);
        sweep.check(std::nextafter(h, INFINITY));
        sweep.check(std::nextafter(h, -INFINITY));
    }
    sweep.expectExact("special values");
    TDirection unused;
    EXPECT_FALSE(float_trig::fastDirection(0.0f, unused));
    EXPECT_FALSE(float_trig::fastDirection(-0.0f, unused));
    EXPECT_FALSE(float_trig::fastDirection(INFINITY, unused));
    EXPECT_FALSE(float_trig::fastDirection(NAN, unused));
    EXPECT_FALSE(float_trig::fastDirection(1000.0f, unused));
    EXPECT_TRUE(float_trig::fastDirection(1.0f, unused));
}

// The batch form gives the library's floats in every lane, lanes the
// certificate cannot cover among them, whatever the length.
TEST(FloatTrig, DirectionsOfManyMatchTheLibraryInEveryLane) {
    std::mt19937_64 random(91);
    std::uniform_real_distribution<float> heading(-0.5f, 6.8f);
    std::vector<float> headings(std::begin(kSpecial), std::end(kSpecial));
    headings.insert(headings.end(), {512.0f, -512.0f, 513.0f, 6.28f, 6.2800002f, 1e-30f});
    const long n = 4'000'000 / kShare;
    for (long i = 0; i < n; ++i) {
        headings.push_back(heading(random));
        if (i % 7 == 0) headings.push_back(std::bit_cast<float>(static_cast<uint32_t>(random())));
    }
    for (const int length : {static_cast<int>(headings.size()), 1, 3, 5, 6, 7}) {
        std::vector<TDirection> out(length, TDirection{-2.0f, -2.0f});
        float_trig::directionsOf(headings.data(), out.data(), length);
        long wrong = 0;
        int first = -1;
        for (int i = 0; i < length; ++i) {
            const float h = headings[i];
            if (bitsOf(out[i].cos) != bitsOf(static_cast<float>(libraryCos(h))) ||
                bitsOf(out[i].sin) != bitsOf(static_cast<float>(librarySin(h)))) {
                if (wrong++ == 0) first = i;
            }
        }
        EXPECT_EQ(wrong, 0) << "length " << length << ", first at heading " << (first >= 0 ? headings[first] : 0.0f);
    }
}

// Every float heading from 0.5 to 8, one by one, in both signs: the range
// turns leave, with every rounding boundary it holds (the optimised build;
// the others take every sixteenth float).
TEST(FloatTrig, DirectionMatchesTheLibraryOnEveryHeading) {
    TDirectionSweep sweep;
    for (uint32_t b = bitsOf(0.5f); b < bitsOf(8.0f); b += kShare) {
        sweep.check(std::bit_cast<float>(b));
        if (b % 8 == 0) sweep.check(-std::bit_cast<float>(b));
    }
    sweep.expectExact("every heading");
    EXPECT_GT(sweep.fast, sweep.inputs - sweep.inputs / 1000) << "the fast path should decide almost all";
    // The sweep met the inputs that only the library can decide.
    EXPECT_GT(sweep.nearBoundary, 0);
}

// Headings below 0.5 and above 8, tiny, huge, negative, NaN and infinite.
TEST(FloatTrig, DirectionMatchesTheLibraryOnAnyBitPattern) {
    std::mt19937_64 random(78);
    std::uniform_real_distribution<float> small(0.0f, 0.5f);
    TDirectionSweep sweep;
    const long n = 8'000'000 / kShare;
    for (long i = 0; i < n; ++i) {
        const uint64_t r = random();
        sweep.check(std::bit_cast<float>(static_cast<uint32_t>(r)));
        sweep.check(small(random));
        sweep.check(std::ldexp(small(random), 11) - 512.0f);  // the rest of the fast range
    }
    sweep.expectExact("bit patterns");
}

}  // namespace
}  // namespace quarvex::test
