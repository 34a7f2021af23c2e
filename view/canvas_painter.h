// The painter of a canvas: the arena picture of a frame, drawn into a
// canvas with the very code the main window uses. The replay viewer, its
// exports and the benchmarks draw recorded frames with it.
#pragma once

#include "engine/painter.h"
#include "view/arena_canvas.h"

namespace quarvex::view {

// How a frame's picture starts: the arena cleared whole, or only last
// picture's figures blackened (the same pixels when the canvas holds the
// previous frame's picture, at a fraction of the cost).
enum class TArenaClear { whole, lastPicture };

class TCanvasPainter : public TPainter {
public:
    explicit TCanvasPainter(TArenaCanvas& canvas, TArenaClear clear = TArenaClear::whole)
        : canvas_(canvas), clear_(clear) {}

    void clearArena(const TRect& arena) override {
        if (clear_ == TArenaClear::whole)
            canvas_.clearArena(arena);
        else
            canvas_.eraseLastPicture(arena);
    }
    void drawRobot(const TRobotFigure& figure) override { canvas_.drawRobot(figure); }
    void drawSelectionFrame(const TRect& frame) override { canvas_.drawSelectionFrame(frame); }

private:
    TArenaCanvas& canvas_;
    TArenaClear clear_;
};

}  // namespace quarvex::view
