// What recording costs the runner, and how fast the viewer seeks.
//
// tick/unrecorded and tick/recorded run the same 100 ticks of the same
// 200-robot battle, without and with a replay recorder: compare their
// ticks_per_s in one run, or better tick/in_turn's recorded_share (below).
// replay/seek decodes and draws random ticks of a
// 200-robot, 10,000-tick recording in which no robot dies (the largest such
// file can get); its file_MB counter is that file's size.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <sys/stat.h>
#include <array>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <string>

#include "bench/scene.h"
#include "engine/painter.h"
#include "engine/tick.h"
#include "replay/block_codec.h"
#include "replay/recorder.h"
#include "replay/replay_file.h"
#include "session/battle_session.h"
#include "view/arena_canvas.h"
#include "view/canvas_painter.h"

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
    auto session = std::make_unique<TBattleSession>(minds);
    const std::string path = scratchFile("ticks");
    session->world() = *start;
    if (record) session->startRecording(path, "bench", 1u, false);
    if (framedOnly) {
        session->frame().wantsPicture = true;
        session->frame().wantsBrainWords = replay::keptBrainWords(replay::kInspectorWordCount);
    }
    for (auto _ : state) {
        session->world() = *start;
        for (int t = 0; t < kTicksPerIteration; ++t) session->step();
        benchmark::DoNotOptimize(session->world().robots[0].energy);
    }
    // What is still queued is written too: a recording is not done before.
    session->flushRecording();
    state.counters["robots_left"] = robotCount(session->world());
    state.counters["ticks_per_s"] =
        benchmark::Counter(kTicksPerIteration, benchmark::Counter::kIsIterationInvariantRate);
    session.reset();
    removeReplay(path);
}

void unrecorded(benchmark::State& state) { tickBattle(state, false); }
void recorded(benchmark::State& state) { tickBattle(state, true); }
void framed(benchmark::State& state) { tickBattle(state, false, true); }

// The same ticks unrecorded and recorded in turn, tens of milliseconds each,
// so that the machine's changing speed (other work on it, its clock) falls
// on both alike: the ratio of their ticks per second (recorded_share) is
// far steadier than that of tick/recorded and tick/unrecorded, which run
// seconds apart. A recorded stretch is timed until it is all in the file,
// so that none of its packing runs beside unrecorded ticks and none goes
// unmeasured: the last batch's packing and writing, which runs beside no
// tick, counts against recording (a percent or two of a stretch), and the
// stretch is long enough (100 batches) that packers slower than the tick
// fill the batches and hold it up as they would in a long battle. Like
// tick/recorded, every stretch starts the battle again every 100 ticks,
// so that all 200 robots stay in it. Each way is a session of its own, the
// recorded one recording throughout.
void inTurn(benchmark::State& state) {
    constexpr int kStretch = 100 * replay::kTicksPerBatch;
    const TSize client{static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1))};
    TInProcessMinds minds;
    auto start = std::make_unique<TWorld>();
    benchBattle(*start, minds, TBenchMind::grellox, client, 20);
    const std::string path = scratchFile("in_turn");
    auto plain = std::make_unique<TBattleSession>(minds);
    auto kept = std::make_unique<TBattleSession>(minds);
    kept->world() = *start;
    kept->startRecording(path, "bench", 1u, false);
    using TClock = std::chrono::steady_clock;
    TClock::duration unrecordedTime{}, recordedTime{};
    for (auto _ : state) {
        for (const bool record : {false, true}) {
            TBattleSession& session = record ? *kept : *plain;
            const auto from = TClock::now();
            for (int t = 0; t < kStretch; ++t) {
                if (t % kTicksPerIteration == 0) session.world() = *start;
                session.step();
            }
            session.flushRecording();
            (record ? recordedTime : unrecordedTime) += TClock::now() - from;
            benchmark::DoNotOptimize(session.world().robots[0].energy);
        }
    }
    const auto seconds = [](TClock::duration d) { return std::chrono::duration<double>(d).count(); };
    const double ticks = double(state.iterations()) * kStretch;
    state.counters["unrecorded_per_s"] = ticks / seconds(unrecordedTime);
    state.counters["recorded_per_s"] = ticks / seconds(recordedTime);
    state.counters["recorded_share"] = seconds(unrecordedTime) / seconds(recordedTime);
    kept.reset();
    removeReplay(path);
}

