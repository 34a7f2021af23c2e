#include "frame.h"

namespace quarvex {

void TFrame::clear() {
    cycle = 0;
    arena = {};
    drawn.clear();
    deaths.clear();
    statusClosed = false;
    robotCount = 0;
    hasStatus = false;
    status = {};
    selectionFrame = {};
    brains.clear();
    ended = false;
}

}  // namespace quarvex
