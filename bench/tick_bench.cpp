// Ticks per second of 200-robot battles, the engine against the plain
// reading of the tick, and the engine's time per phase. At the end it prints
// the engine's speed-up over the plain reading for each scene, measured in
// this run, from CPU time (the machine may be shared: compare ratios, not
// absolute times).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/phases.h"
#include "bench/scene.h"
#include "engine/tick.h"
#include "engine/vision_paths.h"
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

using TTickFn = bool (*)(TWorld&, TFrame&, TMindCaller&);

// Each iteration replays the same 100 ticks from the same start, so both
// readings of the tick do the same work.
void tickScene(benchmark::State& state, const TScene& scene, TTickFn tick) {
    TInProcessMinds minds;
    auto start = std::make_unique<TWorld>();
    benchBattle(*start, minds, scene.mind, scene.client, kWarmup);
    auto world = std::make_unique<TWorld>();
    TFrame frame;
    for (auto _ : state) {
        *world = *start;
        for (int t = 0; t < kTicksPerIteration; ++t) tick(*world, frame, minds);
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
    TFrame frame;
#ifdef QUARVEX_HAVE_REFERENCE
    // The phase-by-phase replay must do exactly what the tick does.
    auto whole = std::make_unique<TWorld>(*start);
    *world = *start;
    TPhaseTimes unused;
    for (int t = 0; t < kTicksPerIteration; ++t) {
        runTick(*whole, frame, minds);
        timedTick(*world, frame, minds, unused);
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
        for (int t = 0; t < kTicksPerIteration; ++t) timedTick(*world, frame, minds, total);
    }
    const double ticks = static_cast<double>(state.iterations()) * kTicksPerIteration;
    for (int p = 0; p < kPhaseCount; ++p)
        state.counters[std::string(phaseName(p)) + "_us"] = total.seconds[p] * 1e6 / ticks;
}

// The worlds of a replay as they stand when vision starts, with what vision
// writes kept aside so that every run of it starts from the same state.
class TVisionInputs {
public:
    explicit TVisionInputs(const TScene& scene) {
        TInProcessMinds minds;
        auto world = std::make_unique<TWorld>();
        benchBattle(*world, minds, scene.mind, scene.client, kWarmup);
        TFrame frame;
        for (int t = 0; t < kTicksPerIteration; ++t) {
            startTick(*world, frame);
            upkeep(*world, frame);
            removal(*world, frame);
            worlds_.push_back(std::make_unique<TWorld>(*world));
            vision(*world);
            mindsAndActions(*world, scene.client, minds);
        }
    }
    int size() const { return static_cast<int>(worlds_.size()); }
    TWorld& world(int t) { return *worlds_[t]; }
    // Puts back the sense words and best distances vision may have written.
    void restore(int t, const TWorld& from) {
        for (int k = 0; k < kSlots; ++k) {
            TRobot& to = worlds_[t]->robots[k];
            const TRobot& r = from.robots[k];
            to.bestd2 = r.bestd2;
            to.brain.sendist = r.brain.sendist;
            to.brain.senid = r.brain.senid;
            to.brain.senang = r.brain.senang;
            to.brain.sencol = r.brain.sencol;
            to.brain.sennrg = r.brain.sennrg;
            to.brain.sensrc = r.brain.sensrc;
        }
    }

private:
    std::vector<std::unique_ptr<TWorld>> worlds_;
};

void visionScene(benchmark::State& state, const TScene& scene, void (*run)(TWorld&)) {
    TVisionInputs inputs(scene);
    TVisionInputs pristine(scene);
    for (auto _ : state) {
        for (int t = 0; t < inputs.size(); ++t) {
            run(inputs.world(t));
            inputs.restore(t, pristine.world(t));
        }
    }
    state.counters["ticks_per_s"] = benchmark::Counter(inputs.size(), benchmark::Counter::kIsIterationInvariantRate);
}

// Remembers the time per iteration of every run and prints the ratios. They
// are taken from CPU time, the least of the repetitions when there are
// several (--benchmark_repetitions, best with
// --benchmark_enable_random_interleaving): on a shared machine other
// processes only ever add time, to the wall clock most of all.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    TRatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const bool least = run.run_type == Run::RT_Aggregate && run.aggregate_name == "min";
            if (!(run.run_type == Run::RT_Iteration || least) || run.error_occurred) continue;
            const std::string name = run.run_name.function_name;
            const double seconds = run.GetAdjustedCPUTime();
            const auto known = seconds_.find(name);
            if (known == seconds_.end() || seconds < known->second) seconds_[name] = seconds;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        ratios("tick/engine/", "tick/plain/", "engine / plain, %s: %.1f times the plain reading's ticks per second\n",
               true);
        ratios("vision/wide/", "vision/pairs/", "vision wide / pairs, %s: %.2f of the time\n", false);
    }

private:
    void ratios(const char* fast, const char* slow, const char* format, bool speedUp) const {
        for (const TScene& scene : kScenes) {
            const auto f = seconds_.find(fast + std::string(scene.name));
            const auto s = seconds_.find(slow + std::string(scene.name));
            if (f == seconds_.end() || s == seconds_.end()) continue;
            std::printf(format, scene.name, speedUp ? s->second / f->second : f->second / s->second);
        }
    }

    std::map<std::string, double> seconds_;
};

}  // namespace
}  // namespace quarvex::bench

int main(int argc, char** argv) {
    using namespace quarvex::bench;
    const auto least = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };
    for (const TScene& scene : kScenes) {
        benchmark::RegisterBenchmark((std::string("tick/engine/") + scene.name).c_str(), tickScene, scene,
                                     &quarvex::runTick)
            ->Unit(benchmark::kMicrosecond)
            ->ComputeStatistics("min", least);
#ifdef QUARVEX_HAVE_REFERENCE
        benchmark::RegisterBenchmark((std::string("tick/plain/") + scene.name).c_str(), tickScene, scene,
                                     &quarvex::reference::plainClockTimer)
            ->Unit(benchmark::kMicrosecond)
            ->ComputeStatistics("min", least);
#endif
        benchmark::RegisterBenchmark((std::string("phases/") + scene.name).c_str(), phaseScene, scene)
            ->Unit(benchmark::kMicrosecond)
            ->ComputeStatistics("min", least);
        benchmark::RegisterBenchmark((std::string("vision/pairs/") + scene.name).c_str(), visionScene, scene,
                                     &quarvex::visionPairs)
            ->Unit(benchmark::kMicrosecond)
            ->ComputeStatistics("min", least);
        if (quarvex::wideVisionSupported())
            benchmark::RegisterBenchmark((std::string("vision/wide/") + scene.name).c_str(), visionScene, scene,
                                         &quarvex::visionWide)
                ->Unit(benchmark::kMicrosecond)
                ->ComputeStatistics("min", least);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
