// Ticks per second of a 200-robot grellox battle, the engine against the
// plain reading of the tick.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/tick.h"
#include "scene.h"
#ifdef QUARVEX_HAVE_REFERENCE
#include "tests/reference/plain_tick.h"
#endif

namespace quarvex::bench {
namespace {

constexpr int kTicksPerIteration = 100;

template <bool (*Tick)(TWorld&, TDisplay&, TMindCaller&)>
void tickBattle(benchmark::State& state) {
    const TSize client{static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1))};
    TInProcessMinds minds;
    auto start = std::make_unique<TWorld>();
    grelloxBattle(*start, minds, client, 20);
    auto world = std::make_unique<TWorld>();
    TNullDisplay display(client);
    // Each iteration replays the same 100 ticks from the same start, so both
    // readings of the tick do the same work.
    for (auto _ : state) {
        *world = *start;
        for (int t = 0; t < kTicksPerIteration; ++t) Tick(*world, display, minds);
        benchmark::DoNotOptimize(world->robots[0].energy);
    }
    state.counters["robots_left"] = robotCount(*world);
    state.counters["ticks_per_s"] =
        benchmark::Counter(kTicksPerIteration, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(tickBattle<clockTimer>)->Name("tick/engine")->Args({514, 344})->Args({1200, 900})->Unit(benchmark::kMicrosecond);
#ifdef QUARVEX_HAVE_REFERENCE
BENCHMARK(tickBattle<reference::plainClockTimer>)->Name("tick/plain")->Args({514, 344})->Args({1200, 900})->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
}  // namespace quarvex::bench

BENCHMARK_MAIN();
