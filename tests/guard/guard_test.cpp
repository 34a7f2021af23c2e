#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "guard_scene.h"
#include "plugin/bind_mind.h"
#include "plugin/guard/guarded_minds.h"

namespace quarvex::test {
namespace {

using ::testing::MatchesRegex;

constexpr int32_t kRed = 0x0000FF, kBlue = 0xFF0000, kGreen = 0x00FF00, kYellow = 0x00FFFF, kWhite = 0xFFFFFF,
                  kMagenta = 0xFF00FF;
constexpr int32_t kColours[] = {kRed, kBlue, kGreen};

// The program's own time limit: a busy test machine (sanitizers, many
// tests at once, two cores) must not make a well-behaved worker miss it.
TGuardOptions testOptions() {
    TGuardOptions options;
    options.timeLimit = 1.0;
    return options;
}

TBinding bindOrFail(TMindHost& host, const std::string& path, const std::string& name) {
    TRecordedMessages messages;
    const auto binding = host.bindMind(path, name, messages);
    EXPECT_TRUE(binding.has_value()) << name;
    for (const auto& m : messages.shown) ADD_FAILURE() << name << ": " << m.caption << ": " << m.text;
    return binding.value_or(TBinding{});
}

void noMind(void*) {}

// The libraries of one side of a comparison: fresh copies, so that the
// counter starts from zero on both sides. bind() may run again for a new
// population.
struct TKinds {
    std::string grelloxPath = freshCopy(test::grelloxPath(), "grellox.so");
    std::string counterPath = freshCopy(mindPath("counter"), "counter_mind.so");
    std::string chattyPath = freshCopy(mindPath("chatty"), "chatty_mind.so");
    std::string scribblePath = freshCopy(mindPath("scribble"), "scribble_mind.so");
    TBinding grellox, counter, chatty, scribble;

    explicit TKinds(TMindHost& host) { bind(host); }
    void bind(TMindHost& host) {
        grellox = bindOrFail(host, grelloxPath, "grellox.so");
        counter = bindOrFail(host, counterPath, "counter_mind.so");
        chatty = bindOrFail(host, chattyPath, "chatty_mind.so");
        scribble = bindOrFail(host, scribblePath, "scribble_mind.so");
    }
};

// Interleaved kinds, a source among them, robots of one library apart from
// each other in the table.
void populateMixed(TWorld& world, const TKinds& k) {
    int slot = 0;
    for (int i = 0; i < 6; ++i) place(world, slot++, "grellox.so", k.grellox, kRed);
    for (int i = 0; i < 4; ++i) place(world, slot++, "counter_mind.so", k.counter, kBlue);
    place(world, slot++, "grellox.so", k.grellox, kGreen, true);
    for (int i = 0; i < 4; ++i) place(world, slot++, "grellox.so", k.grellox, kRed);
    for (int i = 0; i < 3; ++i) place(world, slot++, "chatty_mind.so", k.chatty, kYellow);
    for (int i = 0; i < 2; ++i) place(world, slot++, "counter_mind.so", k.counter, kBlue);
    // Minds whose memory changes every tick.
    for (int i = 0; i < 3; ++i) place(world, slot++, "scribble_mind.so", k.scribble, kMagenta);
}

// The mixed population in process and guarded, side by side.
struct TSideBySide {
    TSideBySide() : guarded(testOptions()), directKinds(direct), guardedKinds(guarded) {
        populateMixed(*directWorld, directKinds);
        populateMixed(*guardedWorld, guardedKinds);
    }
    // n ticks on both sides; a fault of the guard's is a failure.
    void run(int n) {
        runTicks(*directWorld, direct, n);
        runTicks(*guardedWorld, guarded, n);
        for (const TMindFault& fault : guarded.takeFaults()) ADD_FAILURE() << describeFault(fault);
    }
    std::string difference() const { return tableDifference(*directWorld, *guardedWorld); }

