/*
 * Runs ticks on small worlds and checks when a run ends, what the display is told, how minds are
 * called and whether a battle repeats exactly. Most tests build a world, pick the minds and call
 * tickAndShow, which returns true once no thinking robot is left, then read the world and the
 * RecordingDisplay. FnMinds takes a lambda, while TDirectMinds calls the function stored in each
 * robot. Two tests go below that level and pass their own TFrame through single phases or runTick.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "engine/ranking.h"
#include "fixture.h"

namespace quarvex::test {
namespace {

TEST(Tick, EmptyTableEndsTheRun) {
    auto world = makeWorld();
    world->classifica.kind[0] = "a.so";
    world->classifica.kind[1] = "b.so";
    world->classifica.lastdeath[1] = 9;
    RecordingDisplay display;
    FnMinds minds;
    EXPECT_TRUE(tickAndShow(*world, display, minds));
    EXPECT_EQ(world->cycle, 1);
    EXPECT_EQ(display.cycles, (std::vector<int32_t>{1}));
    EXPECT_EQ(display.counts, (std::vector<int32_t>{0}));
    EXPECT_EQ(display.stops, 1);
    ASSERT_EQ(display.rankings.size(), 1u);
    // The ranking was sorted before it was shown, and the world's copy too.
    EXPECT_EQ(display.rankings[0].kind[0], "b.so");
    EXPECT_EQ(display.rankings[0].lastdeath[0], 9);
    EXPECT_EQ(world->classifica.kind[0], "b.so");
    // A missing stopClock would give end() and fail the comparison. A missing showRanking would
    // pass it, which is why the last log entry is checked as well.
    const auto stop = std::find(display.log.begin(), display.log.end(), "stopClock");
    const auto show = std::find(display.log.begin(), display.log.end(), "showRanking");
    EXPECT_LT(stop, show);
    EXPECT_EQ(display.log.back(), "showRanking");
}

TEST(Tick, OnlySourcesEndTheRunAfterTheirUpkeepAndGain) {
    auto world = makeWorld();
    placeRobots(*world, {{.x = 100, .energy = 50, .src = true}, {.x = 300, .energy = 70, .src = true}});
    RecordingDisplay display;
    FnMinds minds;
    EXPECT_TRUE(tickAndShow(*world, display, minds));
    EXPECT_TRUE(minds.calls.empty());
    EXPECT_EQ(display.stops, 1);
    EXPECT_EQ(display.rankings.size(), 1u);
    // 50 - 1 - 0.2 + 1 is about 49.8. The casts repeat the order of rounding: 0.2 comes off in
    // double, the result goes back to float, and only then is the gain of 1 added.
    const float e0 = static_cast<float>(static_cast<double>(50.0f - 1.0f) - 0.2) + 1.0f;
    EXPECT_EQ(bits(world->robots[0].energy), bits(e0));
    EXPECT_EQ(world->robots[1].charge, 1.0f);

    // Step after the end runs a full tick and shows the ranking again.
    EXPECT_TRUE(tickAndShow(*world, display, minds));
    EXPECT_EQ(world->cycle, 2);
    EXPECT_EQ(display.stops, 2);
    EXPECT_EQ(display.rankings.size(), 2u);
}

// The mind spends everything in tick 2, after that tick's removal, so the robot is still in the
// table when the tick returns false. Tick 3 removes it, records 3 as its last death and ends the
// run.
TEST(Tick, RunEndsTheTickAfterTheLastThinkerFallsBelowOne) {
    auto world = makeWorld();
    placeRobots(*world, {{.x = 100, .energy = 30}, {.x = 300, .energy = 70, .src = true}});
    charged(world->robots[0]);
    world->classifica.kind[3] = "kind.so";
    RecordingDisplay display;
    FnMinds minds([&](int, TBrain& b) {
        // Reads the cycle while the tick is running, so it relies on the cycle being advanced
        // before the minds are called.
        if (world->cycle == 2) b.turnp = 40.0f;  // spends it all
    });
    EXPECT_FALSE(tickAndShow(*world, display, minds));
    EXPECT_FALSE(tickAndShow(*world, display, minds));
    EXPECT_LT(world->robots[0].energy, 1.0f);
    EXPECT_EQ(display.stops, 0);
    EXPECT_TRUE(tickAndShow(*world, display, minds));
    EXPECT_EQ(display.stops, 1);
    EXPECT_EQ(robotCount(*world), 1);
    ASSERT_EQ(display.rankings.size(), 1u);
    EXPECT_EQ(display.rankings[0].kind[0], "kind.so");
    EXPECT_EQ(display.rankings[0].lastdeath[0], 3);
}

// The frame carries the cycle, the count and the end of the run from the phases to showFrame. No
// status or picture was put into it, so the display receives neither.
TEST(Tick, PhasesRunAloneAsInTheTick) {
    auto world = makeWorld();
    placeRobots(*world, {{.x = 100, .y = 100}});
    TFrame frame;
    startTick(*world, frame);
    EXPECT_EQ(world->cycle, 1);
    EXPECT_EQ(frame.cycle, 1);
    countRobots(*world, frame);
    EXPECT_EQ(frame.robotCount, 1);
    statusRefresh(*world, frame);  // nothing selected
    EXPECT_FALSE(frame.hasStatus);
    // Sets ended although one robot is still in the table.
    endOfRun(*world, frame);
    EXPECT_TRUE(frame.ended);
    RecordingDisplay display;
    showFrame(frame, display, &display);
    EXPECT_EQ(display.counts, (std::vector<int32_t>{1}));
    EXPECT_TRUE(display.statusOf.empty());
    EXPECT_TRUE(display.frames.empty());
    EXPECT_EQ(display.stops, 1);
    EXPECT_EQ(display.rankings.size(), 1u);
}

// Minds called through their stored entry, the way plug-ins are.
std::vector<std::pair<const void*, int>> gCalls;
void countingMind(void* brain) {
    auto* b = static_cast<TBrain*>(brain);
    // The count is recorded before it is raised, so a robot's first call shows 0.
    gCalls.emplace_back(brain, b->memory[0].i);
    b->memory[0].i += 1;
}
// -1 cannot be mistaken for a count from countingMind, and the block is left unchanged.
void otherMind(void* brain) { gCalls.emplace_back(brain, -1); }

// Slot 1 is a source and is passed over, slot 3 is called although it is recharging, and slot 4
// lies behind the end mark. The second round finds the counts of the first still in memory.
TEST(Tick, DirectMindsCallsEveryThinkingRobotWithItsOwnBlock) {
    auto world = makeWorld();
    placeLine(*world, 4, 50, 100, 40);
    for (int i = 0; i < 4; ++i) world->robots[i].mindfn = countingMind;
    world->robots[1].src = true;
    world->robots[2].mindfn = otherMind;
    world->robots[3].recharging = true;
    world->robots[4].mindfn = countingMind;  // behind the end of the table
    // The list is global and outlives a test, so calls from earlier ones have to be dropped.
    gCalls.clear();
    TDirectMinds minds;
    minds.callMinds(*world);
    minds.callMinds(*world);
    const std::vector<std::pair<const void*, int>> expected = {
        {&world->robots[0].brain, 0}, {&world->robots[2].brain, -1}, {&world->robots[3].brain, 0},
        {&world->robots[0].brain, 1}, {&world->robots[2].brain, -1}, {&world->robots[3].brain, 1},
    };
    EXPECT_EQ(gCalls, expected);
    // The brain lies at the very start of the robot record, so both have the same address.
    EXPECT_EQ(static_cast<const void*>(&world->robots[0].brain), static_cast<const void*>(&world->robots[0]));
}

// A small battle of a grellox-like mind against a timid one.
void hunter(void* brain) {
    auto* b = static_cast<TBrain*>(brain);
    if (b->sendist < 200.0f) {
        if (b->col != b->sencol && b->sennrg > 0.0f) b->act = -1;
        // Not the opposite of the test above: a target of another colour with energy 0.5 meets
        // both, so the robot acts on it and also turns and moves on.
        if (b->col == b->sencol || b->sennrg < 1.0f) {
            b->turnp = 0.15f;
            b->fwd = 2;
        }
        return;
    }
    // A robot that stands still and was hit ends up with 0.2, because the hit branch below
    // overwrites this turn.
    if (b->vel == 0.0f) b->turnp = 0.79f;
    if (b->hit == 0.0f)
        b->fwd = 2;
    else
        b->turnp = 0.2f;
}
void timid(void* brain) {
    auto* b = static_cast<TBrain*>(brain);
    // Counts its own calls in memory, which drives the pattern below: an unhurt robot turns on
    // calls 7 and 14, and on call 21 it also changes colour.
    ++b->memory[1].i;
    if (b->hit != 0.0f) {
        b->back = 3;
        b->strafem = 2;
        b->act = 17;
    } else if (b->memory[1].i % 7 == 0) {
        b->turnm = 0.5f;
        b->strafep = 3;
        if (b->memory[1].i % 21 == 0) b->newcol = 0x00FF00FF;
    } else {
        b->fwd = 1;
    }
}

// Plays a fixed battle and returns a hash of the final table. When counts is not null, the robot
// count after each tick is appended to it.
uint64_t battle(int ticks, std::vector<int>* counts) {
    auto world = makeWorld();
    int slot = 0;
    for (int row = 0; row < 5; ++row) {
        for (int col = 0; col < 6; ++col, ++slot) {
            // Slots 3, 10, 17 and 24 are sources, which leaves 26 thinking robots out of 30.
            const bool src = slot % 7 == 3;
            // Every value follows from the slot, row and column, with nothing random, so each call
            // starts from the same world.
            RobotSpec s{.x = 40.0f + 75.0f * col,
                        .y = 60.0f + 55.0f * row,
                        .heading = 0.37f * static_cast<float>(slot),
                        .energy = src ? 300.0f : 150.0f + 10.0f * static_cast<float>(slot % 5),
                        .src = src,
                        .colour = slot % 2 ? kRed : kBlue,
                        .name = slot % 2 ? "hunter.so" : "timid.so"};
            placeRobot(*world, slot, s);
            world->robots[slot].mindfn = slot % 2 ? hunter : timid;
        }
    }
    world->classifica.kind[0] = "hunter.so";
    world->classifica.kind[1] = "timid.so";
    world->selected = 4;
    RecordingDisplay display;
    TDirectMinds minds;
    for (int t = 0; t < ticks; ++t) {
        // The result is ignored on purpose of length: the battle runs all its ticks even if the
        // run ends earlier.
        tickAndShow(*world, display, minds);
        if (counts) counts->push_back(robotCount(*world));
    }
    return hashTable(*world);
}

TEST(Tick, SameScenarioSameTable) {
    std::vector<int> counts;
    const uint64_t first = battle(400, &counts);
    const uint64_t second = battle(400, nullptr);
    EXPECT_EQ(first, second);
    // The scenario does something: robots die over the run.
    EXPECT_EQ(counts.front(), 30);
    EXPECT_LT(counts.back(), 30);
    // One tick fewer must give another hash, which shows that the hash notices a change in the
    // table and that the battle has not frozen.
    EXPECT_NE(battle(399, nullptr), first);
}


// Takes the brain words asked for right after the minds were called, as a
// reference for what the tick keeps.
class SnapshotMinds : public FnMinds {
public:
    using FnMinds::FnMinds;
    // The base class finishes first, so the minds are done when the words are copied. The copy is
    // taken before the tick carries out any command.
    void finishMinds(TWorld& world) override {
        FnMinds::finishMinds(world);
        snapshot.wantsBrainWords = wanted;
        keepBrainWords(world, snapshot);
    }
    // A view that owns nothing: the list it points to has to outlive the ticks.
    std::span<const int> wanted;
    TFrame snapshot;
};

// The brain words a tick keeps are every robot's block as its mind left
// it, whatever the robots before it did with their commands: attacks,
// signals, moves, turns and colour changes write no other robot's block.
TEST(Tick, KeptBrainWordsAreTheBlocksAsTheMindsLeftThem) {
    std::vector<int> everyWord(size_t(sizeof(TBrain) / 4));
    for (size_t w = 0; w < everyWord.size(); ++w) everyWord[w] = int(w);
    // The lists cover a selection with gaps, the whole block, a descending order, and one with -1,
    // which is no word of a block. The test asks only that both copies agree, not what such an
    // index yields.
    const std::vector<std::vector<int>> asks = {
        {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 100, 101, 102, 103, 104, 105, 106, 107},
        everyWord,
        {107, 7, 1},
        {-1, 5, 108},
    };
    for (const std::vector<int>& ask : asks) {
        SCOPED_TRACE(ask.size());
        auto world = makeWorld();
        placeLine(*world, 6, 100.0f, 150.0f, 12.0f);
        world->robots[2].src = true;
        for (int i = 0; i < 6; ++i) charged(world->robots[i]);
        SnapshotMinds minds([](int slot, TBrain& b) {
            // Each robot turns to and acts on its neighbours, moves, and
            // writes over senses of its own.
            b.senid = float((slot + 1) % 6);
            b.sennrg = 50.0f;
            b.act = slot % 2 ? QUARVEX_ACT_ATTACK : 3;
            b.fwd = 2;
            b.strafep = slot % 3;
            b.turnp = 0.1f * float(slot);
            b.newcol = slot == 4 ? kBlue : 0;
            b.nrg = 7.5f * float(slot);
            b.hit = 1.0f;
            // Marks the block with its slot, 0xABCD0004 for slot 4, so words taken from another
            // robot's block would show.
            b.memory[3].u = 0xABCD0000u + uint32_t(slot);
        });
        minds.wanted = ask;
        TFrame frame;
        frame.wantsBrainWords = ask;
        for (int tick = 0; tick < 3; ++tick) {
            runTick(*world, frame, minds);
            // Two empty lists would be equal and prove nothing, so there must be words to compare.
            ASSERT_FALSE(minds.snapshot.brainWords.empty());
            EXPECT_EQ(frame.brainWords, minds.snapshot.brainWords) << "tick " << tick;
        }
    }
}

}  // namespace
}  // namespace quarvex::test
