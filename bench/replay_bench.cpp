// What recording costs the runner, and how fast the viewer seeks.
//
// tick/unrecorded and tick/recorded run the same 100 ticks of the same
// 200-robot battle, without and with a replay recorder: compare their
// ticks_per_s in one run. replay/seek decodes and draws random ticks of a
// 200-robot, 10,000-tick recording in which no robot dies (the largest such
// file can get); its file_MB counter is that file's size.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <sys/stat.h>

#include "engine/display.h"
#include "engine/tick.h"
#include "replay/recorder.h"
#include "replay/replay_file.h"
#include "scene.h"
#include "view/arena_canvas.h"
#include "view/canvas_display.h"

namespace quarvex::bench {
namespace {

constexpr int kTicksPerIteration = 100;

std::string scratchFile(const char* name) {
    return "/tmp/quarvex_bench_" + std::to_string(getpid()) + "_" + name + ".qreplay";
}

void removeReplay(const std::string& path) {
    for (const char* suffix : {"", "-wal", "-shm"}) std::remove((path + suffix).c_str());
}

void tickBattle(benchmark::State& state, bool record, bool framedOnly = false) {
    const TSize client{static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1))};
    TInProcessMinds minds;
    auto start = std::make_unique<TWorld>();
    benchBattle(*start, minds, TBenchMind::grellox, client, 20);
    auto world = std::make_unique<TWorld>();
    const std::string path = scratchFile("ticks");
    std::unique_ptr<replay::TReplayRecorder> recorder;
    TFrame frame;
    if (record) {
        recorder = std::make_unique<replay::TReplayRecorder>(path, *start, "bench", 1u, false);
        recorder->prepare(frame);
    }
    if (framedOnly) {
        frame.wantsPicture = true;
        frame.wantsBrainWords = replay::keptBrainWords(replay::kInspectorWordCount);
    }
    for (auto _ : state) {
        *world = *start;
        for (int t = 0; t < kTicksPerIteration; ++t) {
            runTick(*world, frame, minds);
            if (recorder) recorder->addTick(frame);
        }
        benchmark::DoNotOptimize(world->robots[0].energy);
    }
    // What is still queued is written too: a recording is not done before.
    if (recorder) recorder->flush();
    state.counters["robots_left"] = robotCount(*world);
    state.counters["ticks_per_s"] =
        benchmark::Counter(kTicksPerIteration, benchmark::Counter::kIsIterationInvariantRate);
    recorder.reset();
    removeReplay(path);
}

void unrecorded(benchmark::State& state) { tickBattle(state, false); }
void recorded(benchmark::State& state) { tickBattle(state, true); }
void framed(benchmark::State& state) { tickBattle(state, false, true); }

// What the recorder's packer does with one tick of a 200-robot battle, off
// the tick's thread: lay it out as words (replay/layout), then XOR it onto
// the tick before, split it into byte planes and compress it (replay/pack).
// A packer keeps up with a simulation whose tick takes longer than both.
struct TTwoTicks {
    TFrame before, after;
    std::vector<int32_t> ids;
};

TTwoTicks makeTwoTicks(TBenchMind mind) {
    TTwoTicks t;
    TInProcessMinds minds;
    auto world = std::make_unique<TWorld>();
    benchBattle(*world, minds, mind, TSize{1200, 900}, 20);
    for (TFrame* f : {&t.before, &t.after}) {
        f->wantsPicture = true;
        f->wantsBrainWords = replay::keptBrainWords(replay::kInspectorWordCount);
    }
    runTick(*world, t.before, minds);
    runTick(*world, t.after, minds);
    for (int i = 0; i < t.after.robotCount; ++i) t.ids.push_back(i);
    return t;
}

// Two ticks of grellox (0) or turner (1) robots, whose every robot turns
// every tick: the ticks that pack worst.
const TTwoTicks& twoTicks(int mind) {
    static const TTwoTicks ticks[2] = {makeTwoTicks(TBenchMind::grellox), makeTwoTicks(TBenchMind::turner)};
    return ticks[mind];
}

void layout(benchmark::State& state) {
    const TTwoTicks& t = twoTicks(0);
    replay::TWords words;
    for (auto _ : state) {
        replay::frameWords(t.after, t.ids, replay::kInspectorWordCount, words);
        benchmark::DoNotOptimize(words.data());
    }
    state.counters["words"] = double(words.size());
}

void pack(benchmark::State& state) {
    const TTwoTicks& t = twoTicks(int(state.range(0)));
    replay::TWords before, after;
    replay::frameWords(t.before, t.ids, replay::kInspectorWordCount, before);
    replay::frameWords(t.after, t.ids, replay::kInspectorWordCount, after);
    replay::TPacker packer(replay::kPackLevel);
    size_t bytes = 0;
    for (auto _ : state) bytes = packer.pack(after, &before).size();
    state.counters["packed_bytes"] = double(bytes);
}

// The recording for the seek benchmark, made once.
const std::string& longRecording() {
    static const std::string path = [] {
        const std::string p = scratchFile("long");
        const TSize client{1200, 900};
        TInProcessMinds minds;
        auto world = std::make_unique<TWorld>();
        benchBattle(*world, minds, TBenchMind::grellox, client, 0);
        for (int i = 0; i < robotCount(*world); ++i) world->robots[i].energy = 1e9f;  // nobody dies
        replay::TReplayRecorder recorder(p, *world, "bench", 1u, false);
        TFrame frame;
        recorder.prepare(frame);
        for (int t = 0; t < 10000; ++t) {
            runTick(*world, frame, minds);
            recorder.addTick(frame);
        }
        recorder.finish(world->classifica);
        std::atexit([] { removeReplay(longRecording()); });
        return p;
    }();
    return path;
}

void seek(benchmark::State& state) {
    const std::string& path = longRecording();
    replay::TReplayFile file(path);
    view::TArenaCanvas canvas(QSize(file.header().arena.width, file.header().arena.height));
    view::TCanvasDisplay display(canvas);
    std::mt19937 random(42);
    std::uniform_int_distribution<int> pick(0, file.tickCount() - 1);
    for (auto _ : state) {
        const TFrame frame = file.frame(pick(random));
        drawFrame(frame, display);
        benchmark::DoNotOptimize(canvas.image().constBits());
    }
    struct stat st{};
    stat(path.c_str(), &st);
    state.counters["file_MB"] = double(st.st_size) / 1e6;
    state.counters["ticks"] = file.tickCount();
    state.counters["robots"] = file.tick(file.tickCount() - 1).frame.robotCount;
}

// Wall-clock time: the recorder's threads work while the tick runs, and a
// recorded run is only as fast as they keep up with it.
BENCHMARK(unrecorded)->Name("tick/unrecorded")->Args({514, 344})->Args({1200, 900})->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(framed)->Name("tick/framed")->Args({514, 344})->Args({1200, 900})->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(recorded)->Name("tick/recorded")->Args({514, 344})->Args({1200, 900})->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(layout)->Name("replay/layout")->Unit(benchmark::kMicrosecond);
BENCHMARK(pack)->Name("replay/pack")->ArgName("turners")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(seek)->Name("replay/seek")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quarvex::bench

BENCHMARK_MAIN();