    TInProcessMinds direct;
    TGuardedMinds guarded;
    TKinds directKinds, guardedKinds;
    std::unique_ptr<TWorld> directWorld = std::make_unique<TWorld>();
    std::unique_ptr<TWorld> guardedWorld = std::make_unique<TWorld>();
};

TEST(GuardedMinds, MatchInProcessMindsBitForBitAcrossPopulations) {
    TInProcessMinds direct;
    TGuardedMinds guarded(testOptions());
    TKinds directKinds(direct), guardedKinds(guarded);
    auto directWorld = std::make_unique<TWorld>();
    auto guardedWorld = std::make_unique<TWorld>();

    for (int population = 0; population < 2; ++population) {
        // A second population binds the same files again: the counter goes
        // on from where the first left it, on both sides.
        if (population == 1) {
            directKinds.bind(direct);
            guardedKinds.bind(guarded);
        }
        for (int i = 0; i < kMaxRobots; ++i) {
            directWorld->robots[i].reset();
            guardedWorld->robots[i].reset();
        }
        populateMixed(*directWorld, directKinds);
        populateMixed(*guardedWorld, guardedKinds);
        directWorld->cycle = guardedWorld->cycle = 0;

        for (int tick = 0; tick < 60; ++tick) {
            runTicks(*directWorld, direct, 1);
            runTicks(*guardedWorld, guarded, 1);
            for (const TMindFault& fault : guarded.takeFaults()) ADD_FAILURE() << describeFault(fault);
            ASSERT_EQ(tableDifference(*directWorld, *guardedWorld), "")
                << "population " << population << ", cycle " << guardedWorld->cycle;
        }
    }
    // The robots really did think: the counter's robots count their calls.
    EXPECT_EQ(guardedWorld->robots[6].brain.memory[1].i, 60);
}

// Changes both tables get between ticks: the guard sends a worker only the
// parts of a block that differ from what it left there, so every way a
// block can come to hold something else must still reach the worker.
struct TTableChange {
    const char* name;
    // step: 0 at the first change, 1 at the second.
    void (*apply)(TWorld& world, const TWorld& early, int step);
};

void dropRobots(TWorld& world, int from, int count) {
    for (int i = from; i + count < kMaxRobots; ++i) world.robots[i] = world.robots[i + count];
    for (int i = kMaxRobots - count; i < kMaxRobots; ++i) world.robots[i].reset();
}

const TTableChange kTableChanges[] = {
    // Every block goes back to what it held ticks ago.
    {"rewind", [](TWorld& world, const TWorld& early, int) { world = early; }},
    // Robots move down the table over the dead, into other robots' blocks.
    {"robots move down", [](TWorld& world, const TWorld&, int) { dropRobots(world, 1, 3); }},
    // Fewer robots for a while, then more again: blocks left unused in
    // between come back into use.
    {"shrink then grow",
     [](TWorld& world, const TWorld& early, int step) {
         if (step == 0) {
             for (int i = 2; i < kMaxRobots; ++i) world.robots[i].reset();
         } else {
             world = early;
         }
     }},
    // A word the mind never writes, changed by the host alone.
    {"host writes the senses",
     [](TWorld& world, const TWorld&, int) {
         for (int i = 0; i < kMaxRobots && world.robots[i].occupied(); ++i) world.robots[i].brain.ear = 17.0f + i;
     }},
};

TEST(GuardedMinds, MatchInProcessMindsWhenTheTableChangesBetweenTicks) {
    for (const TTableChange& change : kTableChanges) {
        SCOPED_TRACE(change.name);
        TSideBySide sides;
        std::unique_ptr<TWorld> directEarly, guardedEarly;
        for (int tick = 0; tick < 30; ++tick) {
            if (tick == 3) {
                directEarly = std::make_unique<TWorld>(*sides.directWorld);
                guardedEarly = std::make_unique<TWorld>(*sides.guardedWorld);
            }
            if (tick == 10 || tick == 20) {
                change.apply(*sides.directWorld, *directEarly, tick / 10 - 1);
                change.apply(*sides.guardedWorld, *guardedEarly, tick / 10 - 1);
            }
            sides.run(1);
            ASSERT_EQ(sides.difference(), "") << "cycle " << sides.guardedWorld->cycle;
        }
    }
}

// Robots die one after another while minds that write every word of
// their blocks go on thinking: each death moves the robots behind it down
// the table, and each must keep its own words, in one library and across
// several.
TEST(GuardedMinds, MatchInProcessMindsWhileRobotsDieAndMoveDown) {
    struct TLayout {
        const char* name;
        int libraries;  // scribble libraries the robots take turns in
    };
    for (const TLayout layout : {TLayout{"one library", 1}, TLayout{"three libraries", 3}}) {
        SCOPED_TRACE(layout.name);
        TInProcessMinds direct;
        TGuardedMinds guarded(testOptions());
        std::vector<TBinding> directMinds, guardedMinds;
        for (int lib = 0; lib < layout.libraries; ++lib) {
            const std::string name = "scribble" + std::to_string(lib) + ".so";
            directMinds.push_back(bindOrFail(direct, freshCopy(mindPath("scribble"), name), name));
            guardedMinds.push_back(bindOrFail(guarded, freshCopy(mindPath("scribble"), name), name));
        }
        auto directWorld = std::make_unique<TWorld>();
        auto guardedWorld = std::make_unique<TWorld>();
        constexpr int kRobots = 40;
        for (int slot = 0; slot < kRobots; ++slot) {
            const int lib = slot % layout.libraries;
            const std::string name = "scribble" + std::to_string(lib) + ".so";
            place(*directWorld, slot, name, directMinds[lib], kColours[lib]);
            place(*guardedWorld, slot, name, guardedMinds[lib], kColours[lib]);
            // Every third robot dies early, a few at a time and some together.
            const float energy = slot % 3 == 0 ? 2.0f + 1.2f * static_cast<float>(slot / 3) : 300.0f;
            directWorld->robots[slot].energy = guardedWorld->robots[slot].energy = energy;
        }
        for (int tick = 0; tick < 25; ++tick) {
            runTicks(*directWorld, direct, 1);
            runTicks(*guardedWorld, guarded, 1);
            for (const TMindFault& fault : guarded.takeFaults()) ADD_FAILURE() << describeFault(fault);
            ASSERT_EQ(tableDifference(*directWorld, *guardedWorld), "") << "cycle " << guardedWorld->cycle;
        }
        // Robots really died, and the survivors moved down over them.
        EXPECT_LT(robotCount(*guardedWorld), kRobots - 10);
    }
}

// One guard thinks for two battles in turn, each at the same cycle as the
// other: what it left in a worker's blocks after one battle's tick says
// nothing about the other's robots.
TEST(GuardedMinds, MatchInProcessMindsServingTwoBattlesInTurn) {
    TInProcessMinds direct;
    TGuardedMinds guarded(testOptions());
    const std::string path = freshCopy(mindPath("scribble"), "scribble_mind.so");
    const TBinding directMind = bindOrFail(direct, path, "scribble_mind.so");
    const TBinding guardedMind = bindOrFail(guarded, path, "scribble_mind.so");
    std::vector<std::unique_ptr<TWorld>> directWorlds, guardedWorlds;
    for (int battle = 0; battle < 2; ++battle) {
        directWorlds.push_back(std::make_unique<TWorld>());
        guardedWorlds.push_back(std::make_unique<TWorld>());
        for (int slot = 0; slot < 12; ++slot) {
            place(*directWorlds.back(), slot, "scribble_mind.so", directMind, kRed);
            place(*guardedWorlds.back(), slot, "scribble_mind.so", guardedMind, kRed);
            // The battles' blocks differ from the start.
            directWorlds.back()->robots[slot].brain.memory[battle].u =
                guardedWorlds.back()->robots[slot].brain.memory[battle].u = 7u + slot;
        }
    }
    for (int tick = 0; tick < 6; ++tick) {
        for (int battle = 0; battle < 2; ++battle) {
            runTicks(*directWorlds[battle], direct, 1);
            runTicks(*guardedWorlds[battle], guarded, 1);
            for (const TMindFault& fault : guarded.takeFaults()) ADD_FAILURE() << describeFault(fault);
            ASSERT_EQ(tableDifference(*directWorlds[battle], *guardedWorlds[battle]), "")
                << "battle " << battle << ", cycle " << guardedWorlds[battle]->cycle;
        }
    }
}

// A process's state as /proc shows it: 'T' while stopped.
char processState(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t close = line.rfind(')');
    return close == std::string::npos || close + 2 >= line.size() ? '?' : line[close + 2];
}

// Waits up to two seconds for every worker to be stopped, or for none to be.
bool workersStopped(const TGuardedMinds& guarded, bool stopped) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (;;) {
        bool all = true;
        for (const pid_t pid : guarded.workerPids()) all = all && (processState(pid) == 'T') == stopped;
        if (all) return true;
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// At rest every worker is stopped, whatever its library would do in the
// meantime; the next tick or bind lets them go on, and the battle goes on
// exactly as without the rests.
TEST(GuardedMinds, RestStopsEveryWorkerUntilTheMindsAreNeeded) {
    TSideBySide sides;
    ASSERT_EQ(sides.guarded.workerPids().size(), 4u);
    for (int round = 0; round < 3; ++round) {
        sides.run(4);
        ASSERT_EQ(sides.difference(), "") << "round " << round;
        EXPECT_TRUE(workersStopped(sides.guarded, false)) << "round " << round;
        sides.guarded.rest();
        EXPECT_TRUE(workersStopped(sides.guarded, true)) << "round " << round;
    }
    // Binding the libraries again keeps their workers, and wakes them.
    sides.guardedKinds.bind(sides.guarded);
    EXPECT_TRUE(workersStopped(sides.guarded, false));
    sides.guarded.rest();
    sides.run(1);
    EXPECT_EQ(sides.difference(), "");
}

TEST(GuardedMinds, RebindingKeepsTheWorkerAndTheLibrarysVariables) {
    TGuardedMinds guarded(testOptions());
    const std::string path = freshCopy(mindPath("counter"), "counter_mind.so");
    const TBinding first = bindOrFail(guarded, path, "counter_mind.so");
    EXPECT_NE(first.lib, nullptr);
    EXPECT_EQ(first.mindfn, nullptr);

    auto world = std::make_unique<TWorld>();
    place(*world, 0, "counter_mind.so", first, kBlue);
    place(*world, 1, "counter_mind.so", first, kBlue);
    guarded.callMinds(*world);
    guarded.callMinds(*world);
    EXPECT_EQ(world->robots[1].brain.memory[0].i, 4);

    const TBinding again = bindOrFail(guarded, path, "counter_mind.so");
    EXPECT_EQ(again, first);
    world->robots[0].reset();
    world->robots[1].reset();
    place(*world, 0, "counter_mind.so", again, kBlue);
    guarded.callMinds(*world);
    EXPECT_EQ(world->robots[0].brain.memory[0].i, 5);
}

struct TBadMind {
    const char* name;
    const char* cause;   // the host's finding
    const char* report;  // regular expression for what the worker said, "" for nothing
};

void PrintTo(const TBadMind& bad, std::ostream* os) { *os << bad.name; }

class BadMind : public ::testing::TestWithParam<TBadMind> {};

// The bad library's robots sit in the middle of the table; the reference is
// the same table in this process with those robots given a mind that does
// nothing.
constexpr bool kSanitizedBuild =
#ifdef QUARVEX_SANITIZED_BUILD
    true;
#else
    false;
#endif

TEST_P(BadMind, FaultsOnlyItsOwnLibrary) {
    const TBadMind& bad = GetParam();
    if (kSanitizedBuild && std::string(bad.name) == "hog")
        GTEST_SKIP() << "a sanitized worker has no address-space limit";
    const std::string badName = std::string(bad.name) + "_mind.so";

    TInProcessMinds direct;
    TGuardedMinds guarded(testOptions());
    const TKinds directKinds(direct), guardedKinds(guarded);
    const TBinding badBinding = bindOrFail(guarded, mindPath(bad.name), badName);
    const TBinding doesNothing{nullptr, &noMind};

    auto fill = [&](TWorld& world, const TKinds& k, const TBinding& badOne) {
        int slot = 0;
        for (int i = 0; i < 4; ++i) place(world, slot++, "grellox.so", k.grellox, kRed);
        for (int i = 0; i < 2; ++i) place(world, slot++, "counter_mind.so", k.counter, kBlue);
        for (int i = 0; i < 2; ++i) place(world, slot++, badName, badOne, kWhite);
        for (int i = 0; i < 2; ++i) place(world, slot++, "grellox.so", k.grellox, kGreen);
        place(world, slot++, "counter_mind.so", k.counter, kBlue);
    };
    auto reference = std::make_unique<TWorld>();
    auto world = std::make_unique<TWorld>();
    fill(*reference, directKinds, doesNothing);
    fill(*world, guardedKinds, badBinding);

    runTicks(*reference, direct, 25);
    runTicks(*world, guarded, 25);

    EXPECT_EQ(tableDifference(*reference, *world), "");
    EXPECT_TRUE(guarded.faulted(badBinding.lib));
    EXPECT_FALSE(guarded.faulted(guardedKinds.grellox.lib));
    EXPECT_FALSE(guarded.faulted(guardedKinds.counter.lib));

    const auto faults = guarded.takeFaults();
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0].plugin, badName);
    EXPECT_EQ(faults[0].cycle, 1);
    EXPECT_EQ(faults[0].slot, 6);
    EXPECT_EQ(faults[0].cause, bad.cause);
    EXPECT_THAT(faults[0].workerReport, MatchesRegex(bad.report));
    EXPECT_EQ(describeFault(faults[0]), badName + ": cycle 1, slot 6: " + faultReason(faults[0]));

