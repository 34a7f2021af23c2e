// The recorder short of memory on its own threads: an allocation refused to
// a packer or the writer at any point of a recording stops the recording
// with its error set, and the battle goes on; the program neither aborts nor
// hangs, and a recording that reports no error reads back bit for bit.
// Its own program: it replaces operator new to refuse one allocation.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>

#include "battle_fixture.h"
#include "replay/replay_file.h"

namespace quarvex::test {
namespace {

// Allocations made by the recorder's threads (named "qv-rec-..."), counted
// while armed; the one whose number is refuseAt throws std::bad_alloc.
std::atomic<bool> armed{false};
std::atomic<long> counted{0};
std::atomic<long> refuseAt{0};

bool onRecorderThread() {
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return std::strncmp(name, "qv-rec-", 7) == 0;
}

}  // namespace
}  // namespace quarvex::test

namespace {

void* allocate(size_t size) {
    using namespace quarvex::test;
    if (armed.load(std::memory_order_relaxed) && onRecorderThread()) {
        const long n = counted.fetch_add(1, std::memory_order_relaxed) + 1;
        if (n == refuseAt.load(std::memory_order_relaxed)) throw std::bad_alloc();
    }
    void* p = std::malloc(size == 0 ? 1 : size);
    if (!p) throw std::bad_alloc();
    return p;
}

}  // namespace

void* operator new(size_t size) { return allocate(size); }
void* operator new[](size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace quarvex::test {
namespace {

namespace fs = std::filesystem;

constexpr int kTicks = 100;

// Records the test battle, flushed every few ticks so that batches are cut
// short and chained as well as whole; fails the test on a wrong result.
// Returns the recorder's allocations.
long recordWithRefusal(const std::string& path, long refuse) {
    auto world = makeWorld();
    populateBattle(*world);
    FnMinds minds(busyMind);
    TFrame frame;
    frame.wantsBrains = true;
    std::vector<replay::TTickRecord> live;
    std::string error;
    counted = 0;
    refuseAt = refuse;
    {
        replay::TReplayRecorder recorder(path, *world, "test", 5u, true);
        recorder.prepare(frame);
        armed = true;
        for (int t = 0; t < kTicks; ++t) {
            const bool ended = runTick(*world, frame, minds);
            live.push_back(expectedRecord(frame, *world, true));
            recorder.addTick(frame);
            if (t % 11 == 10) recorder.flush();
            if (ended) break;
        }
        recorder.finish(world->classifica);
        error = recorder.error();
    }
    armed = false;
    if (error.empty()) {
        replay::TReplayFile replay(path);
        EXPECT_EQ(replay.tickCount(), int(live.size()));
        for (int t = 0; t < replay.tickCount() && t < int(live.size()); ++t)
            EXPECT_TRUE(replay::sameTicks(replay.tick(t), live[size_t(t)])) << "tick " << t;
    }
    return counted;
}

TEST(RecorderShortOfMemory, AnyRefusedAllocationStopsTheRecordingNotTheProgram) {
    const fs::path dir = fs::temp_directory_path() / ("quarvex_recorder_memory_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string path = (dir / "refused.qreplay").string();
    // How many allocations a recording's threads make: every one of them
    // is refused in turn (their number varies a little from run to run, as
    // the threads take turns).
    const long total = recordWithRefusal(path, 0);
    ASSERT_GT(total, 0);
    for (long n = 1; n <= total + 5; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(total));
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            alarm(60);  // a recording that hangs is killed and reported
            recordWithRefusal(path, n);
            _exit(::testing::Test::HasFailure() ? 2 : 0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << (WIFSIGNALED(status) ? strsignal(WTERMSIG(status)) : "");
        ASSERT_EQ(WEXITSTATUS(status), 0);
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace quarvex::test
