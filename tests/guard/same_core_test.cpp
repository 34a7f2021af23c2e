// Host and workers on one core, handing off by polling with sched_yield:
// the same results as in process, workers that inherit the core, and
// faults found as soon as they happen, never later than with spinning.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <time.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "guard_scene.h"
#include "plugin/bind_mind.h"
#include "plugin/guard/guarded_minds.h"
#include "plugin/guard/idle_cores.h"

namespace quarvex::test {
namespace {

double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string hostileMind(const std::string& name) { return std::string(HOSTILE_MINDS_DIR) + "/" + name + "_mind.so"; }

// Pins the test's thread to the core it is on, as a run of a tournament is
// pinned, and lets it go again afterwards.
class SameCore : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(sched_getaffinity(0, sizeof saved_, &saved_), 0);
        ASSERT_TRUE(pinToThisCore());
        core = sched_getcpu();
    }
    void TearDown() override { sched_setaffinity(0, sizeof saved_, &saved_); }

    static TGuardOptions options(double timeLimit) {
        TGuardOptions o;
        o.timeLimit = timeLimit;
        o.sameCore = true;
        return o;
    }

    int core = -1;

private:
    cpu_set_t saved_{};
};

TEST_F(SameCore, GuardedMindsMatchInProcessMindsBitForBit) {
    TInProcessMinds direct;
    TGuardedMinds guarded(options(1.0));
    auto directWorld = std::make_unique<TWorld>();
    auto guardedWorld = std::make_unique<TWorld>();
    // Fresh files on each side: the counter counts from zero on both.
    const std::string grellox[2] = {freshCopy(grelloxPath(), "grellox.so"), freshCopy(grelloxPath(), "grellox.so")};
    const std::string counter[2] = {freshCopy(mindPath("counter"), "counter_mind.so"),
                                    freshCopy(mindPath("counter"), "counter_mind.so")};
    TMindHost* hosts[2] = {&direct, &guarded};
    TWorld* worlds[2] = {directWorld.get(), guardedWorld.get()};
    for (int side = 0; side < 2; ++side) {
        TRecordedMessages messages;
        const auto g = hosts[side]->bindMind(grellox[side], "grellox.so", messages);
        const auto c = hosts[side]->bindMind(counter[side], "counter_mind.so", messages);
        ASSERT_TRUE(g && c);
        int slot = 0;
        for (int i = 0; i < 8; ++i) place(*worlds[side], slot++, "grellox.so", *g, 0x0000FF);
        place(*worlds[side], slot++, "grellox.so", *g, 0x00FF00, true);
        for (int i = 0; i < 6; ++i) place(*worlds[side], slot++, "counter_mind.so", *c, 0xFF0000);
    }
    for (int tick = 0; tick < 80; ++tick) {
        runTicks(*directWorld, direct, 1);
        runTicks(*guardedWorld, guarded, 1);
        for (const TMindFault& fault : guarded.takeFaults()) ADD_FAILURE() << describeFault(fault);
        ASSERT_EQ(tableDifference(*directWorld, *guardedWorld), "") << "cycle " << guardedWorld->cycle;
    }
    EXPECT_EQ(guardedWorld->robots[9].brain.memory[1].i, 80);
}

// The worker and whatever it starts stay on the core of the thread that
// started it: every hand-off is a switch on that core.
TEST_F(SameCore, WorkersRunOnTheCoreOfTheirHost) {
    TGuardedMinds guarded(options(1.0));
    TRecordedMessages messages;
    const auto binding = guarded.bindMind(mindPath("cores"), "cores_mind.so", messages);
    ASSERT_TRUE(binding.has_value());
    auto world = std::make_unique<TWorld>();
    place(*world, 0, "cores_mind.so", *binding, 0x0000FF);
    runTicks(*world, guarded, 3);
    EXPECT_TRUE(guarded.takeFaults().empty());
    EXPECT_EQ(world->robots[0].brain.memory[0].i, 1);
    EXPECT_EQ(world->robots[0].brain.memory[1].i, core);
}