    TRecordedMessages messages;
    showFaults(faults, messages);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "La dll su riportata ha smesso di funzionare!\n" + faultReason(faults[0]));
    EXPECT_EQ(messages.shown[0].caption, badName);
}

INSTANTIATE_TEST_SUITE_P(Guarded, BadMind,
                         ::testing::Values(TBadMind{"null", "SIGSEGV", ""}, TBadMind{"divzero", "SIGFPE", ""},
                                           TBadMind{"loop", "time limit", ""}, TBadMind{"hog", "SIGSEGV", ""},
                                           TBadMind{"fork", "SIGSYS", "clone|fork|vfork"},
                                           TBadMind{"exit", "exit 3", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// A library whose second robot faults: the fault names that robot, the
// library's blocks stay as they were, later ticks add no fault, and binding
// the library again (a new population) gives it a new worker.
class TrapFixture : public ::testing::Test {
protected:
    void SetUp() override {
        path = freshCopy(mindPath("trap"), "trap_mind.so");
        grellox = bindOrFail(guarded, grelloxPath(), "grellox.so");
        trap = bindOrFail(guarded, path, "trap_mind.so");
        place(*world, 0, "grellox.so", grellox, kRed);
        for (int slot = 1; slot <= 3; ++slot) place(*world, slot, "trap_mind.so", trap, kBlue);
        world->robots[2].brain.memory[0].i = 0x51;
        world->cycle = 7;
    }

    QuarvexBrain block(int slot) const { return world->robots[slot].brain; }

    TGuardedMinds guarded{testOptions()};
    std::string path;
    TBinding grellox, trap;
    std::unique_ptr<TWorld> world = std::make_unique<TWorld>();
};

TEST_F(TrapFixture, FaultNamesTheRobotAndLeavesTheLibrarysBlocksUntouched) {
    QuarvexBrain before[3] = {block(1), block(2), block(3)};
    guarded.callMinds(*world);

    const auto faults = guarded.takeFaults();
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0].slot, 2);
    EXPECT_EQ(faults[0].cycle, 7);
    EXPECT_EQ(faults[0].cause, "SIGSEGV");
    for (int slot = 1; slot <= 3; ++slot) {
        const QuarvexBrain now = block(slot);
        EXPECT_EQ(std::memcmp(&now, &before[slot - 1], sizeof now), 0) << "slot " << slot;
    }
    // grellox went on thinking: nothing in sight and no movement last tick.
    EXPECT_EQ(world->robots[0].brain.fwd, 2);

    world->robots[0].brain.fwd = 0;
    guarded.callMinds(*world);
    EXPECT_TRUE(guarded.takeFaults().empty());
    EXPECT_EQ(world->robots[0].brain.fwd, 2);
    EXPECT_EQ(world->robots[1].brain.memory[1].i, 0);
}

// A library that faults in a tick changes none of its robots in that tick,
// however many it has and wherever the fault falls: also when the minds
// before the faulting one have long returned (a guard that takes blocks
// back as their minds return must put them back).
TEST(GuardedMinds, AFaultLateInATickChangesNoneOfTheLibrarysRobots) {
    struct TCase {
        const char* name;
        int robots;
        int faulting;  // the robot whose mind thinks long, then crashes
    };
    const TCase cases[] = {{"early among a few", 40, 20}, {"late among many", 150, 130}, {"the last robot", 200, 199}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TGuardedMinds guarded(testOptions());
        const std::string path = freshCopy(mindPath("trap"), "trap_mind.so");
        const TBinding trap = bindOrFail(guarded, path, "trap_mind.so");
        auto world = std::make_unique<TWorld>();
        for (int slot = 0; slot < c.robots; ++slot) place(*world, slot, "trap_mind.so", trap, kBlue);
        // A tick that goes well first, so that the blocks hold the library's
        // own words (and the worker is warm) when the fault comes.
        guarded.callMinds(*world);
        ASSERT_TRUE(guarded.takeFaults().empty());
        world->robots[c.faulting].brain.memory[0].i = 0x52;
        auto before = std::make_unique<TWorld>(*world);
        world->cycle = 9;

        guarded.callMinds(*world);
        const auto faults = guarded.takeFaults();
        ASSERT_EQ(faults.size(), 1u);
        EXPECT_EQ(faults[0].slot, c.faulting);
        EXPECT_EQ(faults[0].cause, "SIGSEGV");
        for (int slot = 0; slot < c.robots; ++slot) {
            const QuarvexBrain was = before->robots[slot].brain, now = world->robots[slot].brain;
            EXPECT_EQ(std::memcmp(&now, &was, sizeof now), 0) << "slot " << slot;
        }
    }
}

TEST_F(TrapFixture, BindingAFaultedLibraryAgainStartsANewWorker) {
    guarded.callMinds(*world);
    ASSERT_EQ(guarded.takeFaults().size(), 1u);
    ASSERT_TRUE(guarded.faulted(trap.lib));

    const TBinding again = bindOrFail(guarded, path, "trap_mind.so");
    EXPECT_FALSE(guarded.faulted(again.lib));
    for (int slot = 1; slot <= 3; ++slot) {
        world->robots[slot].reset();
        place(*world, slot, "trap_mind.so", again, kBlue);
    }
    guarded.callMinds(*world);
    for (const auto& f : guarded.takeFaults()) ADD_FAILURE() << describeFault(f);
    for (int slot = 1; slot <= 3; ++slot) EXPECT_EQ(world->robots[slot].brain.memory[1].i, 1);

    // And it can fault again in the new run, once more with a message.
    world->robots[3].brain.memory[0].i = 0x51;
    guarded.callMinds(*world);
    const auto faults = guarded.takeFaults();
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0].slot, 3);
}

