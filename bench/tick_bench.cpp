// Ticks per second of 200-robot battles, the engine against the plain
// reading of the tick, and the engine's time per phase. At the end it prints
// the engine's speed-up over the plain reading for each scene, measured in
// this run (the machine may be shared: compare ratios, not absolute times).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/tick.h"
#include "phases.h"
#include "scene.h"
#ifdef QUARVEX_HAVE_REFERENCE
#include "tests/reference/plain_tick.h"
#include "tests/reference/world_diff.h"
#endif

namespace quarvex::bench {
namespace {

constexpr int kTicksPerIteration = 100;
constexpr int kWarmup = 20;

struct TScene {
    const char* name;
    TBenchMind mind;
    TSize client;
};

const TScene kScenes[] = {
    {"grellox_514x344", TBenchMind::grellox, {514, 344}},
    {"grellox_1200x900", TBenchMind::grellox, {1200, 900}},
    {"turners_514x344", TBenchMind::turner, {514, 344}},
};

using TTickFn = bool (*)(TWorld&, TDisplay&, TMindCaller&);

// Each iteration replays the same 100 ticks from the same start, so both
// readings of the tick do the same work.
void tickScene(benchmark::State& state, const TScene& scene, TTickFn tick) {
    TInProcessMinds minds;
    auto start = std::make_unique<TWorld>();
    benchBattle(*start, minds, scene.mind, scene.client, kWarmup);
    auto world = std::make_unique<TWorld>();
    TNullDisplay display(scene.client);
    for (auto _ : state) {
        *world = *start;
        for (int t = 0; t < kTicksPerIteration; ++t) tick(*world, display, minds);
        benchmark::DoNotOptimize(world->robots[0].energy);
    }
    state.counters["robots_left"] = robotCount(*world);
    state.counters["ticks_per_s"] =
        benchmark::Counter(kTicksPerIteration, benchmark::Counter::kIsIterationInvariantRate);
}

// The same replay, phase by phase, with a clock read between phases: µs per
// tick spent in each (the clock reads add a few ten ns per phase).
void phaseScene(benchmark::State& state, const TScene& scene) {
    TInProcessMinds minds;
    auto start = std::make_unique<TWorld>();
    benchBattle(*start, minds, scene.mind, scene.client, kWarmup);
    auto world = std::make_unique<TWorld>();
    TNullDisplay display(scene.client);
#ifdef QUARVEX_HAVE_REFERENCE
    // The phase-by-phase replay must do exactly what the tick does.
    auto whole = std::make_unique<TWorld>(*start);
    *world = *start;
    TPhaseTimes unused;
    for (int t = 0; t < kTicksPerIteration; ++t) {
        clockTimer(*whole, display, minds);
        timedTick(*world, display, minds, unused);
    }
    const std::string difference = reference::firstDifference(*whole, *world);
    if (!difference.empty()) {
        state.SkipWithError(("the phases differ from the tick: " + difference).c_str());
        return;
    }
#endif
    TPhaseTimes total;
    for (auto _ : state) {
        *world = *start;
        for (int t = 0; t < kTicksPerIteration; ++t) timedTick(*world, display, minds, total);
    }
    const double ticks = static_cast<double>(state.iterations()) * kTicksPerIteration;
    for (int p = 0; p < kPhaseCount; ++p)
        state.counters[std::string(phaseName(p)) + "_us"] = total.seconds[p] * 1e6 / ticks;
}

// Remembers the time per iteration of every run and prints the ratios.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    TRatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                seconds_[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const TScene& scene : kScenes) {
            const auto engine = seconds_.find(std::string("tick/engine/") + scene.name);
            const auto plain = seconds_.find(std::string("tick/plain/") + scene.name);
            if (engine == seconds_.end() || plain == seconds_.end()) continue;
            std::printf("engine / plain, %s: %.1f times the plain reading's ticks per second\n", scene.name,
                        plain->second / engine->second);
        }
    }

private:
    std::map<std::string, double> seconds_;
};

}  // namespace
}  // namespace quarvex::bench

int main(int argc, char** argv) {
    using namespace quarvex::bench;
    for (const TScene& scene : kScenes) {
        benchmark::RegisterBenchmark((std::string("tick/engine/") + scene.name).c_str(), tickScene, scene,
                                     &quarvex::clockTimer)
            ->Unit(benchmark::kMicrosecond);
#ifdef QUARVEX_HAVE_REFERENCE
        benchmark::RegisterBenchmark((std::string("tick/plain/") + scene.name).c_str(), tickScene, scene,
                                     &quarvex::reference::plainClockTimer)
            ->Unit(benchmark::kMicrosecond);
#endif
        benchmark::RegisterBenchmark((std::string("phases/") + scene.name).c_str(), phaseScene, scene)
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
