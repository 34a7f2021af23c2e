// How the host waits for a worker that lies through its reply word: it may
// take the whole time limit, but it must sleep through it, not spin.
#include <gtest/gtest.h>
#include <time.h>

#include <chrono>
#include <memory>
#include <string>

#include "guard_scene.h"
#include "plugin/guard/guarded_minds.h"

namespace quarvex::test {
namespace {

double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

std::string hostileMind(const std::string& name) { return std::string(HOSTILE_MINDS_DIR) + "/" + name + "_mind.so"; }

struct TWakes {
    const char* name;
    bool whileLoading;  // the wakes come while the library loads, else in its first tick
};

// A library keeps waking the host without an answer, its reply word
// changed to numbers that answer nothing or left as it was, until the time
// limit ends it.
// The host's own processor time over that wait stays a small part of it,
// and the fault is the time limit's, in the tick or the loading it came in.
TEST(GuardedMinds, AWorkerThatKeepsWakingTheHostDoesNotMakeItSpin) {
    const TWakes cases[] = {
        {"churn_reply", false}, {"ctor_churn_reply", true}, {"wake_storm", false}, {"ctor_wake_storm", true}};
    for (const TWakes& c : cases) {
        SCOPED_TRACE(c.name);
        TGuardOptions options;
        options.timeLimit = 0.5;
        options.bindTimeLimit = 0.5;
        TGuardedMinds guarded(options);
        const std::string name = std::string(c.name) + "_mind.so";
        auto world = std::make_unique<TWorld>();
        world->cycle = 4;

        const auto wall = std::chrono::steady_clock::now();
        const double cpu = threadSeconds();
        TRecordedMessages messages;
        const auto binding = guarded.bindMind(hostileMind(c.name), name, messages);
        ASSERT_TRUE(binding.has_value());
        place(*world, 0, name, *binding, 0xFF0000);
        if (!c.whileLoading) guarded.callMinds(*world);
        const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
        const double used = threadSeconds() - cpu;

        const auto faults = guarded.takeFaults();
        ASSERT_EQ(faults.size(), 1u);
        EXPECT_EQ(faults[0].cause, "time limit");
        EXPECT_EQ(faults[0].cycle, c.whileLoading ? 0 : 4);
        EXPECT_EQ(messages.shown.size(), c.whileLoading ? 1u : 0u);
        EXPECT_GE(waited, 0.5);
        EXPECT_LT(used, 0.2 * waited) << "the host used " << used << " s of processor time in " << waited << " s";
    }
}

}  // namespace
}  // namespace quarvex::test