TEST(GuardedMinds, LibrariesFaultingInOneTickAreEachReported) {
    TGuardedMinds guarded(testOptions());
    const TBinding null = bindOrFail(guarded, mindPath("null"), "null_mind.so");
    const TBinding divzero = bindOrFail(guarded, mindPath("divzero"), "divzero_mind.so");
    const TBinding counter = bindOrFail(guarded, freshCopy(mindPath("counter"), "c.so"), "c.so");
    auto world = std::make_unique<TWorld>();
    place(*world, 0, "counter_mind.so", counter, kBlue);
    place(*world, 1, "divzero_mind.so", divzero, kRed);
    place(*world, 2, "null_mind.so", null, kRed);
    place(*world, 3, "counter_mind.so", counter, kBlue);
    guarded.callMinds(*world);

    const auto faults = guarded.takeFaults();
    ASSERT_EQ(faults.size(), 2u);
    EXPECT_EQ(faults[0].plugin, "divzero_mind.so");
    EXPECT_EQ(faults[0].slot, 1);
    EXPECT_EQ(faults[0].cause, "SIGFPE");
    EXPECT_EQ(faults[1].plugin, "null_mind.so");
    EXPECT_EQ(faults[1].slot, 2);
    EXPECT_EQ(faults[1].cause, "SIGSEGV");
    EXPECT_EQ(world->robots[3].brain.memory[0].i, 2);
}

