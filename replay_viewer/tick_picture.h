// The picture of one recorded tick, drawn with the live window's canvas
// code: the viewer's arena, its exports and --png all draw through here,
// so each shows a tick exactly as the others do.
#pragma once

#include <QSize>

#include "replay/replay_file.h"
#include "view/arena_canvas.h"

namespace quarvex::replay {

// The size of the arena picture: the recorded arena, kept within 1 to 4096
// pixels each way whatever the file says.
QSize arenaPictureSize(const TReplayHeader& header);

// Draws the tick at that index over the whole canvas, from black. Throws
// TReplayError when the tick cannot be read.
void drawTick(TReplayFile& file, int tick, view::TArenaCanvas& canvas);

}  // namespace quarvex::replay