// A worker that dies is noticed at once, whether its own handler says so
// or it is killed from outside without a word; one that never answers
// runs into the time limit. The limits are long, so that "at once" shows.
TEST_F(SameCore, FaultsAreFoundAsSoonAsTheyHappen) {
    struct TCase {
        const char* mind;
        bool killFromOutside;  // SIGKILL to the worker while it thinks
        double timeLimit;
        const char* cause;
        double mostSeconds;  // by when the host has found the fault
    };
    const TCase cases[] = {
        {"divzero", false, 20.0, "SIGFPE", 5.0},
        {"null", false, 20.0, "SIGSEGV", 5.0},
        {"loop", true, 20.0, "SIGKILL", 5.0},
        {"loop", false, 0.3, "time limit", 10.0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.mind) + (c.killFromOutside ? ", killed" : ""));
        TGuardedMinds guarded(options(c.timeLimit));
        TRecordedMessages messages;
        const std::string name = std::string(c.mind) + "_mind.so";
        const auto binding = guarded.bindMind(mindPath(c.mind), name, messages);
        ASSERT_TRUE(binding.has_value());
        auto world = std::make_unique<TWorld>();
        world->cycle = 7;
        place(*world, 0, name, *binding, 0x0000FF);
        std::thread killer;
        if (c.killFromOutside) {
            const pid_t pid = guarded.workerPids().at(0);
            killer = std::thread([pid] {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                kill(pid, SIGKILL);
            });
        }
        const auto start = std::chrono::steady_clock::now();
        guarded.callMinds(*world);
        const double waited = secondsSince(start);
        if (killer.joinable()) killer.join();
        const auto faults = guarded.takeFaults();
        ASSERT_EQ(faults.size(), 1u);
        EXPECT_EQ(faults[0].cause, c.cause);
        EXPECT_EQ(faults[0].cycle, 7);
        EXPECT_EQ(faults[0].slot, 0);
        EXPECT_LT(waited, c.mostSeconds);
        if (std::string(c.cause) == "time limit") {
            EXPECT_GE(waited, c.timeLimit);
        }
        EXPECT_TRUE(guarded.workerPids().empty());
    }
}

// A worker that wakes the host without answering, or never answers, gets
// no core time from a host that polls forever: after its short poll the
// host sleeps until the answer or the time limit.
TEST_F(SameCore, AHostWaitingOnAStubbornWorkerSleeps) {
    for (const char* hostile : {"wake_storm", "churn_reply"}) {
        SCOPED_TRACE(hostile);
        TGuardedMinds guarded(options(0.5));
        TRecordedMessages messages;
        const std::string name = std::string(hostile) + "_mind.so";
        const auto binding = guarded.bindMind(hostileMind(hostile), name, messages);
        ASSERT_TRUE(binding.has_value());
        auto world = std::make_unique<TWorld>();
        place(*world, 0, name, *binding, 0x0000FF);
        const auto start = std::chrono::steady_clock::now();
        const double cpu = threadSeconds();
        guarded.callMinds(*world);
        const double used = threadSeconds() - cpu;
        const double waited = secondsSince(start);
        const auto faults = guarded.takeFaults();
        ASSERT_EQ(faults.size(), 1u);
        EXPECT_EQ(faults[0].cause, "time limit");
        EXPECT_LT(used, 0.2 * waited) << "the host used " << used << " s of processor time in " << waited << " s";
    }
}

// On a shared core the libraries take turns, but each is charged only its
// own thinking: a slow library awaited first uses up its budget, while the
// quick one's answers, which come while the host waits for the slow one,
// never count the slow one's time.
TEST_F(SameCore, ALibraryIsNotChargedForAnotherOnTheSameCore) {
    TGuardOptions o = options(1.0);
    o.timeBudget = 0.3;
    TGuardedMinds guarded(o);
    TRecordedMessages messages;
    const auto slow = guarded.bindMind(mindPath("slow"), "slow_mind.so", messages);
    const auto quick = guarded.bindMind(freshCopy(mindPath("counter"), "counter_mind.so"), "counter_mind.so", messages);
    ASSERT_TRUE(slow && quick);
    auto world = std::make_unique<TWorld>();
    place(*world, 0, "slow_mind.so", *slow, 0x0000FF);
    for (int i = 1; i < 4; ++i) place(*world, i, "counter_mind.so", *quick, 0xFF0000);
    std::vector<TMindFault> faults;
    for (int tick = 0; tick < 30; ++tick) {
        world->cycle = tick + 1;
        guarded.callMinds(*world);
        for (TMindFault& f : guarded.takeFaults()) faults.push_back(std::move(f));
    }
    ASSERT_EQ(faults.size(), 1u) << describeFault(faults.back());
    EXPECT_EQ(faults[0].plugin, "slow_mind.so");
    EXPECT_EQ(faults[0].cause, "time budget");
    EXPECT_EQ(world->robots[1].brain.memory[1].i, 30);
}

}  // namespace
}  // namespace quarvex::test
