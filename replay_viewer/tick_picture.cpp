#include "replay_viewer/tick_picture.h"

#include <algorithm>

#include "engine/painter.h"
#include "view/canvas_painter.h"

namespace quarvex::replay {

QSize arenaPictureSize(const TReplayHeader& header) {
    return QSize(std::clamp(header.arena.width, 1, 4096), std::clamp(header.arena.height, 1, 4096));
}

void drawTick(TReplayFile& file, int tick, view::TArenaCanvas& canvas) {
    const TFrame frame = file.frame(tick);
    // The whole picture from black, then what the tick drew.
    canvas.clearArena({0, 0, canvas.image().width(), canvas.image().height()});
    view::TCanvasPainter painter(canvas);
    drawFrame(frame, painter);
}

}  // namespace quarvex::replay
