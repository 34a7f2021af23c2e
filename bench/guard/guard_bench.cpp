// The cost of guarding minds: ticks per second with minds called in this
// process and with minds in worker processes, on the same battles.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/tick.h"
#include "plugin/bind_mind.h"
#include "plugin/guard/guarded_minds.h"
#include "world/messages.h"

namespace quarvex::bench {
namespace {

constexpr int kTicksPerIteration = 50;
constexpr TSize kClient{1200, 900};
constexpr int32_t kColours[] = {0x0000FF, 0xFF0000, 0x00FF00, 0x00FFFF};

class TNoMessages : public TMessages {
public:
    void showMessage(const std::string& text, const std::string& caption) override { failure = caption + ": " + text; }
    std::string failure;
};

std::string mindFile(const char* kind, int copy) {
    return std::string(GUARD_BENCH_MINDS) + "/" + kind + "_" + std::to_string(copy) + ".so";
}

// `libraries` copies of a mind, `perLibrary` robots each, in kinds of
// consecutive slots and colours of their own, on a grid 50 pixels apart.
bool populate(TWorld& world, TMindHost& host, const char* kind, int libraries, int perLibrary, std::string& failure) {
    int slot = 0;
    for (int lib = 0; lib < libraries; ++lib) {
        TNoMessages messages;
        const auto binding = host.bindMind(mindFile(kind, lib + 1), kind, messages);
        if (!binding) {
            failure = messages.failure;
            return false;
        }
        for (int i = 0; i < perLibrary; ++i, ++slot) {
            TRobot& r = world.robots[slot];
            r.reset();
            r.name = std::string(kind) + std::to_string(lib + 1);
            r.lib = binding->lib;
            r.mindfn = binding->mindfn;
            r.colour = kColours[lib % 4];
            r.energy = 1000.0f;
            r.x = static_cast<float>(40 + 55 * (slot % 20));
            r.y = static_cast<float>(60 + 80 * (slot / 20));
            r.heading = static_cast<float>(std::fmod(0.61 * slot, 6.28));
            r.cosdir = static_cast<float>(std::cos(static_cast<double>(r.heading)));
            r.sindir = static_cast<float>(std::sin(static_cast<double>(r.heading)));
        }
    }
    return true;
}

// Times every call of the minds, so that what guarding adds shows apart
// from the rest of the tick. The median of the calls holds steady while
// the machine's other work now and then takes a core away (and the load
// check then stops the spinning for a while), which moves the mean and the
// ticks per second a lot.
class TTimedMinds : public TMindCaller {
public:
    explicit TTimedMinds(TMindCaller& minds) : minds_(minds) {}
    void callMinds(TWorld& world) override {
        startMinds(world);
        finishMinds(world);
    }
    // Both halves, as the tick calls them: the time between is the tick's
    // own work while the minds think, counted in.
    void startMinds(TWorld& world) override {
        start_ = std::chrono::steady_clock::now();
        minds_.startMinds(world);
    }
    void finishMinds(TWorld& world) override {
        minds_.finishMinds(world);
        nanos.push_back(std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start_).count());
    }
    double medianMicros() {
        if (nanos.empty()) return 0.0;
        auto middle = nanos.begin() + static_cast<std::ptrdiff_t>(nanos.size() / 2);
        std::nth_element(nanos.begin(), middle, nanos.end());
        return *middle / 1000.0;
    }
    std::vector<double> nanos;

private:
    TMindCaller& minds_;
    std::chrono::steady_clock::time_point start_;
};

template <class Host>
void battle(benchmark::State& state, Host& guardOrNot, const char* kind, int libraries, int perLibrary) {
    TTimedMinds host(guardOrNot);
    auto start = std::make_unique<TWorld>();
    std::string failure;
    if (!populate(*start, guardOrNot, kind, libraries, perLibrary, failure)) {
        state.SkipWithError(failure.c_str());
        return;
    }
    start->arena = {0, kArenaTop, kClient.width, kClient.height};
    TFrame frame;
    for (int t = 0; t < 20; ++t) runTick(*start, frame, host);
    auto world = std::make_unique<TWorld>();
    host.nanos.clear();
    host.nanos.reserve(static_cast<std::size_t>(kTicksPerIteration) * 20000);
    // Each iteration replays the same ticks from the same start; the minds
    // here keep no state of their own, so every replay does the same work.
    for (auto _ : state) {
        *world = *start;
        for (int t = 0; t < kTicksPerIteration; ++t) runTick(*world, frame, host);
        benchmark::DoNotOptimize(world->robots[0].energy);
    }
    state.counters["robots_left"] = robotCount(*world);
    state.counters["minds_us"] = host.medianMicros();  // median time of a tick's call of the minds
    state.counters["ticks_per_s"] =
        benchmark::Counter(kTicksPerIteration, benchmark::Counter::kIsIterationInvariantRate);
}

void unguarded(benchmark::State& state, const char* kind, int libraries, int perLibrary) {
    TInProcessMinds host;
    battle(state, host, kind, libraries, perLibrary);
}
void guarded(benchmark::State& state, const char* kind, int libraries, int perLibrary) {
    TGuardedMinds host;
    battle(state, host, kind, libraries, perLibrary);
}
// As a tournament with every core busy runs them: nobody spins.
void guarded_asleep(benchmark::State& state, const char* kind, int libraries, int perLibrary) {
    TGuardOptions options;
    options.spin = false;
    TGuardedMinds host(options);
    battle(state, host, kind, libraries, perLibrary);
}

// 200 grellox robots of one library, then the same split over four.
BENCHMARK_CAPTURE(unguarded, grellox_1x200, "grellox", 1, 200)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(guarded, grellox_1x200, "grellox", 1, 200)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(unguarded, grellox_4x50, "grellox", 4, 50)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(guarded, grellox_4x50, "grellox", 4, 50)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(guarded_asleep, grellox_1x200, "grellox", 1, 200)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(guarded_asleep, grellox_4x50, "grellox", 4, 50)->Unit(benchmark::kMicrosecond)->UseRealTime();
// Four heavy libraries of five robots: the workers think side by side.
BENCHMARK_CAPTURE(unguarded, heavy_4x5, "heavy", 4, 5)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(guarded, heavy_4x5, "heavy", 4, 5)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
}  // namespace quarvex::bench

BENCHMARK_MAIN();