// Runs the session's battle to its end (at most 20,000 ticks); the ticks it
// ran. Its last tick finishes its recording, if it has one.
int runToEnd(TBattleSession& session) {
    bool ended = false;
    int t = 0;
    for (; t < 20000 && !ended; ++t) ended = session.step().ended;
    return t;
}

// A whole short battle, as a run of the runner has it: the default
// 200-robot battle from its first tick to its end (a few thousand ticks,
// most robots dead within the first thousand), unrecorded and recorded in
// turn, the recorded one timed from making its recorder to the file being
// finished. Its recorded_share is what a short run pays for recording,
// the recorder's fixed cost (its file, threads and memory, and its
// packers' cold start) included, without the noise of starting a process
// for every run.
void shortBattleInTurn(benchmark::State& state) {
    const TSize client{514, 344};
    TInProcessMinds minds;
    auto start = std::make_unique<TWorld>();
    benchBattle(*start, minds, TBenchMind::grellox, client, 0);
    const std::string path = scratchFile("short");
    using TClock = std::chrono::steady_clock;
    TClock::duration unrecordedTime{}, recordedTime{};
    int64_t ticks = 0;
    for (auto _ : state) {
        for (const bool record : {false, true}) {
            TBattleSession session(minds);
            session.world() = *start;
            const auto from = TClock::now();
            if (record) session.startRecording(path, "bench", 1u, false);
            const int t = runToEnd(session);
            session.finish(session.world().classifica);
            (record ? recordedTime : unrecordedTime) += TClock::now() - from;
            if (!record) ticks += t;
            benchmark::DoNotOptimize(session.world().robots[0].energy);
        }
    }
    const auto seconds = [](TClock::duration d) { return std::chrono::duration<double>(d).count(); };
    state.counters["ticks_a_battle"] = double(ticks) / double(state.iterations());
    state.counters["unrecorded_ms"] = 1e3 * seconds(unrecordedTime) / double(state.iterations());
    state.counters["recorded_ms"] = 1e3 * seconds(recordedTime) / double(state.iterations());
    state.counters["recorded_share"] = seconds(unrecordedTime) / seconds(recordedTime);
    removeReplay(path);
}

// The end of the default battle, where a short run spends most of its
// ticks: from tick 2,000 (30 robots left) to the battle's end, three ways
// in turn: unrecorded, with the picture and brain words asked of the tick
// but no recorder (framed), and recorded, each recorded stretch all in
// the file before its time is taken: the battle's end finishes its
// recording, so each stretch records into a file of its own, made before
// its time starts. A tick of so few robots is short, so what the tick's
// thread does to keep each tick in the batch shows here far more than in a
// full table.
void fewRobotsInTurn(benchmark::State& state) {
    constexpr int kFromTick = 2000;
    const TSize client{514, 344};
    TInProcessMinds minds;
    auto start = std::make_unique<TWorld>();
    benchBattle(*start, minds, TBenchMind::grellox, client, 0);
    {
        TFrame frame;
        for (int t = 0; t < kFromTick; ++t) runTick(*start, frame, minds);
    }
    const std::string path = scratchFile("few_robots");
    enum { kUnrecorded, kFramed, kRecorded, kWays };
    std::array<std::unique_ptr<TBattleSession>, kWays> sessions;
    for (auto& session : sessions) session = std::make_unique<TBattleSession>(minds);
    // Asks the tick for what a recording without whole brain blocks does.
    sessions[kFramed]->frame().wantsPicture = true;
    sessions[kFramed]->frame().wantsBrainWords = replay::keptBrainWords(replay::kInspectorWordCount);
    using TClock = std::chrono::steady_clock;
    std::array<TClock::duration, kWays> time{};
    int64_t ticks = 0;
    for (auto _ : state) {
        for (int way = 0; way < kWays; ++way) {
            TBattleSession& session = *sessions[size_t(way)];
            session.world() = *start;
            if (way == kRecorded) session.startRecording(path, "bench", 1u, false);
            const auto from = TClock::now();
            const int t = runToEnd(session);
            session.flushRecording();
            time[size_t(way)] += TClock::now() - from;
            if (way == kUnrecorded) ticks += t;
            benchmark::DoNotOptimize(session.world().robots[0].energy);
        }
    }
    const auto ms = [&](int way) {
        return 1e3 * std::chrono::duration<double>(time[size_t(way)]).count() / double(state.iterations());
    };
    state.counters["robots_at_start"] = robotCount(*start);
    state.counters["ticks"] = double(ticks) / double(state.iterations());
    state.counters["unrecorded_ms"] = ms(kUnrecorded);
    state.counters["framed_ms"] = ms(kFramed);
    state.counters["recorded_ms"] = ms(kRecorded);
    state.counters["recorded_share"] = ms(kUnrecorded) / ms(kRecorded);
    sessions = {};
    removeReplay(path);
}

