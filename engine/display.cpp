/*
 * Passes a tick's stored frame on to a painter and read-outs, computing each robot's figure only
 * as it is drawn.
 */
#include "engine/display.h"

#include "engine/figure.h"

namespace quarvex {

void drawFrame(const TFrame& frame, TPainter& painter) {
    // The index goes unused: robotFigure needs only the robot and recomputes its whisker trig each
    // time.
    drawFrame(frame, painter, [](const TDrawnRobot& robot, std::size_t) { return robotFigure(robot); });
}

void showFrame(const TFrame& frame, TReadouts& readouts, TPainter* painter) {
    readouts.showCycle(frame.cycle);
    if (painter) {
        painter->clearArena(frame.arena);
        for (const TDrawnRobot& robot : frame.drawn) painter->drawRobot(robotFigure(robot));
    }
    if (frame.statusClosed) readouts.closeStatus();
    readouts.showRobotCount(frame.robotCount);
    if (frame.hasStatus) {
        readouts.refreshStatus(frame.status);
        // selectionFrame is read only when hasStatus is set.
        if (painter) painter->drawSelectionFrame(frame.selectionFrame);
    }
    if (frame.ended) {
        readouts.stopClock();
        readouts.showRanking(frame.ranking);
    }
}

}  // namespace quarvex
