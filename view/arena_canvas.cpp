#include "arena_canvas.h"

#include <QPainter>
#include <algorithm>

#include "line_pixels.h"

namespace quarvex::view {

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

QRgb* TArenaCanvas::pixels()
{
    // bits() detaches once, should a copy of the picture still share it.
    return reinterpret_cast<QRgb*>(image_.bits());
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

void TArenaCanvas::fill(int64_t left, int64_t top, int64_t right, int64_t bottom, QRgb colour)
{
    // 64 bits: corners near the ends of the int range must not overflow.
    left = std::max<int64_t>(left, 0);
    top = std::max<int64_t>(top, 0);
    right = std::min<int64_t>(right, image_.width());
    bottom = std::min<int64_t>(bottom, image_.height());
    if (right <= left || bottom <= top)
        return;
    QRgb* const base = pixels();
    const qsizetype stride = image_.bytesPerLine() / qsizetype(sizeof(QRgb));
    for (int64_t y = top; y < bottom; ++y)
        std::fill(base + y * stride + left, base + y * stride + right, colour);
}

void TArenaCanvas::clearArena(const TRect& arena)
{
    fill(arena.left, arena.top, arena.right, arena.bottom, qRgb(0, 0, 0));
}

void TArenaCanvas::drawRobot(const TRobotFigure& figure)
{
    if (image_.isNull())
        return;
    const QRgb colour = colourOf(figure.colour).rgb();

    // Outline with the pen, inside with the black brush.
    const TRect& b = figure.body;
    fill(b.left, b.top, b.right, b.bottom, colour);
    fill(int64_t(b.left) + 1, int64_t(b.top) + 1, int64_t(b.right) - 1, int64_t(b.bottom) - 1,
         qRgb(0, 0, 0));

    const TRect clip = bounds();
    pixels_.clear();
    appendLinePixels(figure.whisker[0], figure.whisker[1], 1, clip, pixels_);
    appendLinePixels(figure.whisker[1], figure.whisker[2], 1, clip, pixels_);
    if (figure.hasActionLine)
        appendLinePixels(figure.actionFrom, figure.actionTo, figure.actionLineWidth, clip, pixels_);
    QRgb* const base = pixels();
    const qsizetype stride = image_.bytesPerLine() / qsizetype(sizeof(QRgb));
    for (const TPoint& p : pixels_)  // all inside the clip
        base[p.y * stride + p.x] = colour;
}

void TArenaCanvas::drawSelectionFrame(const TRect& rect)
{
    const int64_t l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
    if (r <= l || b <= t)
        return;
    const QRgb white = qRgb(255, 255, 255);
    fill(l, t, r, t + 1, white);
    fill(l, b - 1, r, b, white);
    fill(l, t, l + 1, b, white);
    fill(r - 1, t, r, b, white);
}

}  // namespace quarvex::view
