/*
 * Checks what the removal of dead robots does to the table, the selection and the recorded deaths.
 * Most tests lay out robots, lower some energies by hand, run removalShown once and read the world
 * back. The table is packed from slot 0 and ends at the first colour of 0, so names and counts
 * show both who died and whether the survivors kept their order. The last two tests go through
 * tickAndShow instead, where the tick itself takes the energy.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "fixture.h"

namespace quarvex::test {
namespace {

class Removal : public ::testing::Test {
protected:
    // n robots named r0, r1, ... with energy 100.
    void line(int n) {
        placeLine(*world, n, 50, 100, 30, {.energy = 100});
        // The name holds the starting slot, so it still identifies a robot after compaction has
        // moved it.
        for (int i = 0; i < n; ++i) world->robots[i].name = "r" + std::to_string(i);
    }
    // Reads up to the end mark. The slot bound is tested first, so a table without an end mark
    // cannot be read past its last slot.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (int i = 0; i < kSlots && world->robots[i].colour != 0; ++i) out.push_back(world->robots[i].name);
        return out;
    }
    std::unique_ptr<TWorld> world = makeWorld();
    RecordingDisplay display;
};

TEST_F(Removal, DeathThresholdIsOneInSinglePrecision) {
    struct Case {
        float energy;
        bool dies;
    };
    // The second entry is the largest float below 1. NaN has to count as dead, and since
    // comparisons with NaN are false, a rule written as energy < 1 would let it live.
    const Case cases[] = {
        {1.0f, false},
        {std::nextafter(1.0f, 0.0f), true},
        {0.0f, true},
        {-5.0f, true},
        {std::numeric_limits<float>::quiet_NaN(), true},
        {-std::numeric_limits<float>::quiet_NaN(), true},
        {std::numeric_limits<float>::infinity(), false},
        {-std::numeric_limits<float>::infinity(), true},
    };
    for (const Case& c : cases) {
        // Laid out afresh for each case, as the case before may have removed a robot.
        line(2);
        world->robots[0].energy = c.energy;
        removalShown(*world, display);
        EXPECT_EQ(robotCount(*world), c.dies ? 1 : 2) << c.energy;
        EXPECT_EQ(world->robots[0].name, c.dies ? "r1" : "r0") << c.energy;
    }
}

// When slot 3 is closed, r4 moves into it. A loop that then went on to slot 4 would leave r4
// alive.
TEST_F(Removal, NeighboursDieInTheSamePhase) {
    line(6);
    world->robots[3].energy = 0.5f;
    world->robots[4].energy = 0.0f;
    removalShown(*world, display);
    EXPECT_EQ(names(), (std::vector<std::string>{"r0", "r1", "r2", "r5"}));
    EXPECT_EQ(robotCount(*world), 4);
    EXPECT_EQ(world->robots[4].colour, 0);
}

TEST_F(Removal, CompactionMovesTheWholeRecord) {
    line(3);
    TRobot& last = world->robots[2];
    last.brain.memory[5].i = 0x5eed;
    last.brain.senid = 7;
    last.bestd2 = 123;
    last.pendhitby = 1;
    last.pendhit = 1;
    last.pendear = 9;
    // These two addresses are made up. The test only compares them and never follows or calls
    // them.
    last.lib = reinterpret_cast<void*>(0x1234);
    last.mindfn = reinterpret_cast<TMindFn>(0x5678);
    last.charge = 3;
    last.recharging = true;
    last.x = 77.5f;
    last.heading = 2.0f;
    last.cosdir = 0.25f;
    // last refers to slot 2 itself, which the removal writes to, so the expected values are copied
    // beforehand.
    const TRobot copy = last;
    world->robots[1].energy = 0.5f;
    removalShown(*world, display);
    const TRobot& moved = world->robots[1];
    // Comparing bytes covers the whole block, including words not set above.
    EXPECT_EQ(std::memcmp(&moved.brain, &copy.brain, sizeof copy.brain), 0);
    EXPECT_EQ(moved.name, "r2");
    EXPECT_EQ(moved.lib, copy.lib);
    EXPECT_EQ(moved.mindfn, copy.mindfn);
    EXPECT_EQ(moved.bestd2, 123.0f);
    EXPECT_EQ(moved.pendhitby, 1.0f);
    EXPECT_EQ(moved.pendhit, 1.0f);
    EXPECT_EQ(moved.pendear, 9.0f);
    EXPECT_EQ(moved.charge, 3.0f);
    EXPECT_TRUE(moved.recharging);
    EXPECT_EQ(moved.x, 77.5f);
    EXPECT_EQ(moved.heading, 2.0f);
    EXPECT_EQ(moved.cosdir, 0.25f);
    // The freed slot ends the table and keeps the rest of the old contents.
    EXPECT_EQ(world->robots[2].colour, 0);
    EXPECT_EQ(world->robots[2].name, "r2");
    EXPECT_EQ(world->robots[2].brain.memory[5].i, 0x5eed);
    // Indices held elsewhere are not adjusted.
    EXPECT_EQ(moved.brain.senid, 7.0f);
    EXPECT_EQ(moved.pendhitby, 1.0f);
}

TEST_F(Removal, SelectedFollowsItsRobot) {
    struct Case {
        int selected;
        std::vector<int> dead;
        int after;
        int closes;
    };
    // A selection drops by one for each dead robot in a lower slot: 4 with 0, 1 and 2 dead becomes
    // 4 - 3 = 1. Deaths above it change nothing, its own death gives -1 and one close, and -1
    // stays -1 without a close.
    const Case cases[] = {
        {5, {2, 5}, -1, 1},   {2, {4}, 2, 0},  {4, {2}, 3, 0},      {3, {2}, 2, 0},
        {4, {0, 1, 2}, 1, 0}, {3, {3}, -1, 1}, {-1, {0, 3}, -1, 0},
    };
    for (const Case& c : cases) {
        line(6);
        // The display outlives the cases, so closes must start from zero in each.
        display.forget();
        world->selected = c.selected;
        for (int d : c.dead) world->robots[d].energy = 0;
        removalShown(*world, display);
        EXPECT_EQ(world->selected, c.after) << "selected " << c.selected;
        EXPECT_EQ(display.closes, c.closes) << "selected " << c.selected;
    }
}

// Entries 0 and 7 both get cycle 57, so the search may not stop at the first match. Names match
// exactly: another case or a trailing space is a different kind.
TEST_F(Removal, RecordsTheCycleForEveryEntryOfTheKind) {
    line(4);
    world->classifica.kind[0] = "r1";
    world->classifica.kind[1] = "other";
    world->classifica.kind[7] = "r1";
    world->classifica.kind[8] = "R1";
    world->classifica.kind[9] = "r1 ";
    world->cycle = 57;
    world->robots[1].energy = 0;
    removalShown(*world, display);
    EXPECT_EQ(world->classifica.lastdeath[0], 57);
    EXPECT_EQ(world->classifica.lastdeath[7], 57);
    EXPECT_EQ(world->classifica.lastdeath[1], 0);
    EXPECT_EQ(world->classifica.lastdeath[8], 0);
    EXPECT_EQ(world->classifica.lastdeath[9], 0);
}

TEST_F(Removal, LastDeathOfAKindWins) {
    line(3);
    for (int i = 0; i < 3; ++i) world->robots[i].name = "same";
    world->classifica.kind[4] = "same";
    for (int cycle : {10, 30, 57}) {
        world->cycle = cycle;
        // Each removal moves the next robot into slot 0, so killing slot 0 three times empties the
        // table.
        world->robots[0].energy = 0;
        removalShown(*world, display);
        EXPECT_EQ(world->classifica.lastdeath[4], cycle);
    }
    EXPECT_EQ(robotCount(*world), 0);
}

TEST_F(Removal, UnknownKindRecordsNothing) {
    line(2);
    world->cycle = 12;
    world->robots[0].energy = 0;
    removalShown(*world, display);
    for (int k = 0; k < kKinds; ++k) EXPECT_EQ(world->classifica.lastdeath[k], 0);
    EXPECT_EQ(robotCount(*world), 1);
}

TEST_F(Removal, OnlyRobotLeavesAnEmptyTable) {
    line(1);
    world->robots[0].energy = 0.25f;
    removalShown(*world, display);
    EXPECT_EQ(world->robots[0].colour, 0);
    EXPECT_EQ(robotCount(*world), 0);
}

// 200 robots fill slots 0 to 199, which leaves slot 200 for the end mark. Killing the first and
// the last robot tests compaction at both ends.
TEST_F(Removal, FullTableEndsAtSlot200) {
    placeLine(*world, kMaxRobots, 10, 100, 1, {.energy = 100});
    EXPECT_EQ(robotCount(*world), 200);
    world->robots[199].energy = 0;
    world->robots[0].energy = 0;
    removalShown(*world, display);
    EXPECT_EQ(robotCount(*world), 198);
    EXPECT_EQ(world->robots[200].colour, 0);
}

// Through whole ticks: energy 2 dies in tick 1, energy 3 survives it.
TEST_F(Removal, WeakRobotsDieInTheirFirstTick) {
    placeRobots(*world, {{.x = 50, .energy = 2, .name = "weak"}, {.x = 150, .energy = 3, .name = "ok"}});
    world->classifica.kind[0] = "weak";
    world->classifica.kind[1] = "ok";
    FnMinds minds;
    tickAndShow(*world, display, minds);
    EXPECT_EQ(robotCount(*world), 1);
    EXPECT_EQ(world->robots[0].name, "ok");
    // Upkeep takes 1 in single precision, then 0.2 in double, and rounds to float once: 3 becomes
    // about 1.8, while 2 becomes about 0.8 and dies. Bits are compared because other rounding
    // steps could differ in the last place.
    EXPECT_EQ(bits(world->robots[0].energy), bits(static_cast<float>(static_cast<double>(3.0f - 1.0f) - 0.2)));
    EXPECT_EQ(world->classifica.lastdeath[0], 1);
    EXPECT_EQ(world->classifica.lastdeath[1], 0);
    ASSERT_FALSE(display.counts.empty());
    EXPECT_EQ(display.counts.back(), 1);
}

TEST_F(Removal, MemoryMovesWithTheRobot) {
    placeLine(*world, 3, 50, 100, 60, {.energy = 100});
    // At 0.2 a tick, 1.3 falls to 1.1 and then to 0.9, below the threshold in tick 2.
    world->robots[0].energy = 1.3f;
    charged(world->robots[0]);
    charged(world->robots[1]);
    charged(world->robots[2]);
    // Each mind counts its calls in memory; robot 0 dies in tick 2.
    FnMinds minds([](int, TBrain& b) { ++b.memory[0].i; });
    tickAndShow(*world, display, minds);
    tickAndShow(*world, display, minds);
    ASSERT_EQ(robotCount(*world), 2);
    EXPECT_EQ(world->robots[0].brain.memory[0].i, 2);
    EXPECT_EQ(world->robots[1].brain.memory[0].i, 2);
    // Both survivors have counted to 2, so only the position, 50 + 60, shows that slot 0 now holds
    // the former robot 1.
    EXPECT_EQ(world->robots[0].x, 110.0f);
}

}  // namespace
}  // namespace quarvex::test
