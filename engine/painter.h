// What a picture of the arena is drawn with. A painter only paints: it
// clears the arena, draws a robot's figure and the selection frame, as a
// debug-draw interface draws a physics world without knowing it. Every
// picture of a frame (the main window's canvas, the replay viewer, the
// benchmarks, the tests' recorders) is drawn through drawFrame, so that
// they all paint the same figures in the same order. The core never
// includes a toolkit header.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/frame.h"
#include "world/world.h"

namespace quarvex {

// One robot as the painter receives it. Coordinates follow the canvas
// conventions of the arena: a rectangle's right and bottom edges lie just
// outside what is painted, and a line does not paint its end point.
struct TRobotFigure {
    int32_t colour = 0;  // pen colour of body, whiskers and action line, 0x00BBGGRR
    TRect body;          // outlined in colour, filled black, pen width 1
    TPoint whisker[3];   // one stroke: whisker[0] -> whisker[1] -> whisker[2]
    bool hasActionLine = false;
    int32_t actionLineWidth = 1;  // 2 for an attack, 1 for a signal
    TPoint actionFrom, actionTo;
    bool operator==(const TRobotFigure&) const = default;
};

class TPainter {
public:
    virtual ~TPainter() = default;
    virtual void clearArena(const TRect& arena) = 0;
    virtual void drawRobot(const TRobotFigure& figure) = 0;
    virtual void drawSelectionFrame(const TRect& frame) = 0;  // white one-pixel border
};

// The picture of a frame: the cleared arena, every robot the tick drew, in
// table order, and the selection frame, in that order. figureOf(robot,
// index) makes each robot's figure, for a picture that keeps some of it
// from frame to frame; the plain one takes robotFigure (engine/figure.h).
template <class FigureOf>
void drawFrame(const TFrame& frame, TPainter& painter, FigureOf&& figureOf) {
    painter.clearArena(frame.arena);
    for (std::size_t i = 0; i < frame.drawn.size(); ++i) painter.drawRobot(figureOf(frame.drawn[i], i));
    if (frame.hasStatus) painter.drawSelectionFrame(frame.selectionFrame);
}
void drawFrame(const TFrame& frame, TPainter& painter);

}  // namespace quarvex
