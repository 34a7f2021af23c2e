// The guesses a block's words are left from are part of the file format:
// arcTangent and relativeBearing, written without branches so that many
// robots are worked out at once, must give the bits of their plain reading
// (below, kept as the reference) for every input, a NaN's payload and a
// zero's sign included; and the bearings worked out four at a time the bits
// of the one-at-a-time function.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "replay/block_guesses.h"

namespace quarvex::test {
namespace {

// The plain reading, each choice a branch.
double plainArcTangent(double y, double x) {
    constexpr double kPi = 3.141592653589793;
    const double ax = x < 0.0 ? -x : x, ay = y < 0.0 ? -y : y;
    if (!(ax > 0.0 || ay > 0.0)) return 0.0;
    const bool steep = ay > ax;
    double t = steep ? ax / ay : ay / ax;
    double base = 0.0;
    if (t > 0.41421356237309503) {
        base = kPi / 4.0;
        t = (t - 1.0) / (t + 1.0);
    }
    const double t2 = t * t;
    double sum = 0.0;
    for (int k = 19; k >= 1; k -= 2) sum = (k % 4 == 1 ? 1.0 : -1.0) / double(k) + t2 * sum;
    double a = base + t * sum;
    if (steep) a = kPi / 2.0 - a;
    if (x < 0.0) a = kPi - a;
    return y < 0.0 ? -a : a;
}

float plainRelativeBearing(float seerX, float seerY, float seerHeading, size_t seer, float seenX, float seenY,
                           size_t seen) {
    const bool lower = seer < seen;
    const float dx = lower ? seenX - seerX : seerX - seenX;
    const float dy = lower ? seenY - seerY : seerY - seenY;
    float bearing;
    if (dx == 0.0f) {
        bearing = dy > 0.0f ? static_cast<float>(1.57) : static_cast<float>(4.71);
    } else {
        bearing = static_cast<float>(plainArcTangent(double(dy), double(dx)));
        if (bearing < 0.0f) bearing = static_cast<float>(bearing + 6.28);
    }
    if (!lower) {
        bearing = static_cast<float>(bearing + 3.14);
        if (bearing > 6.28) bearing = static_cast<float>(bearing - 6.28);
    }
    return bearing - seerHeading;
}

// Floats that take the rarer ways through: zeros of both signs, NaNs with
// payloads of both signs, infinities, the smallest, values around the fold
// at tan(pi / 8) and around 6.28 and 3.14.
std::vector<float> awkwardFloats() {
    std::vector<float> v = {0.0f,       -0.0f, 1.0f,   -1.0f,  0.41421357f, 0.41421354f, 6.28f,   6.2800002f,
                            6.2799997f, 3.14f, -3.14f, 1e-30f, -1e-30f,     250.5f,      -250.5f, 1e30f};
    v.push_back(std::numeric_limits<float>::infinity());
    v.push_back(-std::numeric_limits<float>::infinity());
    v.push_back(std::numeric_limits<float>::denorm_min());
    v.push_back(std::bit_cast<float>(0x7FC00000u));  // quiet NaN
    v.push_back(std::bit_cast<float>(0xFFC12345u));  // with a payload and a sign
    v.push_back(std::bit_cast<float>(0x7F812345u));  // signalling
    return v;
}

TEST(BlockGuesses, ArcTangentGivesThePlainReadingsBits) {
    std::vector<double> values;
    for (float f : awkwardFloats()) values.push_back(double(f));
    values.push_back(std::bit_cast<double>(0x7FF8000000ABCDEFull));
    std::mt19937_64 random(3);
    std::uniform_real_distribution<double> spread(-500.0, 500.0);
    for (int i = 0; i < 200; ++i) values.push_back(spread(random));
    for (double y : values)
        for (double x : values) {
            const double a = replay::arcTangent(y, x), b = plainArcTangent(y, x);
            ASSERT_EQ(std::bit_cast<uint64_t>(a), std::bit_cast<uint64_t>(b)) << "y " << y << " x " << x;
            // And it is the arc tangent in (-pi, pi] (-0 taken as 0), near
            // enough for a guess.
            if (std::isfinite(y) && std::isfinite(x) && (x != 0.0 || y != 0.0)) {
                ASSERT_NEAR(a, std::atan2(y == 0.0 ? 0.0 : y, x), 1e-9) << "y " << y << " x " << x;
            }
        }
}

struct TSeer {
    float seerX, seerY, seerHeading;
    size_t seer;
    float seenX, seenY;
    size_t seen;
};

// Pairs of robots: the awkward floats in every place, then robots about an
// arena, seen from both the lower and the higher slot.
std::vector<TSeer> seers() {
    std::vector<TSeer> all;
    const std::vector<float> odd = awkwardFloats();
    for (size_t k = 0; k < odd.size(); ++k)
        for (size_t place = 0; place < 5; ++place) {
            TSeer s{10.0f, 20.0f, 1.5f, k % 3, 40.0f, 20.0f, 1 + k % 2};
            float* const at[] = {&s.seerX, &s.seerY, &s.seerHeading, &s.seenX, &s.seenY};
            *at[place] = odd[k];
            all.push_back(s);
        }
    std::mt19937 random(9);
    std::uniform_real_distribution<float> x(0.0f, 500.0f), heading(0.0f, 6.28f);
    for (int i = 0; i < 400; ++i) {
        const float seerX = x(random), seerY = x(random);
        // Straight above or below, or level: dx or dy 0.
        const float seenX = i % 9 == 0 ? seerX : x(random), seenY = i % 11 == 0 ? seerY : x(random);
        all.push_back({seerX, seerY, heading(random), size_t(i % 7), seenX, seenY, size_t(i % 5)});
    }
    return all;
}

TEST(BlockGuesses, RelativeBearingGivesThePlainReadingsBits) {
    for (const TSeer& s : seers()) {
        const float a = replay::relativeBearing(s.seerX, s.seerY, s.seerHeading, s.seer, s.seenX, s.seenY, s.seen);
        const float b = plainRelativeBearing(s.seerX, s.seerY, s.seerHeading, s.seer, s.seenX, s.seenY, s.seen);
        ASSERT_EQ(std::bit_cast<uint32_t>(a), std::bit_cast<uint32_t>(b))
            << "seer " << s.seer << " at " << s.seerX << ", " << s.seerY << " heading " << s.seerHeading << "; seen "
            << s.seen << " at " << s.seenX << ", " << s.seenY;
    }
}

// Four at a time, and the few left over one at a time: every count, so that
// every robot falls in either part.
TEST(BlockGuesses, BearingsAtOnceGiveTheBitsOfOneAtATime) {
    const std::vector<TSeer> all = seers();
    std::vector<float> seerX, seerY, seerHeading, seenX, seenY;
    const std::unique_ptr<bool[]> lowers(new bool[all.size()]);
    for (size_t i = 0; i < all.size(); ++i) {
        const TSeer& s = all[i];
        seerX.push_back(s.seerX);
        seerY.push_back(s.seerY);
        seerHeading.push_back(s.seerHeading);
        lowers[i] = s.seer < s.seen;
        seenX.push_back(s.seenX);
        seenY.push_back(s.seenY);
    }
    // The widest build this processor runs, and the one for any processor.
    for (const bool widest : {true, false}) {
        SCOPED_TRACE(widest ? "widest" : "any processor");
        const auto check = [&](size_t from, size_t count) {
            std::vector<float> bearings(count, -1.0f);
            replay::relativeBearings(&seerX[from], &seerY[from], &seerHeading[from], &lowers[from], &seenX[from],
                                     &seenY[from], bearings.data(), count, widest);
            for (size_t i = 0; i < count; ++i) {
                const TSeer& s = all[from + i];
                const float one =
                    replay::relativeBearing(s.seerX, s.seerY, s.seerHeading, s.seer, s.seenX, s.seenY, s.seen);
                ASSERT_EQ(std::bit_cast<uint32_t>(bearings[i]), std::bit_cast<uint32_t>(one)) << "robot " << from + i;
            }
        };
        for (size_t from : {size_t(0), size_t(1), size_t(2), size_t(3)})
            for (size_t count = 0; count <= 13; ++count) check(from, count);
        check(0, all.size());
    }
}

}  // namespace
}  // namespace quarvex::test
