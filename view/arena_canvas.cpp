#include "arena_canvas.h"

#include <QPainter>
#include <QPoint>
#include <QVarLengthArray>

#include "line_pixels.h"

namespace quarvex::view {
namespace {

// A rectangle given by its left, top, right and bottom, the last two just
// outside; empty when right <= left or bottom <= top. Computed in 64 bits so
// that corners near the ends of the int range cannot overflow.
QRect pixelRect(int64_t left, int64_t top, int64_t right, int64_t bottom, const TRect& bounds)
{
    left = std::max<int64_t>(left, bounds.left);
    top = std::max<int64_t>(top, bounds.top);
    right = std::min<int64_t>(right, bounds.right);
    bottom = std::min<int64_t>(bottom, bounds.bottom);
    if (right <= left || bottom <= top)
        return QRect();
    return QRect(int(left), int(top), int(right - left), int(bottom - top));
}

void fill(QPainter& painter, int64_t left, int64_t top, int64_t right, int64_t bottom,
          const TRect& bounds, const QColor& colour)
{
    const QRect r = pixelRect(left, top, right, bottom, bounds);
    if (!r.isEmpty())
        painter.fillRect(r, colour);
}

// The four one-pixel edges of a rectangle.
void frame(QPainter& painter, const TRect& rect, const TRect& bounds, const QColor& colour)
{
    if (int64_t(rect.right) <= rect.left || int64_t(rect.bottom) <= rect.top)
        return;
    fill(painter, rect.left, rect.top, rect.right, int64_t(rect.top) + 1, bounds, colour);
    fill(painter, rect.left, int64_t(rect.bottom) - 1, rect.right, rect.bottom, bounds, colour);
    fill(painter, rect.left, rect.top, int64_t(rect.left) + 1, rect.bottom, bounds, colour);
    fill(painter, int64_t(rect.right) - 1, rect.top, rect.right, rect.bottom, bounds, colour);
}

void plot(QPainter& painter, const std::vector<TPoint>& pixels)
{
    QVarLengthArray<QPoint, 64> points;
    for (const TPoint& p : pixels)
        points.append(QPoint(p.x, p.y));
    if (!points.isEmpty())
        painter.drawPoints(points.constData(), int(points.size()));
}

}  // namespace

TArenaCanvas::TArenaCanvas(QSize size)
{
    resize(size);
}

void TArenaCanvas::resize(QSize size)
{
    if (size == image_.size())
        return;
    QImage next(size.expandedTo(QSize(0, 0)), QImage::Format_RGB32);
    next.fill(Qt::black);
    if (!image_.isNull() && !next.isNull()) {
        QPainter painter(&next);
        painter.drawImage(0, 0, image_);
    }
    image_ = std::move(next);
}

TRect TArenaCanvas::bounds() const
{
    return {0, 0, image_.width(), image_.height()};
}

QColor TArenaCanvas::colourOf(int32_t colour)
{
    const uint32_t c = uint32_t(colour);
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

void TArenaCanvas::clearArena(const TRect& arena)
{
    if (image_.isNull())
        return;
    QPainter painter(&image_);
    fill(painter, arena.left, arena.top, arena.right, arena.bottom, bounds(), Qt::black);
}

void TArenaCanvas::drawRobot(const TRobotFigure& figure)
{
    if (image_.isNull())
        return;
    const TRect clip = bounds();
    const QColor colour = colourOf(figure.colour);
    QPainter painter(&image_);
    painter.setRenderHint(QPainter::Antialiasing, false);

    // Outline with the pen, inside with the black brush.
    const TRect& b = figure.body;
    fill(painter, b.left, b.top, b.right, b.bottom, clip, colour);
    fill(painter, int64_t(b.left) + 1, int64_t(b.top) + 1, int64_t(b.right) - 1,
         int64_t(b.bottom) - 1, clip, Qt::black);

    // A one-pixel cosmetic pen lights exactly the pixel of each point.
    QPen pen(colour);
    pen.setWidth(1);
    pen.setCosmetic(true);
    painter.setPen(pen);
    plot(painter, linePixels(figure.whisker[0], figure.whisker[1], 1, clip));
    plot(painter, linePixels(figure.whisker[1], figure.whisker[2], 1, clip));
    if (figure.hasActionLine)
        plot(painter, linePixels(figure.actionFrom, figure.actionTo, figure.actionLineWidth, clip));
}

void TArenaCanvas::drawSelectionFrame(const TRect& rect)
{
    if (image_.isNull())
        return;
    QPainter painter(&image_);
    frame(painter, rect, bounds(), Qt::white);
}

}  // namespace quarvex::view
