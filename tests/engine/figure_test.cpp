/*
 * Checks the pixel geometry a robot is drawn with, and the order in which a tick hands that
 * drawing to the display. The geometry tests place robots by hand, call robotFigure or
 * selectionFrame and compare whole pixels, so the results depend on float positions being
 * truncated after the offsets are added. The last three tests run tickAndShow against a
 * RecordingDisplay, whose single log gives the order of the calls while its separate lists keep
 * their arguments. Worlds and displays are made anew inside the tests, so no state passes between
 * them.
 */
#include <gtest/gtest.h>

#include <climits>
#include <limits>

#include "engine/figure.h"
#include "fixture.h"

namespace quarvex::test {
namespace {

TEST(Figure, TruncPixelTruncatesTowardZero) {
    struct Case {
        double value;
        int32_t pixel;
    };
    // Fractions are dropped on both sides of zero, so -1.5 gives -1 where a floor would give -2;
    // values beyond 32 bits stop at the nearest limit.
    const Case cases[] = {{-1.5, -1}, {-0.5, 0}, {2.9, 2}, {-2.9, -2}, {0.0, 0}, {1e12, INT32_MAX}, {-1e12, INT32_MIN}};
    for (const Case& c : cases) EXPECT_EQ(truncPixel(c.value), c.pixel) << c.value;
}

TEST(Figure, HeadingZeroAtOneHundred) {
    auto world = makeWorld();
    placeRobots(*world, {{.x = 100.0f, .y = 100.0f, .heading = 0.0f, .colour = 0x00ABCDEF}});
    const TRobotFigure f = robotFigure(*world, 0);
    EXPECT_EQ(f.colour, 0x00ABCDEF);
    EXPECT_EQ(f.body, (TRect{95, 95, 105, 105}));
    // The outer whiskers lie 0.79 radians either side of the heading, 4 pixels long here and 5 for
    // whisker[2]: 100 + 4 * cos(-0.79) = 102.8 and 100 + 4 * sin(-0.79) = 97.2, which truncate to
    // (102, 97).
    EXPECT_EQ(f.whisker[0], (TPoint{102, 97}));
    EXPECT_EQ(f.whisker[1], (TPoint{100, 100}));
    EXPECT_EQ(f.whisker[2], (TPoint{103, 103}));
    EXPECT_FALSE(f.hasActionLine);
}

TEST(Figure, CoordinatesAreTruncatedAsAWhole) {
    auto world = makeWorld();
    // Body from x - 5 = -1.5: truncation gives -1, not trunc(3.5) - 5 = -2.
    placeRobots(*world, {{.x = 3.5f, .y = 4.25f, .heading = 3.14f}});
    const TRobotFigure f = robotFigure(*world, 0);
    EXPECT_EQ(f.body, (TRect{-1, 0, 8, 9}));
    EXPECT_EQ(f.whisker[1], (TPoint{3, 4}));
    // Heading 3.14: the whiskers point to -x.
    const double h = world->robots[0].heading;
    // The angle is worked out in double and only the cosine and sine are rounded to float; results
    // close to a whole pixel can depend on that order.
    const float c1 = static_cast<float>(std::cos(h - 0.79)), s1 = static_cast<float>(std::sin(h - 0.79));
    const float c2 = static_cast<float>(std::cos(h + 0.79)), s2 = static_cast<float>(std::sin(h + 0.79));
    EXPECT_EQ(f.whisker[0], (TPoint{truncPixel(3.5 + 4.0 * c1), truncPixel(4.25 + 4.0 * s1)}));
    EXPECT_EQ(f.whisker[2], (TPoint{truncPixel(3.5 + 5.0 * c2), truncPixel(4.25 + 5.0 * s2)}));
    EXPECT_EQ(f.whisker[0], (TPoint{0, 7}));
    // Both coordinates are 0 for different reasons: x is 3.5 - 3.52, just below zero and truncated
    // up, while y is 4.25 - 3.55 = 0.70.
    EXPECT_EQ(f.whisker[2], (TPoint{0, 0}));
}

TEST(Figure, WhiskersAreFourAndFivePixelsEitherSideOfTheHeading) {
    auto world = makeWorld();
    placeRobots(*world, {{.x = 100.5f, .y = 100.5f, .heading = 1.0f}});
    const TRobotFigure f = robotFigure(*world, 0);
    // cos/sin of 0.21 and of 1.79.
    EXPECT_EQ(f.whisker[0], (TPoint{104, 101}));
    EXPECT_EQ(f.whisker[1], (TPoint{100, 100}));
    EXPECT_EQ(f.whisker[2], (TPoint{99, 105}));
}

TEST(Figure, ActionLineWidthAndEnd) {
    struct Case {
        int32_t act;
        bool line;
        int32_t width;
    };
    // Any act but 0 gives a line; of these only -1 has width 2, and -3 shows that the sign alone
    // does not widen it.
    const Case cases[] = {{-1, true, 2}, {5, true, 1}, {-3, true, 1}, {0, false, 1}};
    for (const Case& c : cases) {
        auto world = makeWorld();
        placeRobots(*world, {{.x = 10.5f, .y = 40.75f}, {.x = 200.9f, .y = 300.2f}});
        world->robots[0].brain.act = c.act;
        world->robots[0].brain.senid = 1.0f;
        const TRobotFigure f = robotFigure(*world, 0);
        EXPECT_EQ(f.hasActionLine, c.line) << c.act;
        if (!c.line) continue;
        EXPECT_EQ(f.actionLineWidth, c.width) << c.act;
        EXPECT_EQ(f.actionFrom, (TPoint{10, 40})) << c.act;
        EXPECT_EQ(f.actionTo, (TPoint{200, 300})) << c.act;
        // The next robot is drawn with width 1 again.
        world->robots[1].brain.act = 7;
        world->robots[1].brain.senid = 0.0f;
        EXPECT_EQ(robotFigure(*world, 1).actionLineWidth, 1) << c.act;
    }
}

TEST(Figure, ActionLineToASlotPastTheEndUsesItsStoredPosition) {
    auto world = makeWorld();
    placeRobots(*world, {{.x = 10, .y = 40}});
    world->robots[5].x = 77;
    world->robots[5].y = 88;
    world->robots[0].brain.act = -1;
    // The fraction of senid is dropped, so 5.5 names slot 5, although the table ends at slot 1.
    world->robots[0].brain.senid = 5.5f;
    const TRobotFigure f = robotFigure(*world, 0);
    EXPECT_TRUE(f.hasActionLine);
    EXPECT_EQ(f.actionTo, (TPoint{77, 88}));
}

TEST(Figure, NoActionLineWhenSenidNamesNoSlot) {
    // 5e9 and NaN have no 32-bit integer value, and converting them is undefined in C++, so the
    // range has to be tested on the float before it becomes an index.
    for (float senid : {-1.0f, 201.0f, 5e9f, std::numeric_limits<float>::quiet_NaN()}) {
        auto world = makeWorld();
        placeRobots(*world, {{.x = 10, .y = 40}});
        world->robots[0].brain.act = -1;
        world->robots[0].brain.senid = senid;
        EXPECT_FALSE(robotFigure(*world, 0).hasActionLine) << senid;
    }
}

TEST(Figure, SelectionFrame) {
    auto world = makeWorld();
    placeRobots(*world, {{.x = 5.5f, .y = 100.0f}});
    // The frame reaches 7 pixels each way, truncated as a whole: 5.5 - 7 = -1.5 gives -1, and 5.5
    // + 7 = 12.5 gives 12.
    EXPECT_EQ(selectionFrame(world->robots[0]), (TRect{-1, 93, 12, 107}));
}

// In the tick: clear, every robot, then the frame after the removal.
TEST(Figure, TickDrawsInOrder) {
    auto world = makeWorld();
    world->arena = {0, 25, 514, 344};
    placeRobots(*world, {{.x = 100, .y = 100, .energy = 0.5f, .colour = kRed},
                         {.x = 5.5f, .y = 200, .colour = kBlue},
                         {.x = 300, .y = 200, .colour = kGreen}});
    world->selected = 1;
    RecordingDisplay display;
    // Without a function the minds leave the brains alone, so the selected robot stays at (5.5,
    // 200) and the frame can be predicted.
    FnMinds minds;
    tickAndShow(*world, display, minds);
    const std::vector<std::string> expected = {"showCycle", "clearArena",     "drawRobot",     "drawRobot",
                                               "drawRobot", "showRobotCount", "refreshStatus", "drawSelectionFrame"};
    EXPECT_EQ(display.log, expected);
    ASSERT_EQ(display.cleared.size(), 1u);
    EXPECT_EQ(display.cleared[0], (TRect{0, 25, 514, 344}));
    // The robot that dies in this tick is still drawn in it.
    ASSERT_EQ(display.figures.size(), 3u);
    EXPECT_EQ(display.figures[0].colour, kRed);
    // Selected in slot 1, the blue robot moves down to slot 0 when the red one is removed, and the
    // selection follows it.
    EXPECT_EQ(display.statusOf, (std::vector<int32_t>{0}));
    ASSERT_EQ(display.frames.size(), 1u);
    EXPECT_EQ(display.frames[0], (TRect{-1, 193, 12, 207}));
}

TEST(Figure, NoFrameWhenTheSelectedRobotDied) {
    auto world = makeWorld();
    placeRobots(*world, {{.x = 100, .y = 100, .energy = 0.5f}, {.x = 300, .y = 200}});
    world->selected = 0;
    RecordingDisplay display;
    FnMinds minds;
    tickAndShow(*world, display, minds);
    // Death of the selected robot clears the selection and closes the status window once, instead
    // of passing the selection to the robot that takes over slot 0.
    EXPECT_EQ(world->selected, -1);
    EXPECT_EQ(display.closes, 1);
    EXPECT_TRUE(display.frames.empty());
    EXPECT_TRUE(display.statusOf.empty());
}

TEST(Figure, EmptyTableOnlyClearsTheArena) {
    auto world = makeWorld();
    RecordingDisplay display;
    FnMinds minds;
    tickAndShow(*world, display, minds);
    // The clear does not depend on there being a robot to draw.
    EXPECT_EQ(display.cleared.size(), 1u);
    EXPECT_TRUE(display.figures.empty());
    EXPECT_TRUE(display.frames.empty());
}

}  // namespace
}  // namespace quarvex::test
