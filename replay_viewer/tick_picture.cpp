/*
 * Redraws a recorded tick on a canvas and works out how large its picture must be. tickPicture()
 * goes through drawTick(), which fits and clears the canvas first; rangePictureSize() and
 * placedOn() give pictures of differing arenas one common size.
 */
#include "replay_viewer/tick_picture.h"

#include <QPainter>
#include <algorithm>
#include <climits>

#include "engine/painter.h"
#include "view/canvas_painter.h"
#include "view/debug_overlay.h"

namespace quarvex::replay {

QSize arenaPictureSize(const TReplayHeader& header) {
    return QSize(std::clamp(header.arena.width, 1, 4096), std::clamp(header.arena.height, 1, 4096));
}

// A frame without a positive arena size falls back on the header's.
QSize tickPictureSize(const TFrame& frame, const TReplayHeader& header) {
    if (frame.arena.right <= 0 || frame.arena.bottom <= 0) return arenaPictureSize(header);
    return QSize(std::clamp(frame.arena.right, 1, 4096), std::clamp(frame.arena.bottom, 1, 4096));
}

QImage tickPicture(TReplayFile& file, int tick, view::TArenaCanvas& canvas, bool drawings) {
    drawTick(file, tick, canvas);
    if (!drawings) return canvas.image();
    // The drawings go on a deep copy, so the canvas keeps the plain arena.
    QImage picture = canvas.image().copy();
    const TFrame& frame = file.tick(tick).frame;
    view::drawMindShapes(picture, frame.drawings, frame.arena);
    return picture;
}

// Both ends count. With sizes starting at ticks 0, 500 and 900, the range 600 to 950 skips only
// the first.
QSize rangePictureSize(const TReplayFile& file, int first, int last) {
    const std::vector<TArenaSize>& sizes = file.arenaSizes();
    if (sizes.empty()) return arenaPictureSize(file.header());
    QSize largest(1, 1);
    for (size_t k = 0; k < sizes.size(); ++k) {
        // Stretch k runs from its tick up to the next one's.
        const int end = k + 1 < sizes.size() ? sizes[k + 1].tick - 1 : INT32_MAX;
        if (end < first || sizes[k].tick > last) continue;
        // Width and height grow separately: 800x300 and 400x600 give 800x600.
        largest = largest.expandedTo(
            QSize(std::clamp(sizes[k].size.width, 1, 4096), std::clamp(sizes[k].size.height, 1, 4096)));
    }
    return largest;
}

// Keeps the top left corner, without scaling; spare room is black.
QImage placedOn(const QImage& picture, QSize size) {
    if (picture.size() == size) return picture;
    QImage out(size, picture.format());
    out.fill(Qt::black);
    QPainter painter(&out);
    painter.drawImage(0, 0, picture);
    return out;
}

void drawTick(TReplayFile& file, int tick, view::TArenaCanvas& canvas) {
    const TFrame frame = file.frame(tick);
    const QSize size = tickPictureSize(frame, file.header());
    if (canvas.image().size() != size) canvas.resize(size);
    // The whole picture from black, then what the tick drew.
    canvas.clearArena({0, 0, canvas.image().width(), canvas.image().height()});
    view::TCanvasPainter painter(canvas);
    drawFrame(frame, painter);
}

}  // namespace quarvex::replay
