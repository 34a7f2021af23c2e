/*
 * Breaks small worlds in one way each and expects brokenInvariant to return the matching message,
 * or null where the rules still hold. The same check then runs after the ticks of a whole battle,
 * and the death tests expect checkInvariants, called directly or from runTick, to end the program
 * with the cycle and the message.
 */
#include "engine/invariants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "engine/tick.h"
#include "fixture.h"

namespace quarvex::test {
namespace {

std::unique_ptr<TWorld> threeRobots() {
    auto world = makeWorld();
    placeRobots(*world, {{.x = 100.0f}, {.x = 200.0f}, {.x = 300.0f}});
    return world;
}

// Colour 0 ends the table: kMaxRobots robots pass, kSlots robots leave no end, and clearing slot 1
// puts robot 2 behind the end. Energy may be infinite but not NaN, while a position must be
// finite.
TEST(Invariants, EachBrokenWorldIsNamed) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const struct {
        const char* name;
        std::function<void(TWorld&)> breakIt;
        const char* expected;
    } cases[] = {
        {"kept", [](TWorld&) {}, nullptr},
        {"a full table", [](TWorld& w) { placeLine(w, kMaxRobots, 10.0f, 100.0f, 1.0f); }, nullptr},
        {"an infinite energy", [&](TWorld& w) { w.robots[1].energy = -kInf; }, nullptr},
        {"no empty slot", [](TWorld& w) { placeLine(w, kSlots, 10.0f, 100.0f, 1.0f); }, "table not ended"},
        {"a gap", [](TWorld& w) { w.robots[1].colour = 0; }, "robot after the end"},
        {"a robot far behind", [](TWorld& w) { placeRobot(w, kSlots - 1, {}); }, "robot after the end"},
        {"a NaN energy", [](TWorld& w) { w.robots[2].energy = std::nanf(""); }, "energy not a number"},
        {"a NaN x", [](TWorld& w) { w.robots[0].x = std::nanf(""); }, "position not finite"},
        {"an infinite y", [&](TWorld& w) { w.robots[2].y = kInf; }, "position not finite"},
        // Behind the end nothing is read but the colour.
        {"a stale slot behind", [](TWorld& w) { w.robots[3].energy = std::nanf(""); }, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto world = threeRobots();
        c.breakIt(*world);
        const char* broken = brokenInvariant(*world);
        // Null becomes the empty string on both sides, so the messages are compared by text and
        // not by pointer.
        EXPECT_EQ(broken ? std::string(broken) : "", c.expected ? std::string(c.expected) : "");
    }
}

TEST(Invariants, HoldThroughABattleToItsEnd) {
    auto world = makeWorld();
    placeLine(*world, 40, 20.0f, 120.0f, 12.0f, {.energy = 60.0f});
    FnMinds minds([](int slot, TBrain& b) {
        b.fwd = 1 + slot % 4;
        b.turnp = slot % 3 == 0 ? 0.3f : 0.0f;
        b.act = b.sendist < 30.0f ? QUARVEX_ACT_ATTACK : 0;
    });
    TFrame frame;
    int ticks = 0;
    for (; ticks < 5000 && !runTick(*world, frame, minds); ++ticks)
        ASSERT_EQ(brokenInvariant(*world), nullptr) << "after tick " << ticks;
    // When runTick returns true the loop ends before its body, so the last tick is checked only
    // here.
    EXPECT_EQ(brokenInvariant(*world), nullptr);
}

TEST(InvariantsDeathTest, ABrokenWorldStopsTheProgramWithTheInvariantsName) {
    auto world = threeRobots();
    world->robots[1].colour = 0;
    EXPECT_DEATH(checkInvariants(*world), "invariant after cycle 0: robot after the end");
}

#if !defined(NDEBUG) || defined(QUARVEX_CHECK_INVARIANTS)
// The gap is made before the tick, yet the message names cycle 1: runTick has counted the cycle by
// the time it checks.
TEST(InvariantsDeathTest, ATickThatLeavesABrokenWorldStopsTheDebugProgram) {
    auto world = threeRobots();
    world->robots[1].colour = 0;
    FnMinds minds;
    TFrame frame;
    EXPECT_DEATH(runTick(*world, frame, minds), "after cycle 1: robot after the end");
}
#endif

}  // namespace
}  // namespace quarvex::test