struct TNotAPlugin {
    const char* label;
    std::string path;
};

TEST(GuardedMinds, BindingFailuresGiveTheLoadersMessage) {
    const TNotAPlugin cases[] = {
        {"text file", std::string(GUARD_MINDS_DIR) + "/../CTestTestfile.cmake"},
        {"export in the wrong case", mindPath("wrong_case")},
        {"missing file", std::string(GUARD_MINDS_DIR) + "/no_such_mind.so"},
    };
    TGuardedMinds guarded(testOptions());
    for (const auto& c : cases) {
        TRecordedMessages messages;
        EXPECT_FALSE(guarded.bindMind(c.path, "caption.so", messages).has_value()) << c.label;
        ASSERT_EQ(messages.shown.size(), 1u) << c.label;
        EXPECT_EQ(messages.shown[0].text, "La dll su riportata non e' di tipo Quarvex!");
        EXPECT_EQ(messages.shown[0].caption, "caption.so");
    }
    // A good library still binds afterwards.
    bindOrFail(guarded, grelloxPath(), "grellox.so");

    // So does nothing when the worker program is missing.
    TGuardOptions missing = testOptions();
    missing.workerPath = "/nonexistent/quarvex-mindhost";
    TGuardedMinds broken(missing);
    TRecordedMessages messages;
    EXPECT_FALSE(broken.bindMind(grelloxPath(), "grellox.so", messages).has_value());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].caption, "grellox.so");
}

