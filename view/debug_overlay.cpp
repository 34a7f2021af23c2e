/*
 * Paints the minds' shapes and one line of text through the caller's painter, whose state is saved
 * first and restored after. The image version opens its own painter and hands over to the painter
 * version.
 */
#include "view/debug_overlay.h"

#include <QPen>

#include "view/arena_canvas.h"

namespace quarvex::view {

void drawMindShapes(QPainter& painter, const TMindDrawings& drawings, const QRect& arena) {
    if (drawings.robots.empty() || arena.isEmpty()) return;
    painter.save();
    // Intersecting keeps whatever clip the caller had already set.
    painter.setClipRect(arena, Qt::IntersectClip);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    for (const TMindDrawing& robot : drawings.robots) {
        for (const TDebugShape& s : robot.shapes) {
            painter.setPen(QPen(TArenaCanvas::colourOf(s.colour), 1));
            // Any other kind is drawn as a circle: centre in x1, y1 and radius in x2, with y2
            // unread.
            if (s.kind == TShapeKind::line)
                painter.drawLine(QPointF(s.x1, s.y1), QPointF(s.x2, s.y2));
            else
                painter.drawEllipse(QPointF(s.x1, s.y1), double(s.x2), double(s.x2));
        }
    }
    painter.restore();
}

void drawMindText(QPainter& painter, const std::string& text, const QRect& arena) {
    if (text.empty() || arena.isEmpty()) return;
    painter.save();
    const int height = painter.fontMetrics().height() + 2;
    // QRect's bottom() is the last row inside, hence the + 1: with bottom 399 and height 16 the
    // strip covers rows 384 to 399.
    const QRect line(arena.left(), arena.bottom() + 1 - height, arena.width(), height);
    painter.setClipRect(arena, Qt::IntersectClip);
    painter.fillRect(line, Qt::black);
    painter.setPen(Qt::white);
    painter.drawText(line.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromLatin1(text.data(), qsizetype(text.size())));
    painter.restore();
}

void drawMindShapes(QImage& image, const TMindDrawings& drawings, const TRect& arena) {
    if (drawings.robots.empty()) return;
    QPainter painter(&image);
    drawMindShapes(painter, drawings, arenaRect(arena) & image.rect());
}

}  // namespace quarvex::view