// What the recorder's packer does with the ticks of a 200-robot battle, off
// the tick's thread: lay a tick out as words (replay/layout), and pack a
// block of kBlockTicks ticks (replay/pack, per tick). A packer keeps up
// with a simulation whose tick takes longer than both.
struct TBlockTicks {
    std::vector<TFrame> frames;
    std::vector<std::vector<int32_t>> ids;
};

TBlockTicks makeBlock(TBenchMind mind, TSize client, int warmup) {
    TBlockTicks t;
    TInProcessMinds minds;
    auto world = std::make_unique<TWorld>();
    benchBattle(*world, minds, mind, client, warmup);
    TFrame frame;
    frame.wantsPicture = true;
    frame.wantsBrainWords = replay::keptBrainWords(replay::kInspectorWordCount);
    std::vector<int32_t> ids(size_t(robotCount(*world)));
    for (size_t i = 0; i < ids.size(); ++i) ids[i] = int32_t(i);
    for (int k = 0; k < replay::kBlockTicks; ++k) {
        runTick(*world, frame, minds);
        // Identities follow the robots as the table closes up.
        for (int32_t slot : frame.deaths)
            if (slot >= 0 && size_t(slot) < ids.size()) ids.erase(ids.begin() + slot);
        t.frames.push_back(frame);
        t.ids.push_back(ids);
    }
    return t;
}

// A block of 200 grellox robots (0), or of 200 turners (1), whose every
// robot turns every tick: the ticks that pack worst; or (2) the default
// battle's block at tick 2,000, 30 grellox robots left, where a tick takes
// the simulation so little that packing it costs more.
const TBlockTicks& blockTicks(int which) {
    static const TBlockTicks ticks[3] = {makeBlock(TBenchMind::grellox, TSize{1200, 900}, 20),
                                         makeBlock(TBenchMind::turner, TSize{1200, 900}, 20),
                                         makeBlock(TBenchMind::grellox, TSize{514, 344}, 2000)};
    return ticks[which];
}

void layout(benchmark::State& state) {
    const TBlockTicks& t = blockTicks(0);
    replay::TWords words;
    for (auto _ : state) {
        replay::frameWords(t.frames.back(), t.ids.back(), replay::kInspectorWordCount, words);
        benchmark::DoNotOptimize(words.data());
    }
    state.counters["words"] = double(words.size());
}

