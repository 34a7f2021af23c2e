// The minds' drawings over an arena picture: each robot's lines and circles
// in the colours it gave, and one robot's text on a line of its own at the
// arena's foot. Drawn over a copy or straight onto the screen, never into
// the canvas a frame's picture is kept in: the arena's own pixels stay as
// they are, drawing on or off.
#pragma once

#include <QImage>
#include <QPainter>
#include <QRect>
#include <string>

#include "engine/mind_drawing.h"
#include "world/world.h"

namespace quarvex::view {

// Every shape of every robot, clipped to `arena` (client pixels, as the
// canvas). Shapes are drawn in slot order, each robot's in its call order.
void drawMindShapes(QPainter& painter, const TMindDrawings& drawings, const QRect& arena);
// The text on a line of its own along the arena's bottom edge, in white on
// black, when it is not empty.
void drawMindText(QPainter& painter, const std::string& text, const QRect& arena);

// The same over an image (an exported picture).
void drawMindShapes(QImage& image, const TMindDrawings& drawings, const TRect& arena);

// The arena of a frame as a rectangle of the picture.
inline QRect arenaRect(const TRect& arena) {
    return QRect(arena.left, arena.top, arena.right - arena.left, arena.bottom - arena.top);
}

}  // namespace quarvex::view
