#include "engine/display.h"

#include "engine/figure.h"

namespace quarvex {

namespace {

void drawRobots(const TFrame& frame, TDisplay& display) {
    for (const TDrawnRobot& robot : frame.drawn) display.drawRobot(robotFigure(robot));
}

}  // namespace

void showFrame(const TFrame& frame, TDisplay& display) {
    const bool draws = display.drawsArena();
    display.showCycle(frame.cycle);
    display.clearArena(frame.arena);
    if (draws) drawRobots(frame, display);
    if (frame.statusClosed) display.closeStatus();
    display.showRobotCount(frame.robotCount);
    if (frame.hasStatus) {
        display.refreshStatus(frame.status);
        if (draws) display.drawSelectionFrame(frame.selectionFrame);
    }
    if (frame.ended) {
        display.stopClock();
        display.showRanking(frame.ranking);
    }
}

void drawFrame(const TFrame& frame, TDisplay& display) {
    display.clearArena(frame.arena);
    drawRobots(frame, display);
    if (frame.hasStatus) display.drawSelectionFrame(frame.selectionFrame);
}

}  // namespace quarvex