void pack(benchmark::State& state) {
    const TBlockTicks& t = blockTicks(int(state.range(0)));
    std::vector<replay::TWords> block(t.frames.size());
    for (size_t k = 0; k < block.size(); ++k)
        replay::frameWords(t.frames[k], t.ids[k], replay::kInspectorWordCount, block[k]);
    replay::TBlockPacker packer;
    size_t bytes = 0;
    for (auto _ : state) bytes = packer.pack(block, replay::kInspectorWordCount).size();
    // Per tick: a block's time and bytes over its ticks.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(block.size()));
    state.counters["bytes_per_tick"] = double(bytes) / double(block.size());
    state.counters["robots"] = double(t.ids.front().size());
    state.counters["us_per_tick"] = benchmark::Counter(
        double(block.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// What a packer does per tick of a batch that is a whole block: each tick
// laid out as the walk comes to it, then packed (replay/layout + pack as
// the recorder runs them).
void layOutAndPack(benchmark::State& state) {
    const TBlockTicks& t = blockTicks(int(state.range(0)));
    std::vector<replay::TTickCounts> counts;
    for (size_t k = 0; k < t.frames.size(); ++k)
        counts.push_back({t.frames[k].deaths.size(), t.frames[k].drawn.size(), t.ids[k].size()});
    std::array<replay::TWords, 2> turns;
    replay::TBlockPacker packer;
    for (auto _ : state) {
        size_t next = 0;
        const auto words = [&](size_t k) -> const replay::TWords& {
            if (k == next) {
                replay::frameWords(t.frames[k], t.ids[k], replay::kInspectorWordCount, turns[k % 2]);
                ++next;
            }
            return turns[k % 2];
        };
        benchmark::DoNotOptimize(packer.pack(counts, replay::kInspectorWordCount, words).data());
    }
    state.counters["robots"] = double(t.ids.front().size());
    state.counters["us_per_tick"] = benchmark::Counter(
        double(t.frames.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The recording for the seek benchmark, made once.
const std::string& longRecording() {
    static const std::string path = [] {
        const std::string p = scratchFile("long");
        const TSize client{1200, 900};
        TInProcessMinds minds;
        TBattleSession session(minds);
        TWorld& world = session.world();
        benchBattle(world, minds, TBenchMind::grellox, client, 0);
        for (int i = 0; i < robotCount(world); ++i) world.robots[i].energy = 1e9f;  // nobody dies
        session.startRecording(p, "bench", 1u, false);
        for (int t = 0; t < 10000; ++t) session.step();
        session.finish(world.classifica);
        std::atexit([] { removeReplay(longRecording()); });
        return p;
    }();
    return path;
}

void seek(benchmark::State& state) {
    const std::string& path = longRecording();
    replay::TReplayFile file(path);
    view::TArenaCanvas canvas(QSize(file.header().arena.width, file.header().arena.height));
    view::TCanvasPainter painter(canvas);
    std::mt19937 random(42);
    std::uniform_int_distribution<int> pick(0, file.tickCount() - 1);
    for (auto _ : state) {
        const TFrame frame = file.frame(pick(random));
        drawFrame(frame, painter);
        benchmark::DoNotOptimize(canvas.image().constBits());
    }
    struct stat st {};
    stat(path.c_str(), &st);
    state.counters["file_MB"] = double(st.st_size) / 1e6;
    state.counters["ticks"] = file.tickCount();
    state.counters["robots"] = file.tick(file.tickCount() - 1).frame.robotCount;
}

// Wall-clock time: the recorder's threads work while the tick runs, and a
// recorded run is only as fast as they keep up with it.
BENCHMARK(unrecorded)
    ->Name("tick/unrecorded")
    ->Args({514, 344})
    ->Args({1200, 900})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(framed)
    ->Name("tick/framed")
    ->Args({514, 344})
    ->Args({1200, 900})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(recorded)
    ->Name("tick/recorded")
    ->Args({514, 344})
    ->Args({1200, 900})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(shortBattleInTurn)->Name("battle/short_in_turn")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(fewRobotsInTurn)->Name("battle/few_robots_in_turn")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(inTurn)
    ->Name("tick/in_turn")
    ->Args({514, 344})
    ->Args({1200, 900})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(layout)->Name("replay/layout")->Unit(benchmark::kMicrosecond);
BENCHMARK(pack)->Name("replay/pack")->ArgName("block")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(layOutAndPack)
    ->Name("replay/layout_and_pack")
    ->ArgName("block")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(seek)->Name("replay/seek")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quarvex::bench

BENCHMARK_MAIN();
