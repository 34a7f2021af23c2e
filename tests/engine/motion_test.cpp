/*
 * Drives the movement code on small hand-placed worlds and checks position, energy, vel and the
 * commands left over. Tests write commands into a robot's brain and call firstMove, secondMove or
 * turn directly, or let a scripted mind write them inside mindsAndActions, which resets the senses
 * after the mind call and then carries out the commands. The forward pair goes before the sidestep
 * pair, and the second move starts from wherever the first one ended. Energies and headings are
 * compared by their bits, so the expected values must round in the same steps as the engine.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/motion.h"
#include "fixture.h"

namespace quarvex::test {
namespace {

// Centres may go from 5 to 509 in x and from 30 to 339 in y: 5 pixels inside the right, left and
// bottom edges, but 30 below the top.
constexpr TSize kClient{514, 344};

// Half a unit of energy per pixel commanded, subtracted in double and rounded to float once per
// move. Two moves therefore need two nested calls: 10 and then 4 pixels take 100 to 95 and then to
// 93.
float moveCost(float e, int n) { return static_cast<float>(static_cast<double>(e) - 0.5 * n); }

class Motion : public ::testing::Test {
protected:
    std::unique_ptr<TWorld> world = makeWorld();
    TRobot& robot(int i) { return world->robots[i]; }
};

// Mover at (100, 100), heading 0, fwd 20 to (120, 100); one other robot.
TEST_F(Motion, OtherRobotBlocksByQuadrant) {
    struct Case {
        const char* what;
        float ox, oy;
        int n;
        bool blocked;
    };
    // A robot blocks when it lies strictly to the mover's side of travel in both axes, seen from
    // the start, and is less than 10 beyond the destination in each. At x 129.5 it is 9.5 past 120
    // and blocks; at 130 it does not. The distance is signed, so a robot jumped over, at 105 with
    // the destination at 200, is -95 past it and still blocks.
    const Case cases[] = {
        {"right and below, overlapping", 125, 103, 20, true},
        {"same y: no quadrant", 125, 100, 20, false},
        {"same x: no quadrant", 100, 103, 20, false},
        {"right and above, overlapping", 125, 97, 20, true},
        {"gap of exactly 10 in x", 130, 103, 20, false},
        {"just under 10 in x", 129.5f, 103, 20, true},
        {"gap of exactly 10 in y", 125, 110, 20, false},
        {"jumped over", 105, 103, 100, true},
        {"behind the mover", 90, 103, 20, false},
    };
    for (const Case& c : cases) {
        placeRobots(*world, {{.x = 100, .y = 100, .heading = 0.0f, .energy = 100},
                             {.x = c.ox, .y = c.oy, .heading = 0.0f, .src = true}});
        robot(0).brain.fwd = c.n;
        robot(0).brain.vel = 0;
        firstMove(*world, 0, kClient);
        const float nx = 100.0f + static_cast<float>(c.n);
        EXPECT_EQ(robot(0).x, c.blocked ? 100.0f : nx) << c.what;
        EXPECT_EQ(robot(0).y, 100.0f) << c.what;
        EXPECT_EQ(robot(0).brain.vel, c.blocked ? 0.0f : static_cast<float>(c.n)) << c.what;
        // The cost is due whether or not the move was allowed: fwd 20 leaves 90 of 100 in the
        // blocked cases too.
        EXPECT_EQ(bits(robot(0).energy), bits(moveCost(100, c.n))) << c.what;
        EXPECT_EQ(robot(0).brain.fwd, 0) << c.what;
        // The start is passed in because the robot may already have moved. Its own slot then
        // stands at (nx, 100), level with the start and so in no quadrant.
        EXPECT_EQ(moveAllowed(*world, 100, 100, nx, 100, kClient), !c.blocked) << c.what;
    }
}

// The same test, mirrored, for a mover going left and up.
TEST_F(Motion, LeftQuadrantsMirrorTheRightOnes) {
    struct Case {
        float ox, oy;
        bool blocked;
    };
    // Mover at (200, 200) going to (180, 180).
    const Case cases[] = {{175, 185, true}, {170, 185, false}, {175, 170, false},
                          {175, 171, true}, {185, 215, false}, {199, 190, true}};
    // Here the distance is the destination minus the other robot: y 171 is 9 beyond 180 and
    // blocks, 170 is 10 and does not. The robot at (199, 190) is passed over and blocks, as on the
    // right.
    for (const Case& c : cases) {
        placeRobots(*world, {{.x = 200, .y = 200}, {.x = c.ox, .y = c.oy}});
        EXPECT_EQ(moveAllowed(*world, 200, 200, 180, 180, kClient), !c.blocked) << c.ox << "," << c.oy;
    }
}

// moveAllowed is given no slot to skip. The mover's own position equals the start, and equal
// coordinates fall in no quadrant, so even a 3 by 2 pixel step is free.
TEST_F(Motion, OwnSlotNeverBlocks) {
    // A short diagonal move ends inside the mover's own square.
    placeRobots(*world, {{.x = 200, .y = 200}});
    robot(0).cosdir = 0.75f;
    robot(0).sindir = 0.5f;
    robot(0).brain.fwd = 4;
    firstMove(*world, 0, kClient);
    EXPECT_EQ(robot(0).x, 203.0f);
    EXPECT_EQ(robot(0).y, 202.0f);
    EXPECT_EQ(robot(0).brain.vel, 4.0f);
}

TEST_F(Motion, BoundsAreInclusive) {
    struct Case {
        float nx, ny;
        bool allowed;
    };
    const Case cases[] = {
        {5, 100, true},     {std::nextafter(5.0f, 0.0f), 100, false},
        {509, 100, true},   {std::nextafter(509.0f, 600.0f), 100, false},
        {100, 30, true},    {100, std::nextafter(30.0f, 0.0f), false},
        {100, 339, true},   {100, std::nextafter(339.0f, 400.0f), false},
        {-100, 100, false}, {100, 1000, false},
    };
    // With no other robot in the world, only the window's bounds can refuse a move.
    placeRobots(*world, {{.x = 100, .y = 100}});
    for (const Case& c : cases)
        EXPECT_EQ(moveAllowed(*world, 100, 100, c.nx, c.ny, kClient), c.allowed) << c.nx << "," << c.ny;
}

TEST_F(Motion, DirectionsOfTheFourCommands) {
    struct Case {
        const char* what;
        int fwd, back, strafep, strafem;
        float x, y;
    };
    // cosdir 0.75, sindir 0.5 and n 8 keep every product exact.
    const Case cases[] = {
        {"fwd", 8, 0, 0, 0, 206, 204},
        {"back", 0, 8, 0, 0, 194, 196},
        {"strafep", 0, 0, 8, 0, 196, 206},
        {"strafem", 0, 0, 0, 8, 204, 194},
        {"fwd then strafep", 8, 0, 8, 0, 202, 210},
    };
    // Forward is (cosdir, sindir) and strafep is (-sindir, cosdir); back and strafem are their
    // opposites. For the pair, fwd 8 leads to (206, 204) and strafep 8 then adds (-4, 6), giving
    // (202, 210).
    for (const Case& c : cases) {
        placeRobots(*world, {{.x = 200, .y = 200, .energy = 100}});
        // Moves use the stored cosdir and sindir, not the heading, so the pair need not be a unit
        // vector.
        robot(0).cosdir = 0.75f;
        robot(0).sindir = 0.5f;
        TBrain& b = robot(0).brain;
        b.fwd = c.fwd;
        b.back = c.back;
        b.strafep = c.strafep;
        b.strafem = c.strafem;
        firstMove(*world, 0, kClient);
        secondMove(*world, 0, kClient);
        EXPECT_EQ(robot(0).x, c.x) << c.what;
        EXPECT_EQ(robot(0).y, c.y) << c.what;
        EXPECT_EQ(b.fwd, 0);
        EXPECT_EQ(b.back, 0);
        EXPECT_EQ(b.strafep, 0);
        EXPECT_EQ(b.strafem, 0);
    }
}

TEST_F(Motion, FirstCommandOfAPairHasPriorityAndNonPositiveOnesStay) {
    struct Case {
        const char* what;
        int first, second;  // fwd/back, or strafep/strafem
        int firstAfter, secondAfter;
        float moved;  // pixels moved
    };
    const Case cases[] = {
        {"both positive", 3, 7, 0, 7, 3},
        {"negative first", -10, 4, -10, 0, 4},
        {"zero first", 0, 4, 0, 0, 4},
        {"both non-positive", 0, -4, 0, -4, 0},
        {"refused first still shadows second", 1000, 4, 0, 4, 0},
    };
    // Both pairs follow the same rule, so each case runs once on fwd and back and once on strafep
    // and strafem.
    for (bool sidestep : {false, true}) {
        for (const Case& c : cases) {
            placeRobots(*world, {{.x = 200, .y = 200, .energy = 100}});
            TBrain& b = robot(0).brain;
            int& first = sidestep ? b.strafep : b.fwd;
            int& second = sidestep ? b.strafem : b.back;
            first = c.first;
            second = c.second;
            if (sidestep)
                secondMove(*world, 0, kClient);
            else
                firstMove(*world, 0, kClient);
            EXPECT_EQ(first, c.firstAfter) << c.what << " sidestep " << sidestep;
            EXPECT_EQ(second, c.secondAfter) << c.what << " sidestep " << sidestep;
            // Only the command that was tried is paid for, even when refused: 1000 pixels leave
            // the window, cost 500 and take the energy from 100 to -400, while the 4 behind it
            // stays unpaid.
            const int paid = c.first > 0 ? c.first : (c.second > 0 ? c.second : 0);
            EXPECT_EQ(bits(robot(0).energy), bits(moveCost(100, paid))) << c.what;
            // Heading 0: fwd and back move along x, the sidesteps along y.
            const float dist = std::abs(sidestep ? robot(0).y - 200.0f : robot(0).x - 200.0f);
            EXPECT_EQ(dist, c.moved) << c.what << " sidestep " << sidestep;
        }
    }
}

TEST_F(Motion, LeftoverCommandIsCarriedOutNextTick) {
    placeRobots(*world, {{.x = 200, .y = 200, .energy = 100}});
    FnMinds minds([&](int, TBrain& b) {
        if (world->cycle == 1) {
            b.fwd = 3;
            b.back = 7;
        }
    });
    // The cycle is set by hand because the mind looks at it: it gives commands in cycle 1 only, so
    // the move back in cycle 2 can come only from the 7 left in the brain.
    world->cycle = 1;
    mindsAndActions(*world, kClient, minds);
    EXPECT_EQ(robot(0).x, 203.0f);
    EXPECT_EQ(robot(0).brain.back, 7);
    world->cycle = 2;
    mindsAndActions(*world, kClient, minds);
    EXPECT_EQ(robot(0).x, 196.0f);
    EXPECT_EQ(robot(0).brain.back, 0);
    EXPECT_EQ(robot(0).brain.vel, 7.0f);
}

TEST_F(Motion, VelHoldsTheLastSuccessfulMove) {
    struct Case {
        const char* what;
        float blockerX, blockerY;  // a source in the way or not
        float vel;
    };
    // fwd 10 then strafep 4 from (100, 100), heading 0.
    const Case cases[] = {
        {"both succeed", 400, 300, 4},
        {"sidestep refused", 113, 112, 10},
        {"forward refused", 112, 96, 4},
        {"both refused", 400, 300, 0},
    };
    for (const Case& c : cases) {
        // The case's name selects its layout, so this string must match the one in the table; the
        // blocker coordinates given there are replaced below.
        const bool bothRefused = std::string(c.what) == "both refused";
        placeRobots(*world, {{.x = 100, .y = bothRefused ? 336.0f : 100.0f, .energy = 100},
                             {.x = c.blockerX, .y = c.blockerY, .src = true}});
        if (bothRefused) {
            // Forward into the blocker, sidestep out of the window.
            robot(1).x = 113;
            // Forward ends at (110, 336), 3 and 2 pixels short of the blocker, and the sidestep
            // would reach y 340, past the limit of 339.
            robot(1).y = 338;
        }
        FnMinds minds([](int, TBrain& b) {
            b.fwd = 10;
            b.strafep = 4;
        });
        // A leftover value that must not survive: vel is cleared after the mind call, so with both
        // moves refused it reads 0 and not 99.
        robot(0).brain.vel = 99;
        mindsAndActions(*world, kClient, minds);
        EXPECT_EQ(robot(0).brain.vel, c.vel) << c.what;
        EXPECT_EQ(bits(robot(0).energy), bits(moveCost(moveCost(100, 10), 4))) << c.what;
    }
}

TEST_F(Motion, SidestepStartsWhereTheFirstMoveEnded) {
    // The blocker lies right of the start but left of where fwd ends, so the
    // sidestep's quadrant test must be taken from (120, 100).
    placeRobots(*world, {{.x = 100, .y = 100, .energy = 100}, {.x = 110, .y = 112, .src = true}});
    robot(0).brain.fwd = 20;
    robot(0).brain.strafep = 10;
    // Going forward, the blocker is 12 below the path and does not touch. From (120, 100) it is
    // exactly 10 to the left, which is free; measured from (100, 100) it would lie right and
    // below, 2 pixels past the destination's y, and block.
    firstMove(*world, 0, kClient);
    secondMove(*world, 0, kClient);
    EXPECT_EQ(robot(0).x, 120.0f);
    EXPECT_EQ(robot(0).y, 110.0f);
    EXPECT_EQ(robot(0).brain.vel, 10.0f);
}

TEST_F(Motion, SmallerWindowOnlyAllowsMovesBackInside) {
    const TSize small{300, 200};
    placeRobots(*world, {{.x = 400, .y = 100, .energy = 100}});
    robot(0).brain.back = 10;
    firstMove(*world, 0, small);
    EXPECT_EQ(robot(0).x, 400.0f);
    // The limit in x is now 295. Going back 10 ends at 390, still outside, and is refused; going
    // back 105 ends exactly on the limit.
    robot(0).brain.back = 105;
    firstMove(*world, 0, small);
    EXPECT_EQ(robot(0).x, 295.0f);
}

TEST_F(Motion, Turns) {
    struct Case {
        const char* what;
        float heading, turnp, turnm;
        float turnpAfter, turnmAfter;
        double near;  // where the heading ends, roughly
    };
    // A turn wraps at most once, past 6.28 or below 0: 0.5 + 7 gives 1.22, but 13 stays at 6.72.
    // Exactly 0 is not below 0 and is kept.
    const Case cases[] = {
        {"turnp 7 wraps once", 0.5f, 7.0f, 0, 0, 0, 1.22},
        {"turnp 13 wraps only once", 0.0f, 13.0f, 0, 0, 0, 6.72},
        {"turnm wraps below 0", 0.2f, 0, 0.5f, 0, 0, 5.98},
        {"turnm down to exactly 0", 0.5f, 0, 0.5f, 0, 0, 0.0},
        {"turnm wrap adds the double 6.28", 0.1f, 0, 0.2f, 0, 0, 6.18},
        {"turnm wrap adds the double 6.28, again", 0.1f, 0, 0.3f, 0, 0, 6.08},
        {"turnp wins over turnm", 1.0f, 0.3f, 0.3f, 0, 0.3f, 1.3},
        {"negative turnp kept, turnm done", 1.0f, -1.0f, 0.25f, -1.0f, 0, 0.75},
        {"nothing to do", 1.0f, 0, -0.5f, 0, -0.5f, 1.0},
        {"reaching the float of 6.28 wraps", 5.78f, 0.5f, 0, 0, 0, 0.0},
    };
    for (const Case& c : cases) {
        placeRobots(*world, {{.heading = c.heading, .energy = 100}});
        TRobot& r = robot(0);
        r.brain.turnp = c.turnp;
        r.brain.turnm = c.turnm;
        turn(r);
        float h = c.heading;
        float cost = 0;
        if (c.turnp > 0) {
            h = h + c.turnp;
            // The comparison must be made in double. The float nearest 6.28 is slightly larger
            // than the double 6.28, so 5.78 + 0.5 wraps to almost 0; compared with a float 6.28 it
            // would not wrap.
            if (static_cast<double>(h) > 6.28) h = static_cast<float>(static_cast<double>(h) - 6.28);
            cost = c.turnp;
        } else if (c.turnm > 0) {
            h = h - c.turnm;
            if (h < 0.0f) h = static_cast<float>(static_cast<double>(h) + 6.28);
            cost = c.turnm;
        }
        EXPECT_EQ(bits(r.heading), bits(h)) << c.what;
        EXPECT_NEAR(r.heading, c.near, 1e-5) << c.what;
        EXPECT_EQ(bits(r.cosdir), bits(static_cast<float>(std::cos(static_cast<double>(h))))) << c.what;
        EXPECT_EQ(bits(r.sindir), bits(static_cast<float>(std::sin(static_cast<double>(h))))) << c.what;
        // A turn costs one unit of energy per radian commanded, whatever the wrap does: 13 radians
        // leave 87.
        EXPECT_EQ(bits(r.energy), bits(100.0f - cost)) << c.what;
        EXPECT_EQ(r.brain.turnp, c.turnpAfter) << c.what;
        EXPECT_EQ(r.brain.turnm, c.turnmAfter) << c.what;
    }
    ASSERT_EQ(5.78f + 0.5f, 6.28f);  // the last case lands on the float nearest 6.28
    // The two wraps below 0 would come out differently with a float 6.28.
    ASSERT_NE((0.1f - 0.2f) + 6.28f, static_cast<float>(static_cast<double>(0.1f - 0.2f) + 6.28));
    ASSERT_NE((0.1f - 0.3f) + 6.28f, static_cast<float>(static_cast<double>(0.1f - 0.3f) + 6.28));
}

TEST_F(Motion, HeadingOutsideTheCircleAfterALargeTurnIsKept) {
    placeRobots(*world, {{.heading = 0.0f, .energy = 100}});
    robot(0).brain.turnp = 13.0f;
    turn(robot(0));
    EXPECT_GT(robot(0).heading, 6.28f);
}

TEST_F(Motion, ResetAfterTheMindCall) {
    placeRobots(*world, {{.x = 100, .y = 100}, {.x = 400, .y = 300, .src = true}});
    TRobot& r = robot(0);
    r.bestd2 = 77;
    r.brain.senid = 1;
    r.brain.senang = 0.25f;
    r.brain.sencol = 5;
    r.brain.sennrg = 6;
    r.brain.sensrc = 1;
    FnMinds minds([&](int, TBrain& b) {
        b.sendist = 5;
        b.vel = 3;
        b.hit = 1;
        b.memory[0].i = 1234;
    });
    EXPECT_TRUE(mindsAndActions(*world, kClient, minds));
    // The reset comes after the mind, so the mind's own writes to sendist, vel and hit are lost.
    // The other senses and the memory are left alone.
    EXPECT_EQ(r.bestd2, 50000.0f);
    EXPECT_EQ(r.brain.sendist, 50000.0f);
    EXPECT_EQ(r.brain.vel, 0.0f);
    EXPECT_EQ(r.brain.hit, 0.0f);
    EXPECT_EQ(r.brain.senid, 1.0f);
    EXPECT_EQ(r.brain.senang, 0.25f);
    EXPECT_EQ(r.brain.sencol, 5.0f);
    EXPECT_EQ(r.brain.sennrg, 6.0f);
    EXPECT_EQ(r.brain.sensrc, 1.0f);
    EXPECT_EQ(r.brain.memory[0].i, 1234);
    // A source is neither called nor reset.
    EXPECT_EQ(minds.calls, (std::vector<int>{0}));
    robot(1).bestd2 = 12;
    mindsAndActions(*world, kClient, minds);
    EXPECT_EQ(robot(1).bestd2, 12.0f);
}

TEST_F(Motion, RobotBelowOneEnergyStillThinksAndMoves) {
    placeRobots(*world, {{.x = 100, .y = 100, .energy = 0.5f}});
    FnMinds minds([](int, TBrain& b) { b.fwd = 2; });
    EXPECT_TRUE(mindsAndActions(*world, kClient, minds));
    EXPECT_EQ(robot(0).x, 102.0f);
    // Energy is no condition for acting and may go below zero: 2 pixels cost 1, and 0.5 becomes
    // -0.5.
    EXPECT_EQ(robot(0).energy, -0.5f);
}

TEST_F(Motion, EarlierRobotsHaveMovedWhenLaterOnesMove) {
    // Robot 0 moves into the way of robot 1 in the same pass.
    placeRobots(*world, {{.x = 100, .y = 150, .heading = 0.0f}, {.x = 160, .y = 100, .heading = 1.57f}});
    // The cosine of 1.57 is not quite 0; exact values send robot 1 straight along y.
    robot(1).cosdir = 0;
    robot(1).sindir = 1;
    FnMinds minds([](int slot, TBrain& b) {
        if (slot == 0)
            b.fwd = 62;
        else
            b.fwd = 50;
    });
    // Robot 0 ends at (162, 150), 2 pixels right of robot 1's destination (160, 150), and blocks
    // it. Had robot 1 been tested against the old x of 100, 60 pixels away, it would have moved.
    mindsAndActions(*world, kClient, minds);
    EXPECT_EQ(robot(0).x, 162.0f);
    EXPECT_EQ(robot(1).y, 100.0f);
    EXPECT_EQ(robot(1).brain.vel, 0.0f);
}

}  // namespace
}  // namespace quarvex::test
