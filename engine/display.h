// What a window shows of a tick besides its picture: the read-outs of the
// frame (frame.h) and the end of the run. showFrame hands them over in the
// order the tick made them, with the picture to a painter (painter.h)
// interleaved where the tick drew it. The main window takes the read-outs
// and paints its arena from the frame itself; the tests' recorders take
// both.
#pragma once

#include <cstdint>

#include "engine/frame.h"
#include "engine/painter.h"
#include "world/world.h"

namespace quarvex {

class TReadouts {
public:
    virtual ~TReadouts() = default;

    virtual void showCycle(int32_t cycle) = 0;       // textciclo
    virtual void showRobotCount(int32_t count) = 0;  // robstat

    // Status window: refresh its read-outs; close it (and end the selection)
    // when the selected robot died.
    virtual void refreshStatus(const TStatusReadout& status) = 0;
    virtual void closeStatus() = 0;

    // End of a run: the timer stops and the sorted ranking is shown.
    virtual void stopClock() = 0;
    virtual void showRanking(const TClassifica& ranking) = 0;
};

// Shows a tick's frame: cycle, cleared arena, every robot, status closed,
// robot count, status read-outs and selection frame, end of run. The
// picture's parts go to the painter, when there is one and the frame holds
// them.
void showFrame(const TFrame& frame, TReadouts& readouts, TPainter* painter = nullptr);

}  // namespace quarvex
