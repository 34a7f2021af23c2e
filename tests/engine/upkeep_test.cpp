/*
 * Checks the upkeep part of a tick: recharging, the energy drain, the hand-over of pending events
 * to the brain, and the picture each robot leaves. Some tests run upkeep alone through upkeepShown
 * or a bare TFrame, while others run whole ticks through tickAndShow so that minds and actions
 * take part. Expected energies are recomputed here step by step with drain and compared by bit
 * pattern, so the order of the subtractions and each rounding to float matter. In a tick, upkeep
 * comes before the minds, so a mind reads what upkeep has just written, and its act stays in the
 * brain until the next upkeep has drawn it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "fixture.h"

namespace quarvex::test {
namespace {

// The drain as the upkeep must do it: widened, 0.2 taken in double, rounded back.
float drain(float e) { return static_cast<float>(static_cast<double>(e) - 0.2); }

// A checkpoint for selected ticks; the ticks between rows are still checked for energy, but not
// for charge or the recharging flag.
struct UpkeepRow {
    int tick;
    float charge;
    bool rechargingDuringMinds;
    float energyNear;  // the round figure the energy is close to
};

// Each recharging upkeep trades 1 energy for 1 charge on top of the drain. Tick 1 gives 100 - 1 -
// 0.2 = 98.8, tick 10 gives 88.0, and tick 11 takes the drain alone, giving 87.8. The tenth
// recharge also ends the recharging before that tick's minds run, which is why row 10 expects
// false.
TEST(Upkeep, NewRobotRechargesForTenTicksThenOnlyDrains) {
    const UpkeepRow rows[] = {
        {1, 1, true, 98.8f},    {2, 2, true, 97.6f},    {9, 9, true, 89.2f},
        {10, 10, false, 88.0f}, {11, 10, false, 87.8f}, {12, 10, false, 87.6f},
    };
    auto world = makeWorld();
    placeRobots(*world, {{.energy = 100.0f}});
    std::map<int, bool> rechargingAt;  // tick -> recharging seen during the minds phase
    // The flag has to be caught inside the mind call, since a look after the tick could not tell
    // when it changed. Using the cycle as key relies on the first tick having cycle 1.
    FnMinds minds([&](int slot, TBrain&) { rechargingAt[world->cycle] = world->robots[slot].recharging; });
    RecordingDisplay display(false);

    // Carried in float from tick to tick, so its rounding errors build up exactly as the robot's
    // do; computing 100 - 1.2 * tick instead would miss the bits.
    float expected = 100.0f;
    size_t row = 0;
    for (int tick = 1; tick <= 12; ++tick) {
        if (tick <= 10) expected = expected - 1.0f;
        expected = drain(expected);
        ASSERT_FALSE(tickAndShow(*world, display, minds));
        const TRobot& r = world->robots[0];
        EXPECT_EQ(bits(r.energy), bits(expected)) << "tick " << tick;
        EXPECT_EQ(bits(r.brain.nrg), bits(r.energy)) << "tick " << tick;
        // The rows must stand in rising tick order, because the cursor waits for its tick and
        // moves on only after a match.
        if (row < std::size(rows) && rows[row].tick == tick) {
            EXPECT_EQ(r.charge, rows[row].charge) << "tick " << tick;
            EXPECT_EQ(rechargingAt[tick], rows[row].rechargingDuringMinds) << "tick " << tick;
            EXPECT_NEAR(r.energy, rows[row].energyNear, 1e-4) << "tick " << tick;
            ++row;
        }
    }
    // Without this, a row whose tick never came up would go unchecked unnoticed.
    EXPECT_EQ(row, std::size(rows));
}

// In plain decimals ten ticks cost 12 and leave 988. Floats near 1000 lie about 0.00006 apart, and
// rounding after each step ends two of them lower, at 987.99988.
TEST(Upkeep, ThousandEnergyAfterTenTicksIsTheExactFloat) {
    auto world = makeWorld();
    placeRobots(*world, {{.energy = 1000.0f}});
    FnMinds minds;
    RecordingDisplay display(false);
    float expected = 1000.0f;
    for (int tick = 1; tick <= 10; ++tick) {
        expected = drain(expected - 1.0f);
        tickAndShow(*world, display, minds);
    }
    EXPECT_EQ(bits(world->robots[0].energy), bits(expected));
    EXPECT_EQ(bits(world->robots[0].energy), bits(987.99988f));
    EXPECT_EQ(world->robots[0].charge, 10.0f);
    EXPECT_FALSE(world->robots[0].recharging);
}

// Small energies, where taking 0.2 in float would round differently.
TEST(Upkeep, DrainIsTakenInDouble) {
    for (float e : {0.2f, 0.15f, 0.21f, 0.14f}) {
        // Guards the samples: a value for which both ways round alike would prove nothing. With
        // 0.2f the float subtraction gives exactly 0, while the double one leaves about 3e-9.
        ASSERT_NE(bits(drain(e)), bits(e - 0.2f)) << e;
        auto world = makeWorld();
        placeRobots(*world, {{.energy = e}});
        // A charged robot does not recharge, so the drain is the only change to its energy.
        // Starting from 0.15 it ends near -0.05, so upkeep does not stop at zero.
        charged(world->robots[0]);
        RecordingDisplay display(false);
        upkeepShown(*world, display);
        EXPECT_EQ(bits(world->robots[0].energy), bits(drain(e))) << e;
    }
}

TEST(Upkeep, WritesBrainInputsAndHandsOverPendingEvents) {
    auto world = makeWorld();
    placeRobots(*world, {{.heading = 2.5f, .energy = 50.0f, .colour = 0x123456},
                         {.x = 300.0f, .energy = 60.0f, .src = true, .colour = kGreen}});
    TRobot& r = world->robots[0];
    // Only robot 0 is charged; robot 1 keeps its fresh state so that the same upkeep also shows a
    // recharge.
    charged(r);
    r.pendhitby = 1.0f;
    r.pendhit = 1.0f;
    r.pendear = -7.0f;
    RecordingDisplay display;
    upkeepShown(*world, display);

    EXPECT_EQ(bits(r.energy), bits(drain(50.0f)));
    EXPECT_EQ(bits(r.brain.nrg), bits(r.energy));
    // A 24-bit colour fits a float without rounding, so plain equality is enough.
    EXPECT_EQ(r.brain.col, static_cast<float>(0x123456));
    EXPECT_EQ(bits(r.brain.dir), bits(2.5f));
    EXPECT_EQ(r.brain.hitby, 1.0f);
    EXPECT_EQ(r.brain.hit, 1.0f);
    EXPECT_EQ(r.brain.ear, -7.0f);
    // Handing over empties the pending fields, or the same event would be reported again in the
    // next tick. The empty hitby is -1 and not 0, because 0 names a robot slot.
    EXPECT_EQ(r.pendhitby, -1.0f);
    EXPECT_EQ(r.pendhit, 0.0f);
    EXPECT_EQ(r.pendear, 0.0f);

    // A source gets the same upkeep, recharge included.
    const TRobot& s = world->robots[1];
    EXPECT_EQ(bits(s.energy), bits(drain(60.0f - 1.0f)));
    EXPECT_EQ(s.charge, 1.0f);
    EXPECT_TRUE(s.recharging);
    EXPECT_EQ(s.brain.col, static_cast<float>(kGreen));
    EXPECT_EQ(s.brain.hitby, -1.0f);
}

TEST(Upkeep, FirstTickOfALifeReadsNoEvents) {
    auto world = makeWorld();
    placeRobots(*world, {{}});
    // Values no upkeep would write here, so a mind that was never called fails the checks below.
    float hit = 99, hitby = 99, ear = 99;
    FnMinds minds([&](int, TBrain& b) {
        hit = b.hit;
        hitby = b.hitby;
        ear = b.ear;
    });
    RecordingDisplay display(false);
    tickAndShow(*world, display, minds);
    EXPECT_EQ(hit, 0.0f);
    EXPECT_EQ(hitby, -1.0f);
    EXPECT_EQ(ear, 0.0f);
}

// Robot 0 attacks robot 2 and robot 1 signals it in tick 1; robot 2's mind
// learns of both in tick 2 and of nothing in tick 3.
TEST(Upkeep, EventsReachTheTargetInTheNextTickOnly) {
    auto world = makeWorld();
    placeLine(*world, 3, 100.0f, 100.0f, 100.0f);
    for (int i = 0; i < 3; ++i) charged(world->robots[i]);
    struct Seen {
        float hit, hitby, ear;
    };
    std::vector<Seen> seen;
    FnMinds minds([&](int slot, TBrain& b) {
        // Both act in cycle 1 only. The next upkeep clears act, so nothing is repeated in ticks 2
        // and 3. The mind sets senid itself, which makes slot 2 the target whatever vision found.
        if (world->cycle == 1 && slot == 0) {
            b.act = -1;
            b.senid = 2;
            b.sennrg = 500;
        }
        if (world->cycle == 1 && slot == 1) {
            b.act = 42;
            b.senid = 2;
        }
        if (slot == 2) seen.push_back({b.hit, b.hitby, b.ear});
    });
    RecordingDisplay display(false);
    for (int t = 0; t < 3; ++t) tickAndShow(*world, display, minds);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].hit, 0.0f);
    EXPECT_EQ(seen[0].hitby, -1.0f);
    EXPECT_EQ(seen[0].ear, 0.0f);
    // The attacker is slot 0, so hitby 0 is a real event here, and the signal's act value, 42,
    // arrives unchanged as ear.
    EXPECT_EQ(seen[1].hit, 1.0f);
    EXPECT_EQ(seen[1].hitby, 0.0f);
    EXPECT_EQ(seen[1].ear, 42.0f);
    EXPECT_EQ(seen[2].hit, 0.0f);
    EXPECT_EQ(seen[2].hitby, -1.0f);
    EXPECT_EQ(seen[2].ear, 0.0f);
    // hit is set back right after the mind call; hitby and ear are not.
    EXPECT_EQ(world->robots[2].brain.hit, 0.0f);
}

// The pending hit is planted by hand and no mind function is given, so it is the tick itself that
// clears hit. That hitby reads 0 and not -1 shows that the event did pass through upkeep.
TEST(Upkeep, HitIsZeroFromTheMindCallUntilTheNextUpkeep) {
    auto world = makeWorld();
    placeLine(*world, 2, 100.0f, 100.0f, 100.0f);
    for (int i = 0; i < 2; ++i) charged(world->robots[i]);
    world->robots[1].pendhit = 1.0f;
    world->robots[1].pendhitby = 0.0f;
    FnMinds minds;
    RecordingDisplay display(false);
    tickAndShow(*world, display, minds);
    EXPECT_EQ(world->robots[1].brain.hit, 0.0f);
    EXPECT_EQ(world->robots[1].brain.hitby, 0.0f);
}

// The tenth attack empties the charge; the next ten upkeeps recharge, and
// attacks are refused in the first nine of those ticks.
TEST(Upkeep, RechargeStartsAfterTheTenthAttack) {
    auto world = makeWorld();
    placeRobots(*world, {{.x = 100.0f, .heading = 3.14f, .energy = 10000.0f},
                         {.x = 400.0f, .energy = 100000.0f, .src = true, .colour = kGreen}});
    charged(world->robots[0]);
    charged(world->robots[1]);
    FnMinds minds([](int slot, TBrain& b) {
        if (slot != 0) return;
        b.act = -1;
        b.senid = 1;
        b.sennrg = 1000;
    });
    RecordingDisplay display;
    for (int tick = 1; tick <= 21; ++tick) {
        const float before = world->robots[0].energy;
        display.forget();
        tickAndShow(*world, display, minds);
        // Ten attacks use up the charge of 10. The upkeeps of ticks 11 to 20 each put one back,
        // and the last of them ends the recharging before that tick's attack, so tick 20 may
        // attack again.
        const bool allowed = tick <= 10 || tick >= 20;
        const TRobot& a = world->robots[0];
        // A refused attack has its act set to 0; an accepted one keeps -1 until the next upkeep.
        EXPECT_EQ(a.brain.act, allowed ? -1 : 0) << "tick " << tick;
        const bool recharges = tick >= 11 && tick <= 20;
        // The steps follow the order of the tick, as each rounds to float: recharge, drain, then
        // the gain of 6 from the attack. Tick 1 nets +5.8, tick 11 nets -1.2, and tick 20, with
        // all three, +4.8.
        float expected = before;
        if (recharges) expected = expected - 1.0f;
        expected = drain(expected);
        if (allowed) expected = expected + 6.0f;
        EXPECT_EQ(bits(a.energy), bits(expected)) << "tick " << tick;
        EXPECT_EQ(a.recharging, tick >= 11 && tick <= 19) << "tick " << tick;
        // The line of the previous tick's action is drawn in this tick's upkeep.
        ASSERT_EQ(display.figures.size(), 2u);
        // The line lags one tick behind the attack: none in tick 1, present in ticks 2 to 11,
        // absent in 12 to 20, and back in 21.
        const bool previousAllowed = tick >= 2 && (tick - 1 <= 10 || tick - 1 >= 20);
        EXPECT_EQ(display.figures[0].hasActionLine, previousAllowed) << "tick " << tick;
    }
    // Full at 10 in the upkeep of tick 20, then one less for each of the attacks in ticks 20 and
    // 21.
    EXPECT_EQ(world->robots[0].charge, 8.0f);
}

// Clearing act must not depend on a picture being wanted, or old actions would linger in undrawn
// ticks.
TEST(Upkeep, ClearsActAfterDrawingWhetherOrNotTheArenaIsDrawn) {
    for (bool draws : {true, false}) {
        auto world = makeWorld();
        placeLine(*world, 3, 100.0f, 100.0f, 50.0f);
        world->robots[0].brain.act = -1;
        world->robots[1].brain.act = 5;
        world->robots[2].brain.act = -3;
        RecordingDisplay display(draws);
        upkeepShown(*world, display);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(world->robots[i].brain.act, 0) << "draws " << draws;
        EXPECT_EQ(display.figures.size(), draws ? 3u : 0u);
    }
}

TEST(Upkeep, DrawsEachRobotAsItIsAfterItsOwnUpkeep) {
    auto world = makeWorld();
    placeRobots(*world, {{.x = 50.0f, .y = 60.0f, .colour = kRed}, {.x = 150.0f, .y = 160.0f, .colour = kBlue}});
    world->robots[0].brain.act = -1;
    world->robots[0].brain.senid = 1;
    RecordingDisplay display;
    upkeepShown(*world, display);
    ASSERT_EQ(display.figures.size(), 2u);
    EXPECT_EQ(display.figures[0].colour, kRed);
    // The body reaches 5 to each side of the robot's place (50, 60). The action line below ends at
    // the place of slot 1, which senid names, and is there because drawing comes before act is
    // cleared.
    EXPECT_EQ(display.figures[0].body, (TRect{45, 55, 55, 65}));
    EXPECT_TRUE(display.figures[0].hasActionLine);
    EXPECT_EQ(display.figures[0].actionTo, (TPoint{150, 160}));
    EXPECT_EQ(display.figures[1].colour, kBlue);
    EXPECT_FALSE(display.figures[1].hasActionLine);
}


// Each picture's target is where the robot its senid names stands during
// the upkeep, whichever slot that is: earlier or later in the table, the
// robot itself, or a slot past the table's end (its stored place).
TEST(Upkeep, PicturesTargetWhatSenidNamesAsItStands) {
    struct Row {
        const char* what;
        float senid;
        bool hasTarget;
        float targetX, targetY;
    };
    // The fraction of senid is dropped, so 3.9 names slot 3 and 200.5 names slot 200, the last one
    // accepted. Negative numbers, 201 and NaN name nothing and leave the target at 0, 0.
    const Row rows[] = {
        {"an earlier slot", 0.0f, true, 10.5f, 20.25f},
        {"itself", 2.0f, true, 30.75f, 40.5f},
        {"a later slot", 3.9f, true, 50.125f, 60.0f},
        {"the slot ending the table", 4.0f, true, 71.0f, 72.0f},
        {"a slot far past the end", 200.5f, true, 93.0f, 94.0f},
        {"no slot", -1.0f, false, 0.0f, 0.0f},
        {"a slot past the table", 201.0f, false, 0.0f, 0.0f},
        {"NaN", std::nanf(""), false, 0.0f, 0.0f},
    };
    for (const Row& row : rows) {
        auto world = makeWorld();
        placeRobots(
            *world,
            {{.x = 10.5f, .y = 20.25f}, {.x = 1, .y = 2}, {.x = 30.75f, .y = 40.5f}, {.x = 50.125f, .y = 60.0f}});
        world->robots[4].x = 71.0f;  // empty slots keep a place
        world->robots[4].y = 72.0f;
        world->robots[200].x = 93.0f;
        world->robots[200].y = 94.0f;
        world->robots[2].brain.senid = row.senid;
        world->robots[2].brain.act = -1;
        TFrame frame;
        frame.wantsPicture = true;
        // The frame is read directly because its targets are the stored floats, such as 50.125.
        upkeep(*world, frame);
        ASSERT_EQ(frame.drawn.size(), 4u) << row.what;
        const TDrawnRobot& d = frame.drawn[2];
        EXPECT_EQ(d.hasTarget, row.hasTarget) << row.what;
        EXPECT_EQ(d.targetX, row.targetX) << row.what;
        EXPECT_EQ(d.targetY, row.targetY) << row.what;
        // The picture keeps the act it was taken with, although upkeep clears the one in the
        // brain.
        EXPECT_EQ(d.act, -1) << row.what;
    }
}

// A frame used tick after tick keeps its pictures' places: the table
// shrinking or growing between ticks leaves exactly its robots drawn, each
// as drawnRobot saw it before the upkeep.
TEST(Upkeep, AReusedFrameDrawsExactlyTheTableOfEachTick) {
    TFrame frame;
    frame.wantsPicture = true;
    // The sizes shrink, reach zero, grow, repeat and shrink again. The world is new each time, so
    // only the frame could carry over old pictures.
    for (int robots : {5, 3, 0, 6, 6, 1}) {
        auto world = makeWorld();
        placeLine(*world, robots, 20.0f, 100.0f, 30.0f);
        for (int i = 0; i < robots; ++i) {
            world->robots[i].heading = 0.25f * float(i);
            world->robots[i].brain.act = i % 3 - 1;
            // Each robot targets the slot before it and slot 0 the last one: with 5 robots, 0
            // names 4 and 1 names 0. Targets thus lie on both sides of the robot being drawn.
            world->robots[i].brain.senid = float((i + robots - 1) % std::max(robots, 1));
        }
        std::vector<TDrawnRobot> expected;
        // Must be taken before upkeep runs, which sets act to 0 and lowers the energy.
        for (int i = 0; i < robots; ++i) expected.push_back(drawnRobot(*world, i));
        startTick(*world, frame);
        upkeep(*world, frame);
        EXPECT_EQ(frame.drawn, expected) << robots << " robots";
    }
}

}  // namespace
}  // namespace quarvex::test
