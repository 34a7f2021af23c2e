// Everything the tick shows or asks of a window. The desktop program
// implements it with its widgets, the runner with TNullDisplay, tests with
// recorders. The core never includes a toolkit header.
#pragma once

#include <cstdint>

#include "world/world.h"

namespace quarvex {

struct TPoint {
    int32_t x = 0, y = 0;
    bool operator==(const TPoint&) const = default;
};

struct TSize {
    int32_t width = 0, height = 0;
    bool operator==(const TSize&) const = default;
};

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
};

class TDisplay {
public:
    virtual ~TDisplay() = default;

    // Client size of the main window in pixels: the bounds of movement. The
    // window cannot change size while a tick runs, so the tick reads it once.
    virtual TSize clientSize() const = 0;

    virtual void showCycle(int32_t cycle) = 0;        // textciclo
    virtual void showRobotCount(int32_t count) = 0;   // robstat

    // False when nothing is painted (the runner): the tick then skips
    // computing figures. Drawing has no effect on the simulation.
    virtual bool drawsArena() const = 0;
    virtual void clearArena(const TRect& arena) = 0;
    virtual void drawRobot(const TRobotFigure& figure) = 0;
    virtual void drawSelectionFrame(const TRect& frame) = 0;  // white one-pixel border

    // Status window: refresh its read-outs from world.robots[world.selected];
    // close it (and end the selection) when the selected robot died.
    virtual void refreshStatus(const TWorld& world) = 0;
    virtual void closeStatus() = 0;

    // End of a run: the timer stops and the sorted ranking is shown.
    virtual void stopClock() = 0;
    virtual void showRanking(const TClassifica& ranking) = 0;
};

// A display that draws nothing; the runner's and most tests' choice.
class TNullDisplay : public TDisplay {
public:
    explicit TNullDisplay(TSize client = {514, 344}) : client_(client) {}
    TSize clientSize() const override { return client_; }
    void setClientSize(TSize client) { client_ = client; }
    void showCycle(int32_t) override {}
    void showRobotCount(int32_t) override {}
    bool drawsArena() const override { return false; }
    void clearArena(const TRect&) override {}
    void drawRobot(const TRobotFigure&) override {}
    void drawSelectionFrame(const TRect&) override {}
    void refreshStatus(const TWorld&) override {}
    void closeStatus() override {}
    void stopClock() override {}
    void showRanking(const TClassifica&) override {}

private:
    TSize client_;
};

}  // namespace quarvex
