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

// The size of one tick's picture: the client size it was run in (a window
// resized during the battle changes it), within 1 to 4096 pixels each way;
// the recorded arena for a frame that names none.
QSize tickPictureSize(const TFrame& frame, const TReplayHeader& header);

// Draws the tick at that index over the whole canvas, from black, the
// canvas resized to the tick's size first. Throws TReplayError when the
// tick cannot be read.
void drawTick(TReplayFile& file, int tick, view::TArenaCanvas& canvas);

// The tick's picture as drawTick draws it, and with `drawings` the minds'
// shapes over it.
QImage tickPicture(TReplayFile& file, int tick, view::TArenaCanvas& canvas, bool drawings);

// The size that holds every tick's picture from `first` to `last`: an
// animation keeps one size while the window it was recorded in changed.
QSize rangePictureSize(const TReplayFile& file, int first, int last);
// The picture at the top left of a black one of that size, cut to it.
QImage placedOn(const QImage& picture, QSize size);

}  // namespace quarvex::replay
