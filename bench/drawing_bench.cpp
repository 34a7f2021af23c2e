// What drawing a tick into the arena picture costs next to simulating it.
//
// One 200-robot grellox battle on the window's default client area (every
// robot given energy enough to live through it) is run for 1000 ticks and
// its frames kept. tick/simulation runs those ticks again in process;
// draw/changed_area draws the kept frames the way the main window does when
// every tick is copied to the screen (as when stepping), blackening only
// last tick's figures and taking the changed tiles;
// draw/whole_arena clears the whole arena every tick instead. All report
// ticks_per_s: compare them within one run. The window's own figure, with
// guarded minds and the copy to the screen, is ui_tick_rate's.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/scene.h"
#include "engine/display.h"
#include "engine/figure.h"
#include "engine/tick.h"
#include "view/arena_canvas.h"
#include "view/frame_picture.h"
#include "view/line_pixels.h"

namespace quarvex::bench {
namespace {

constexpr int kTicks = 1000;
constexpr TSize kClient{514, 344};

struct TBattle {
    TInProcessMinds minds;
    std::unique_ptr<TWorld> start = std::make_unique<TWorld>();
    std::vector<TFrame> frames;
};

// Made once: the battle after its warm-up, and the frames of its next ticks.
TBattle& battle() {
    static TBattle* const made = [] {
        auto* b = new TBattle;
        benchBattle(*b->start, b->minds, TBenchMind::grellox, kClient, 20);
        for (int i = 0; i < robotCount(*b->start); ++i) b->start->robots[i].energy = 1e9f;
        TWorld world = *b->start;
        TFrame frame;
        frame.wantsPicture = true;
        for (int t = 0; t < kTicks; ++t) {
            runTick(world, frame, b->minds);
            b->frames.push_back(frame);
        }
        return b;
    }();
    return *made;
}

void simulation(benchmark::State& state) {
    TBattle& b = battle();
    auto world = std::make_unique<TWorld>();
    TFrame frame;
    frame.wantsPicture = true;  // as the window asks
    for (auto _ : state) {
        *world = *b.start;
        for (int t = 0; t < kTicks; ++t) runTick(*world, frame, b.minds);
        benchmark::DoNotOptimize(world->robots[0].x);
    }
    state.counters["ticks_per_s"] = benchmark::Counter(kTicks, benchmark::Counter::kIsIterationInvariantRate);
}

void drawing(benchmark::State& state, bool whole) {
    TBattle& b = battle();
    view::TFramePicture picture(QSize(kClient.width, kClient.height));
    picture.setClear(whole ? view::TArenaClear::whole : view::TArenaClear::lastPicture);
    int rects = 0;
    for (auto _ : state) {
        for (const TFrame& frame : b.frames) {
            picture.show(frame);
            rects += picture.takeChangedArea().rectCount();
        }
        benchmark::DoNotOptimize(picture.image().constBits());
    }
    state.counters["ticks_per_s"] = benchmark::Counter(kTicks, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["rects_per_tick"] = double(rects) / double(kTicks) / double(state.iterations());
    // How much there is to draw: line pixels and action lines a tick.
    const TRect image{0, 0, kClient.width, kClient.height};
    double pixels = 0, actions = 0;
    for (const TFrame& frame : b.frames)
        for (const TDrawnRobot& robot : frame.drawn) {
            const TRobotFigure f = robotFigure(robot);
            pixels += double(view::linePixels(f.whisker[0], f.whisker[1], 1, image).size() +
                             view::linePixels(f.whisker[1], f.whisker[2], 1, image).size());
            if (f.hasActionLine) {
                ++actions;
                pixels += double(view::linePixels(f.actionFrom, f.actionTo, f.actionLineWidth, image).size());
            }
        }
    state.counters["line_pixels_per_tick"] = pixels / kTicks;
    state.counters["action_lines_per_tick"] = actions / kTicks;
}

void changedArea(benchmark::State& state) { drawing(state, false); }
void wholeArena(benchmark::State& state) { drawing(state, true); }

}  // namespace
}  // namespace quarvex::bench

BENCHMARK(quarvex::bench::simulation)->Name("tick/simulation")->Unit(benchmark::kMicrosecond);
BENCHMARK(quarvex::bench::changedArea)->Name("draw/changed_area")->Unit(benchmark::kMicrosecond);
BENCHMARK(quarvex::bench::wholeArena)->Name("draw/whole_arena")->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
