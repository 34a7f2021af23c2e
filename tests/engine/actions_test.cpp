/*
 * Checks what an order does to energy, charge and the marks left on a target, by writing the order
 * straight into a robot's brain and running one engine step on a small hand-made table. Effects on
 * a target land first in its pend fields; where a test goes on to an upkeep, it checks what the
 * brain then holds. The last tests run the whole minds-and-actions pass with lambdas as minds, so
 * table order decides who is heard, remembered or drained. Tests that loop over cases call SetUp
 * again, so that no case inherits orders or energy from the one before.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/actions.h"
#include "fixture.h"

namespace quarvex::test {
namespace {

// Three red robots in slots 0 to 2, with slot 3 ending the table. They start at energy 100 and
// charge 10, so an expected 106 or 9 reads directly as a gain of 6 or a cost of 1.
class Actions : public ::testing::Test {
protected:
    // Also called by hand between cases. It resets slots 0 to 2 but keeps the same world, so a
    // change to a slot beyond 3 would carry over to the next case.
    void SetUp() override {
        placeLine(*world, 3, 100, 100, 50, {.energy = 100});
        for (int i = 0; i < 3; ++i) charged(robot(i));
    }
    TRobot& robot(int i) { return world->robots[i]; }
    // Robot `slot` acts on `target` with what it sensed of it.
    void order(int slot, int32_t act, float senid, float sennrg) {
        robot(slot).brain.act = act;
        robot(slot).brain.senid = senid;
        robot(slot).brain.sennrg = sennrg;
    }
    std::unique_ptr<TWorld> world = makeWorld();
};

TEST_F(Actions, AttackTakesSixWhenTheSensedEnergyIsAboveSix) {
    robot(2).energy = 3;  // fell since vision sensed 10
    order(1, -1, 2, 10);
    action(*world, 1);
    // A sensed 10 is above 6, so a fixed 6 is taken although the target holds 3: 3 - 6 leaves -3,
    // and the attacker still gains the full 6.
    EXPECT_EQ(robot(2).energy, -3.0f);
    EXPECT_EQ(robot(1).energy, 106.0f);
    EXPECT_EQ(robot(1).charge, 9.0f);
    EXPECT_EQ(robot(2).pendhitby, 1.0f);
    EXPECT_EQ(robot(2).pendhit, 1.0f);
    EXPECT_EQ(robot(1).brain.act, -1);  // kept for the action line

    RecordingDisplay display;
    upkeepShown(*world, display);
    EXPECT_EQ(robot(2).brain.hitby, 1.0f);
    EXPECT_EQ(robot(2).brain.hit, 1.0f);
}

TEST_F(Actions, FeedingTakesWhateverTheTargetHasNow) {
    struct Case {
        float sennrg, targetEnergy, gain;
    };
    // A sensed energy of 6 or less means feeding, and the amount is what the target holds now:
    // sensed 5 with 7 present gains 7. A target at -2 costs the eater 2, leaving 98. The sums are
    // exact in float, so EXPECT_EQ can compare them.
    const Case cases[] = {{5, 7, 7}, {6, 8, 8}, {0, -2, -2}, {-4, 0.25f, 0.25f}};
    for (const Case& c : cases) {
        SetUp();
        robot(0).energy = c.targetEnergy;
        order(2, -1, 0, c.sennrg);
        action(*world, 2);
        EXPECT_EQ(robot(2).energy, 100.0f + c.gain) << c.sennrg;
        EXPECT_EQ(robot(0).energy, 0.0f) << c.sennrg;
        EXPECT_EQ(robot(2).charge, 9.0f) << c.sennrg;
        // Feeding leaves no mark of an attack: -1 names no slot, whereas 0 would name robot 0.
        EXPECT_EQ(robot(0).pendhitby, -1.0f) << c.sennrg;
        EXPECT_EQ(robot(0).pendhit, 0.0f) << c.sennrg;
    }
}

TEST_F(Actions, AttackWhileRechargingIsRefusedAtNoCost) {
    robot(0).recharging = true;
    robot(0).charge = 4;
    order(0, -1, 1, 50);
    action(*world, 0);
    // The refused order is wiped from the brain, so no action line is drawn for an attack that did
    // not happen.
    EXPECT_EQ(robot(0).brain.act, 0);
    EXPECT_EQ(robot(0).energy, 100.0f);
    EXPECT_EQ(robot(0).charge, 4.0f);
    EXPECT_EQ(robot(1).energy, 100.0f);
    EXPECT_EQ(robot(1).pendhit, 0.0f);
}

TEST_F(Actions, AnyOtherNonZeroActIsASignal) {
    struct Case {
        int32_t act;
        bool recharging;
    };
    // Recharging makes no difference to a signal, which costs 1 energy and no charge. 1 << 30 is a
    // power of two, so it converts to the float in pendear without rounding.
    for (const Case& c : {Case{5, false}, Case{5, true}, Case{-2, false}, Case{-3, true}, Case{1 << 30, false}}) {
        SetUp();
        robot(0).recharging = c.recharging;
        order(0, c.act, 2, 50);
        action(*world, 0);
        EXPECT_EQ(robot(2).pendear, static_cast<float>(c.act)) << c.act;
        EXPECT_EQ(robot(2).energy, 100.0f) << c.act;
        EXPECT_EQ(robot(2).pendhit, 0.0f) << c.act;
        EXPECT_EQ(robot(0).energy, 99.0f) << c.act;
        EXPECT_EQ(robot(0).charge, 10.0f) << c.act;
        EXPECT_EQ(robot(0).brain.act, c.act) << c.act;
    }
}

TEST_F(Actions, NothingForActZero) {
    order(0, 0, 1, 50);
    action(*world, 0);
    EXPECT_EQ(robot(0).energy, 100.0f);
    EXPECT_EQ(robot(1).energy, 100.0f);
    EXPECT_EQ(robot(1).pendear, 0.0f);
}

TEST_F(Actions, StaleSenidNamingTheActorItself) {
    // Sensed 20 is an attack on itself: 100 - 6 + 6 stays at 100, but the charge is still spent
    // and the robot is recorded as its own attacker.
    order(1, -1, 1, 20);
    action(*world, 1);
    EXPECT_EQ(robot(1).energy, 100.0f);
    EXPECT_EQ(robot(1).charge, 9.0f);
    EXPECT_EQ(robot(1).pendhitby, 1.0f);
    EXPECT_EQ(robot(1).pendhit, 1.0f);
    RecordingDisplay display;
    upkeepShown(*world, display);
    EXPECT_EQ(robot(1).brain.hitby, 1.0f);
    EXPECT_EQ(robot(1).brain.hit, 1.0f);

    SetUp();
    // Sensed 6 is feeding on itself. The result 0 fixes the order of the steps: the gain is
    // credited first and the target emptied last, or the robot would keep energy.
    order(1, -1, 1, 6);
    action(*world, 1);
    EXPECT_EQ(robot(1).energy, 0.0f);
    EXPECT_EQ(robot(1).charge, 9.0f);
}

TEST_F(Actions, SenidIsTruncatedTowardZero) {
    struct Case {
        float senid;
        int target;
    };
    // Truncation keeps -0.5 at slot 0, where rounding down would give -1 and name no slot; 2.9
    // stays at 2, where rounding to nearest would give 3. A signal is used because pendear shows
    // which robot it reached.
    for (const Case& c : {Case{2.9f, 2}, Case{1.5f, 1}, Case{-0.5f, 0}, Case{0.999f, 0}}) {
        SetUp();
        order(1, 7, c.senid, 0);
        action(*world, 1);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(robot(i).pendear, i == c.target ? 7.0f : 0.0f) << c.senid << " slot " << i;
    }
}

TEST_F(Actions, SenidNamingNoSlotDoesNothingAndCostsNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Slots run from 0 to 200, so -1 and 201 are the nearest values outside. NaN, the infinities
    // and 1e9 have no int32_t slot to convert to, or one far outside the table, and must be turned
    // away before indexing.
    for (float senid : {-1.0f, -1.5f, 201.0f, 1e9f, -1e9f, nan, inf, -inf}) {
        for (int32_t act : {-1, 9}) {
            SetUp();
            // Taken before the order is written, because the hash covers the brain, where orders
            // live.
            const uint64_t before = hashTable(*world);
            order(0, act, senid, 50);
            action(*world, 0);
            EXPECT_EQ(robot(0).energy, 100.0f) << senid << " act " << act;
            EXPECT_EQ(robot(0).charge, 10.0f) << senid << " act " << act;
            // Take the orders back so the hash compares everything else.
            order(0, 0, 0, 0);
            EXPECT_EQ(hashTable(*world), before) << senid << " act " << act;
            // The next upkeep draws no line and clears act.
            order(0, act, senid, 50);
            RecordingDisplay display;
            upkeepShown(*world, display);
            ASSERT_EQ(display.figures.size(), 3u);
            EXPECT_FALSE(display.figures[0].hasActionLine) << senid << " act " << act;
            EXPECT_EQ(robot(0).brain.act, 0) << senid << " act " << act;
        }
    }
}

TEST_F(Actions, SlotPastTheEndOfTheTableIsAValidTarget) {
    world->robots[200].energy = 40;
    // 200.5 truncates to 200, the last slot. It is hit like a robot, 40 - 6 = 34, but its colour
    // stays 0, so it still ends the table.
    order(0, -1, 200.5f, 50);
    action(*world, 0);
    EXPECT_EQ(world->robots[200].energy, 34.0f);
    EXPECT_EQ(robot(0).energy, 106.0f);
    EXPECT_EQ(world->robots[200].colour, 0);
}

TEST_F(Actions, ColourChange) {
    struct Case {
        int32_t newcol;
        int32_t colour;
        float energy;
    };
    // A newcol of 0 asks for nothing and is free. Asking for the present colour still costs 2, and
    // a value with its high byte set is stored whole, not masked to 24 bits.
    for (const Case& c : {Case{0, kRed, 100}, Case{kRed, kRed, 98}, Case{kBlue, kBlue, 98},
                          Case{static_cast<int32_t>(0xFF000001u), static_cast<int32_t>(0xFF000001u), 98}}) {
        SetUp();
        robot(0).brain.newcol = c.newcol;
        colourChange(robot(0));
        EXPECT_EQ(robot(0).colour, c.colour) << c.newcol;
        EXPECT_EQ(robot(0).energy, c.energy) << c.newcol;
        EXPECT_EQ(robot(0).brain.newcol, 0) << c.newcol;
    }
    // col follows at the next upkeep.
    robot(0).brain.newcol = kGreen;
    colourChange(robot(0));
    EXPECT_EQ(robot(0).brain.col, 0.0f);
    RecordingDisplay display;
    upkeepShown(*world, display);
    EXPECT_EQ(robot(0).brain.col, static_cast<float>(kGreen));
}

TEST_F(Actions, SourceGainsOne) {
    robot(1).src = true;
    robot(1).energy = 50;
    sourceGain(robot(1));
    EXPECT_EQ(robot(1).energy, 51.0f);
}

// The per-robot steps in a full minds-and-actions pass.
TEST_F(Actions, InThePass) {
    robot(1).src = true;
    robot(1).energy = 50;
    FnMinds minds([](int slot, TBrain& b) {
        // Both thinking robots signal robot 1; robot 2 is later and is heard.
        b.act = slot == 0 ? 11 : 22;
        b.senid = 1;
        b.newcol = slot == 2 ? kBlue : 0;
    });
    EXPECT_TRUE(mindsAndActions(*world, {514, 344}, minds));
    // Robot 1 is a source, so its mind is not called; it gains 1 instead. Robot 2 pays 1 for the
    // signal and 2 for the colour, 100 - 3 = 97.
    EXPECT_EQ(minds.calls, (std::vector<int>{0, 2}));
    EXPECT_EQ(robot(1).pendear, 22.0f);
    EXPECT_EQ(robot(1).energy, 51.0f);
    EXPECT_EQ(robot(0).energy, 99.0f);
    EXPECT_EQ(robot(2).energy, 97.0f);
    EXPECT_EQ(robot(2).colour, kBlue);
    EXPECT_EQ(robot(0).colour, kRed);
}

TEST_F(Actions, TheLastAttackerIsRemembered) {
    FnMinds minds([](int slot, TBrain& b) {
        if (slot == 1) return;
        b.act = -1;
        b.senid = 1;
        b.sennrg = 100;
    });
    mindsAndActions(*world, {514, 344}, minds);
    // Both hits count, 100 - 6 - 6 = 88, but pendhitby has room for one slot, and robot 2 acts
    // after robot 0.
    EXPECT_EQ(robot(1).energy, 88.0f);
    EXPECT_EQ(robot(1).pendhitby, 2.0f);
    EXPECT_EQ(robot(0).energy, 106.0f);
    EXPECT_EQ(robot(2).energy, 106.0f);
}

TEST_F(Actions, AnAttackOnALaterRobotIsInForceWhenItActs) {
    // Robot 0 drains robot 2 before robot 2 feeds on robot 1 with what it has.
    FnMinds minds([](int slot, TBrain& b) {
        if (slot == 0) {
            b.act = -1;
            b.senid = 2;
            b.sennrg = 3;
        }
        if (slot == 2) {
            b.act = -1;
            b.senid = 1;
            b.sennrg = 2;
        }
    });
    mindsAndActions(*world, {514, 344}, minds);
    // Robot 0 takes all 100 of robot 2, which then feeds from 0 up to 100. Acting in the reverse
    // order would give robot 0 300 and leave robot 2 with nothing.
    EXPECT_EQ(robot(0).energy, 200.0f);
    EXPECT_EQ(robot(2).energy, 100.0f);
    EXPECT_EQ(robot(1).energy, 0.0f);
}

}  // namespace
}  // namespace quarvex::test
