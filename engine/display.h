// What a window shows of a tick. The tick fills a frame (frame.h); showFrame
// hands it to a display in the order the tick made it: the desktop program's
// main window, the replay viewer and the tests' recorders implement it. The
// core never includes a toolkit header.
#pragma once

#include <cstdint>

#include "engine/frame.h"
#include "world/world.h"

namespace quarvex {

// One robot as the canvas receives it. Coordinates follow the canvas
// conventions of the arena: a rectangle's right and bottom edges lie just
// outside what is painted, and a line does not paint its end point.
struct TRobotFigure {
    int32_t colour = 0;            // pen colour of body, whiskers and action line, 0x00BBGGRR
    TRect body;                    // outlined in colour, filled black, pen width 1
    TPoint whisker[3];             // one stroke: whisker[0] -> whisker[1] -> whisker[2]
    bool hasActionLine = false;
    int32_t actionLineWidth = 1;   // 2 for an attack, 1 for a signal
    TPoint actionFrom, actionTo;
    bool operator==(const TRobotFigure&) const = default;
};

class TDisplay {
public:
    virtual ~TDisplay() = default;

    virtual void showCycle(int32_t cycle) = 0;        // textciclo
    virtual void showRobotCount(int32_t count) = 0;   // robstat

    // False when nothing is painted: the display then gets no figures.
    virtual bool drawsArena() const = 0;
    virtual void clearArena(const TRect& arena) = 0;
    virtual void drawRobot(const TRobotFigure& figure) = 0;
    virtual void drawSelectionFrame(const TRect& frame) = 0;  // white one-pixel border

    // Status window: refresh its read-outs; close it (and end the selection)
    // when the selected robot died.
    virtual void refreshStatus(const TStatusReadout& status) = 0;
    virtual void closeStatus() = 0;

    // End of a run: the timer stops and the sorted ranking is shown.
    virtual void stopClock() = 0;
    virtual void showRanking(const TClassifica& ranking) = 0;
};

// Shows a tick's frame: cycle, cleared arena, every robot, status closed,
// robot count, status read-outs and selection frame, end of run. Figures are
// drawn only when the display draws and the frame holds them.
void showFrame(const TFrame& frame, TDisplay& display);

// Only the picture of the frame: the cleared arena, the robots and the
// selection frame, in that order.
void drawFrame(const TFrame& frame, TDisplay& display);

}  // namespace quarvex