TEST(GuardedMinds, WorkerAddressSpaceIsLimited) {
    if (kSanitizedBuild) GTEST_SKIP() << "a sanitized worker has no address-space limit";
    // chatty_mind asks for 768 MiB without touching it: only the limit can
    // refuse. Each case binds two copies; the second shows what is left.
    constexpr uint64_t MiB = uint64_t{1} << 20;
    struct TCase {
        const char* label;
        uint64_t addressSpace, budget;
        int expected;
        int firstGranted, secondGranted;
    };
    const TCase cases[] = {
        {"per-worker limit below the request", 512 * MiB, 64 * 1024 * MiB, 0, 0, 0},
        {"per-worker limit above it", 4096 * MiB, 64 * 1024 * MiB, 0, 1, 1},
        {"the budget runs out for the second", 1024 * MiB, 1536 * MiB, 0, 1, 0},
        {"the budget shared among the libraries to come", 4096 * MiB, 2048 * MiB, 2, 1, 1},
        {"shared among three, too little for each", 4096 * MiB, 2048 * MiB, 3, 0, 0},
    };
    for (const TCase& c : cases) {
        TGuardOptions options = testOptions();
        options.addressSpace = c.addressSpace;
        options.memoryBudget = c.budget;
        options.expectedLibraries = c.expected;
        TGuardedMinds guarded(options);
        auto world = std::make_unique<TWorld>();
        const TBinding first = bindOrFail(guarded, freshCopy(mindPath("chatty"), "a.so"), "a.so");
        const TBinding second = bindOrFail(guarded, freshCopy(mindPath("chatty"), "b.so"), "b.so");
        place(*world, 0, "a.so", first, kYellow);
        place(*world, 1, "b.so", second, kYellow);
        world->robots[0].brain.memory[3].i = -1;
        world->robots[1].brain.memory[3].i = -1;
        guarded.callMinds(*world);
        EXPECT_TRUE(guarded.takeFaults().empty()) << c.label;
        EXPECT_EQ(world->robots[0].brain.memory[3].i, c.firstGranted) << c.label;
        EXPECT_EQ(world->robots[1].brain.memory[3].i, c.secondGranted) << c.label;
    }
}

TEST(MindFault, ReasonKeepsTheWorkersWordApartFromTheCause) {
    TMindFault fault{"x.so", 4, 2, "SIGSYS", ""};
    EXPECT_EQ(faultReason(fault), "SIGSYS");
    fault.workerReport = syscallName(2);  // open on x86-64, read elsewhere; named either way
    EXPECT_THAT(fault.workerReport, MatchesRegex("[a-z_0-9]+"));
    EXPECT_EQ(faultReason(fault), "SIGSYS (" + fault.workerReport + ", reported by the worker)");
    EXPECT_EQ(faultMessage(fault), std::string(kMindFaultMessage) + "\n" + faultReason(fault));
    EXPECT_EQ(syscallName(100000), "syscall 100000");
}

}  // namespace
}  // namespace quarvex::test
