// A display that only paints: the arena picture of a frame, drawn into a
// canvas with the very code the main window uses. The replay viewer, its
// exports and the benchmarks draw recorded frames with it.
#pragma once

#include "arena_canvas.h"
#include "engine/display.h"

namespace quarvex::view {

class TCanvasDisplay : public TDisplay {
public:
    explicit TCanvasDisplay(TArenaCanvas& canvas) : canvas_(canvas) {}

    void showCycle(int32_t) override {}
    void showRobotCount(int32_t) override {}
    bool drawsArena() const override { return true; }
    void clearArena(const TRect& arena) override { canvas_.clearArena(arena); }
    void drawRobot(const TRobotFigure& figure) override { canvas_.drawRobot(figure); }
    void drawSelectionFrame(const TRect& frame) override { canvas_.drawSelectionFrame(frame); }
    void refreshStatus(const TStatusReadout&) override {}
    void closeStatus() override {}
    void stopClock() override {}
    void showRanking(const TClassifica&) override {}

private:
    TArenaCanvas& canvas_;
};

}  // namespace quarvex::view
