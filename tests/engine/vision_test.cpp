#include <gtest/gtest.h>

#include <cmath>

#include "fixture.h"

namespace quarvex::test {
namespace {

// Bearings the way the vision phase forms them: single-precision storage of
// the double computations.
float bearingOf(float dx, float dy) {
    if (dx == 0.0f) return static_cast<float>(dy > 0.0f ? 1.57 : 4.71);
    float b = static_cast<float>(std::atan2(static_cast<double>(dy), static_cast<double>(dx)));
    if (b < 0.0f) b = static_cast<float>(static_cast<double>(b) + 6.28);
    return b;
}
float opposite(float bearing) {
    float o = static_cast<float>(static_cast<double>(bearing) + 3.14);
    if (static_cast<double>(o) > 6.28) o = static_cast<float>(static_cast<double>(o) - 6.28);
    return o;
}

TEST(Vision, WorkedExampleOfThreeRobots) {
    auto world = makeWorld();
    placeRobots(*world, {{.x = 100, .y = 100, .heading = 0.0f, .energy = 11, .colour = kRed},
                         {.x = 150, .y = 120, .heading = 3.5f, .energy = 22, .src = true, .colour = kGreen},
                         {.x = 100, .y = 250, .heading = 4.71f, .energy = 33, .colour = kBlue}});
    vision(*world);
    const TBrain& b0 = world->robots[0].brain;
    const TBrain& b1 = world->robots[1].brain;
    const TBrain& b2 = world->robots[2].brain;

    const float a01 = bearingOf(50, 20);
    EXPECT_NEAR(a01, 0.38051, 1e-5);
    EXPECT_EQ(b0.senid, 1.0f);
    EXPECT_EQ(bits(b0.senang), bits(a01 - 0.0f));
    EXPECT_EQ(bits(b0.sendist), bits(static_cast<float>(std::sqrt(2900.0))));
    EXPECT_NEAR(b0.sendist, 53.8516, 1e-4);
    EXPECT_EQ(world->robots[0].bestd2, 2900.0f);
    EXPECT_EQ(b0.sencol, static_cast<float>(kGreen));
    EXPECT_EQ(b0.sennrg, 22.0f);
    EXPECT_EQ(b0.sensrc, 1.0f);

    EXPECT_EQ(b1.senid, 0.0f);
    EXPECT_EQ(bits(b1.senang), bits(opposite(a01) - 3.5f));
    EXPECT_NEAR(b1.senang, 0.02051, 1e-5);
    EXPECT_EQ(bits(b1.sendist), bits(b0.sendist));
    EXPECT_EQ(b1.sencol, static_cast<float>(kRed));
    EXPECT_EQ(b1.sennrg, 11.0f);
    EXPECT_EQ(b1.sensrc, 0.0f);

    // Robot 2 first sights robot 0 at 150, then robot 1 nearer.
    const float a12 = bearingOf(-50, 130);
    EXPECT_NEAR(a12, 1.93797, 1e-5);
    EXPECT_EQ(b2.senid, 1.0f);
    EXPECT_EQ(bits(b2.senang), bits(opposite(a12) - 4.71f));
    EXPECT_NEAR(b2.senang, 0.36797, 1e-5);
    EXPECT_EQ(world->robots[2].bestd2, 19400.0f);
    EXPECT_EQ(bits(b2.sendist), bits(static_cast<float>(std::sqrt(19400.0))));
    EXPECT_NEAR(b2.sendist, 139.2839, 1e-4);
    EXPECT_EQ(b2.sennrg, 22.0f);
}

TEST(Vision, StraightBelowAndAboveUseTheFixedBearings) {
    struct Case {
        const char* what;
        float dy;          // of robot 1 from robot 0 (dx = 0)
        double fromFirst;  // bearing seen from robot 0
    };
    const Case cases[] = {{"below", 100.0f, 1.57}, {"above", -100.0f, 4.71}};
    for (const Case& c : cases) {
        const float a = static_cast<float>(c.fromFirst);
        const float b = opposite(a);
        // Headings a little off the bearings, so that senang shows them.
        const float h0 = a - 0.25f, h1 = b + 0.125f;
        auto world = makeWorld();
        placeRobots(*world, {{.x = 200, .y = 200, .heading = h0}, {.x = 200, .y = 200 + c.dy, .heading = h1}});
        vision(*world);
        EXPECT_EQ(world->robots[0].brain.senid, 1.0f) << c.what;
        EXPECT_EQ(bits(world->robots[0].brain.senang), bits(a - h0)) << c.what;
        EXPECT_EQ(world->robots[1].brain.senid, 0.0f) << c.what;
        EXPECT_EQ(bits(world->robots[1].brain.senang), bits(b - h1)) << c.what;
        EXPECT_NEAR(b, c.fromFirst == 1.57 ? 4.71 : 1.57, 1e-5) << c.what;
        EXPECT_EQ(world->robots[0].brain.sendist, 100.0f) << c.what;
    }
}

TEST(Vision, TwoRobotsOnTheSameSpot) {
    const float lower = static_cast<float>(4.71);
    const float higher = opposite(lower);
    EXPECT_NEAR(higher, 1.57, 1e-5);
    auto world = makeWorld();
    placeRobots(*world, {{.x = 300, .y = 200, .heading = 4.5f}, {.x = 300, .y = 200, .heading = 1.5f}});
    vision(*world);
    EXPECT_EQ(bits(world->robots[0].brain.senang), bits(lower - 4.5f));
    EXPECT_EQ(bits(world->robots[1].brain.senang), bits(higher - 1.5f));
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(world->robots[i].bestd2, 0.0f);
        EXPECT_EQ(world->robots[i].brain.sendist, 0.0f);
        EXPECT_EQ(world->robots[i].brain.senid, static_cast<float>(1 - i));
    }
}

// A target position (dx, dy) from the seer and a heading for which the
// single-precision relative bearing is exactly `target`. Not every bearing
// admits every target (the float grids of bearing and heading differ), so
// a few positions are tried.
struct EdgeGeometry {
    float dx, dy, heading;
    bool found;
};
EdgeGeometry geometryFor(float target) {
    for (int k = 0; k < 400; ++k) {
        // dy as the phase will compute it from the stored positions.
        const float dx = 40.0f, dy = (100.0f + (30.0f + 0.01f * static_cast<float>(k))) - 100.0f;
        const float bearing = bearingOf(dx, dy);
        float h = bearing - target;
        for (int step = 0; step < 8 && bearing - h != target; ++step)
            h = std::nextafter(h, bearing - h > target ? 10.0f : -10.0f);
        if (bearing - h == target) return {dx, dy, h, true};
    }
    return {0, 0, 0, false};
}

TEST(Vision, ConeEdgesAreExclusive) {
    struct Case {
        float relative;
        bool seen;
    };
    const float in = std::nextafter(0.8f, 0.0f);
    const Case cases[] = {{0.8f, false}, {-0.8f, false}, {in, true}, {-in, true}, {0.0f, true}};
    for (const Case& c : cases) {
        const EdgeGeometry g = geometryFor(c.relative);
        ASSERT_TRUE(g.found) << c.relative;
        auto world = makeWorld();
        placeRobots(*world,
                    {{.x = 200, .y = 100, .heading = g.heading}, {.x = 200 + g.dx, .y = 100 + g.dy, .heading = 0.0f}});
        vision(*world);
        const float d2 = g.dx * g.dx + g.dy * g.dy;
        const float dist = static_cast<float>(std::sqrt(static_cast<double>(d2)));
        EXPECT_EQ(world->robots[0].brain.sendist, c.seen ? dist : 50000.0f) << c.relative;
        EXPECT_EQ(world->robots[0].bestd2, c.seen ? d2 : 50000.0f) << c.relative;
        if (c.seen) {
            EXPECT_EQ(bits(world->robots[0].brain.senang), bits(c.relative));
        }
    }
}

TEST(Vision, RangeLimitIsExclusive) {
    struct Case {
        float dy;
        bool seen;
    };
    for (const Case& c : {Case{200.0f, false}, Case{199.0f, true}}) {
        auto world = makeWorld();
        // Heading toward the target; the other robot looks away.
        placeRobots(*world, {{.x = 100, .y = 40, .heading = 1.1f}, {.x = 200, .y = 40 + c.dy, .heading = 0.0f}});
        vision(*world);
        EXPECT_EQ(world->robots[0].brain.sendist < 50000.0f, c.seen) << c.dy;
        EXPECT_EQ(world->robots[0].brain.senid, c.seen ? 1.0f : 0.0f) << c.dy;
    }
}

TEST(Vision, TieGoesToTheLowerIndex) {
    auto world = makeWorld();
    // Robot 2 looks down at two robots at the same distance; robot 3 looks up
    // at the same two.
    placeRobots(*world, {{.x = 90, .y = 150, .heading = 0.0f},
                         {.x = 110, .y = 150, .heading = 0.0f},
                         {.x = 100, .y = 100, .heading = 1.57f},
                         {.x = 100, .y = 200, .heading = 4.71f}});
    vision(*world);
    EXPECT_EQ(world->robots[2].brain.senid, 0.0f);
    EXPECT_EQ(world->robots[2].bestd2, 2600.0f);
    EXPECT_EQ(world->robots[3].brain.senid, 0.0f);
    EXPECT_EQ(world->robots[3].bestd2, 2600.0f);
}

TEST(Vision, NoWrapAcrossTheSeam) {
    auto world = makeWorld();
    placeRobots(*world, {{.x = 200, .y = 200, .heading = 0.1f},
                         {.x = 300, .y = 195, .heading = 3.0f},
                         {.x = 600, .y = 205, .heading = 3.0f}});
    vision(*world);
    const float a = bearingOf(100, -5);
    EXPECT_NEAR(a, 6.23004, 1e-5);
    EXPECT_NEAR(a - 0.1f, 6.13004, 1e-5);
    EXPECT_EQ(world->robots[0].brain.sendist, 50000.0f);
    EXPECT_EQ(world->robots[0].bestd2, 50000.0f);

    // The same robot 5 pixels lower lies on the near side and is seen.
    world->robots[1].y = 205;
    vision(*world);
    EXPECT_EQ(world->robots[0].brain.senid, 1.0f);
    EXPECT_EQ(bits(world->robots[0].brain.senang), bits(bearingOf(100, 5) - 0.1f));
}

TEST(Vision, HeadingOutsideTheCircleSeesOnlyThePlainDifference) {
    struct Case {
        const char* what;
        float heading, dx, dy;
        bool seen;
    };
    const Case cases[] = {
        // 6.9 is 0.62 past the seam: a wrapped difference would see bearing 0.3.
        {"6.9, bearing 0.3", 6.9f, 100, 31, false},
        {"6.9, bearing 6.2", 6.9f, 100, -8, true},
        {"6.9, bearing 6.05", 6.9f, 100, -23.7f, false},
        // After a large turnm the heading can be negative: nothing is seen.
        {"-3.72, bearing 2.56", -3.72f, -100, 55, false},
        {"-0.5, bearing 0.1", -0.5f, 100, 10, true},
        {"6.2, bearing 0.05 across the seam", 6.2f, 100, 5, false},
        {"6.2, bearing 6.25", 6.2f, 100, -3, true},
    };
    for (const Case& c : cases) {
        auto world = makeWorld();
        placeRobots(*world, {{.x = 200, .y = 200, .heading = c.heading}, {.x = 200 + c.dx, .y = 200 + c.dy}});
        // Sees nothing itself; a heading keeps its direction cosines with it.
        world->robots[1].heading = 100.0f;
        world->robots[1].cosdir = static_cast<float>(std::cos(100.0));
        world->robots[1].sindir = static_cast<float>(std::sin(100.0));
        vision(*world);
        const float rel = bearingOf(c.dx, c.dy) - c.heading;
        ASSERT_EQ(rel > -0.8 && rel < 0.8, c.seen) << c.what;
        EXPECT_EQ(world->robots[0].brain.sendist < 50000.0f, c.seen) << c.what;
        if (c.seen) {
            EXPECT_EQ(bits(world->robots[0].brain.senang), bits(rel)) << c.what;
        }
    }
}

// Only an exact 0 in dx takes the fixed bearing 1.57: a robot a hair to the
// side has the true bearing, 0.0008 rad larger, and that decides the edge.
TEST(Vision, FixedVerticalBearingDecidesTheEdge) {
    const float h = 2.3704f;
    ASSERT_LT(static_cast<float>(1.57) - h, -0.8);
    for (float x : {200.0f, std::nextafter(200.0f, 300.0f)}) {
        auto world = makeWorld();
        placeRobots(*world, {{.x = 200, .y = 100, .heading = h}, {.x = x, .y = 150, .heading = 100.0f}});
        vision(*world);
        EXPECT_EQ(world->robots[0].brain.sendist < 50000.0f, x != 200.0f) << x;
    }
}

// A negative arc tangent is brought up by the double 6.28; a float 6.28
// lands on a neighbouring float for many bearings. Likewise the opposite
// bearing adds the double 3.14.
TEST(Vision, BearingsAreShiftedByTheDoubleConstants) {
    int checked = 0;
    for (int k = 1; k <= 60 && checked < 5; ++k) {
        const float dy = -static_cast<float>(k);
        const float b = bearingOf(100, dy);
        const float viaFloat = static_cast<float>(std::atan2(static_cast<double>(dy), 100.0)) + 6.28f;
        const float oppositeViaFloat = b + 3.14f;
        if (b == viaFloat && opposite(b) == oppositeViaFloat) continue;
        ++checked;
        auto world = makeWorld();
        placeRobots(*world, {{.x = 200, .y = 200, .heading = 6.0f}, {.x = 300, .y = 200 + dy, .heading = 2.9f}});
        vision(*world);
        EXPECT_EQ(bits(world->robots[0].brain.senang), bits(b - 6.0f)) << dy;
        const float o = opposite(b);
        ASSERT_LT(o - 2.9f, 0.8f) << dy;
        EXPECT_EQ(bits(world->robots[1].brain.senang), bits(o - 2.9f)) << dy;
    }
    EXPECT_EQ(checked, 5);
}

TEST(Vision, OneRobotHasNoPairAndKeepsItsWords) {
    auto world = makeWorld();
    placeRobots(*world, {{}});
    TBrain& b = world->robots[0].brain;
    b.senid = 7;
    b.senang = 0.5f;
    b.sennrg = 3;
    vision(*world);
    EXPECT_EQ(b.senid, 7.0f);
    EXPECT_EQ(b.senang, 0.5f);
    EXPECT_EQ(b.sennrg, 3.0f);
    EXPECT_EQ(b.sendist, 50000.0f);
}

TEST(Vision, OnlyANearerSightingReplacesBestd2) {
    auto world = makeWorld();
    placeRobots(*world, {{.x = 100, .y = 100}, {.x = 150, .y = 100, .heading = 1.0f}});
    world->robots[0].bestd2 = 2500.0f;  // an energy source keeps its nearest sighting
    world->robots[0].brain.senid = 9;
    vision(*world);
    EXPECT_EQ(world->robots[0].brain.senid, 9.0f);
    world->robots[0].bestd2 = std::nextafter(2500.0f, 3000.0f);
    vision(*world);
    EXPECT_EQ(world->robots[0].brain.senid, 1.0f);
}

// A robot that sighted robot 3 in tick 1 and nothing in tick 2 still reads
// the old sighting, with sendist 50000.
TEST(Vision, StaleSightingWordsStay) {
    auto world = makeWorld();
    placeRobots(*world, {{.x = 100, .y = 100, .heading = 0.0f},
                         {.x = 100, .y = 300, .heading = 0.0f},
                         {.x = 300, .y = 300, .heading = 0.0f},
                         {.x = 150, .y = 100, .heading = 3.14f, .energy = 500, .src = true, .colour = kBlue}});
    std::vector<TBrain> seen;
    FnMinds minds([&](int slot, TBrain& b) {
        if (slot != 0) return;
        seen.push_back(b);
        b.turnp = 3.0f;  // look away for the next tick
    });
    RecordingDisplay display(false);
    tickAndShow(*world, display, minds);
    tickAndShow(*world, display, minds);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].senid, 3.0f);
    EXPECT_EQ(seen[0].sendist, 50.0f);
    EXPECT_EQ(seen[0].sensrc, 1.0f);
    EXPECT_EQ(seen[1].sendist, 50000.0f);
    EXPECT_EQ(bits(seen[1].senid), bits(seen[0].senid));
    EXPECT_EQ(bits(seen[1].senang), bits(seen[0].senang));
    EXPECT_EQ(bits(seen[1].sencol), bits(seen[0].sencol));
    EXPECT_EQ(bits(seen[1].sennrg), bits(seen[0].sennrg));
    EXPECT_EQ(bits(seen[1].sensrc), bits(seen[0].sensrc));
}

TEST(Vision, EveryPairIsHandledOnceAndTheNearestWins) {
    // A ring of robots all looking at the centre robot from different sides;
    // the centre robot looks at +x and sees the nearest one there.
    auto world = makeWorld();
    placeRobots(*world, {{.x = 200, .y = 200, .heading = 0.0f},
                         {.x = 260, .y = 200, .heading = 3.14f},
                         {.x = 240, .y = 210, .heading = 3.5f},
                         {.x = 140, .y = 200, .heading = 0.0f},
                         {.x = 200, .y = 150, .heading = 1.57f}});
    vision(*world);
    EXPECT_EQ(world->robots[0].brain.senid, 2.0f);
    EXPECT_EQ(world->robots[0].bestd2, 1700.0f);
    EXPECT_EQ(world->robots[3].brain.senid, 0.0f);
    EXPECT_EQ(world->robots[4].brain.senid, 0.0f);
    EXPECT_EQ(world->robots[4].brain.sendist, 50.0f);
}

}  // namespace
}  // namespace quarvex::test
