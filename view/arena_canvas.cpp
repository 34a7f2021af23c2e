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
    // Area that was off the image is black, not in the record: the next
    // erase clears the arena whole.
    arenaKnown_ = false;
    pixels_.clear();
    drawnRects_.clear();
    tileColumns_ = (image_.width() + kTileSide - 1) >> kTileShift;
    const int rows = (image_.height() + kTileSide - 1) >> kTileShift;
    changedTiles_.assign(size_t(tileColumns_) * size_t(rows), 1);
}

void TArenaCanvas::markChanged(int64_t left, int64_t top, int64_t right, int64_t bottom)
{
    left = std::max<int64_t>(left, 0);
    top = std::max<int64_t>(top, 0);
    right = std::min<int64_t>(right, image_.width());
    bottom = std::min<int64_t>(bottom, image_.height());
    if (right <= left || bottom <= top)
        return;
    for (int64_t ty = top >> kTileShift; ty <= (bottom - 1) >> kTileShift; ++ty) {
        uint8_t* row = changedTiles_.data() + ty * tileColumns_;
        std::fill(row + (left >> kTileShift), row + ((right - 1) >> kTileShift) + 1, uint8_t(1));
    }
}

void TArenaCanvas::markChanged(TPoint p)  // inside the image
{
    changedTiles_[size_t(p.y >> kTileShift) * size_t(tileColumns_) + size_t(p.x >> kTileShift)] = 1;
}

QRegion TArenaCanvas::takeChangedArea()
{
    // Runs of changed tiles along each row of tiles, cut to the image.
    QRegion area;
    const int rows = tileColumns_ == 0 ? 0 : int(changedTiles_.size()) / tileColumns_;
    const QRect whole(QPoint(0, 0), image_.size());
    for (int ty = 0; ty < rows; ++ty) {
        uint8_t* row = changedTiles_.data() + size_t(ty) * size_t(tileColumns_);
        for (int tx = 0; tx < tileColumns_;) {
            if (!row[tx]) {
                ++tx;
                continue;
            }
            const int start = tx;
            while (tx < tileColumns_ && row[tx])
                row[tx++] = 0;
            area += QRect(start * kTileSide, ty * kTileSide, (tx - start) * kTileSide, kTileSide) & whole;
        }
    }
    return area;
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
    markChanged(arena.left, arena.top, arena.right, arena.bottom);
    arenaKnown_ = true;
    arena_ = arena;
    pixels_.clear();
    drawnRects_.clear();
}

void TArenaCanvas::eraseLastPicture(const TRect& arena)
{
    if (!arenaKnown_ || !(arena == arena_)) {
        clearArena(arena);
        return;
    }
    // Only the part inside the arena: a full clear leaves the rest alone.
    const auto cut = [&arena](TRect r) {
        r.left = std::max(r.left, arena.left);
        r.top = std::max(r.top, arena.top);
        r.right = std::min(r.right, arena.right);
        r.bottom = std::min(r.bottom, arena.bottom);
        return r;
    };
    for (const TRect& drawn : drawnRects_) {
        const TRect r = cut(drawn);
        fill(r.left, r.top, r.right, r.bottom, qRgb(0, 0, 0));
        markChanged(r.left, r.top, r.right, r.bottom);
    }
    QRgb* const base = pixels();
    const qsizetype stride = image_.bytesPerLine() / qsizetype(sizeof(QRgb));
    for (const TPoint& p : pixels_) {
        if (p.x >= arena.left && p.x < arena.right && p.y >= arena.top && p.y < arena.bottom) {
            base[p.y * stride + p.x] = qRgb(0, 0, 0);
            markChanged(p);
        }
    }
    pixels_.clear();
    drawnRects_.clear();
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
    markChanged(b.left, b.top, b.right, b.bottom);

    const TRect clip = bounds();
    if (arenaKnown_)
        drawnRects_.push_back(b);
    else
        pixels_.clear();  // nothing to erase later: only this robot's
    const size_t first = pixels_.size();
    appendLinePixels(figure.whisker[0], figure.whisker[1], 1, clip, pixels_);
    appendLinePixels(figure.whisker[1], figure.whisker[2], 1, clip, pixels_);
    if (figure.hasActionLine)
        appendLinePixels(figure.actionFrom, figure.actionTo, figure.actionLineWidth, clip, pixels_);
    QRgb* const base = pixels();
    const qsizetype stride = image_.bytesPerLine() / qsizetype(sizeof(QRgb));
    for (size_t i = first; i < pixels_.size(); ++i) {  // all inside the clip
        const TPoint p = pixels_[i];
        base[p.y * stride + p.x] = colour;
        markChanged(p);
    }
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
    markChanged(l, t, r, b);
    if (arenaKnown_)
        drawnRects_.push_back(rect);
}

}  // namespace quarvex::view
