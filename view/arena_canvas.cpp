#include "view/arena_canvas.h"

#include <QPainter>
#include <algorithm>

#include "view/line_pixels.h"

namespace quarvex::view {

namespace {

constexpr QRgb kBlack = 0xFF000000u;

// 0x00BBGGRR as the image's 0xAARRGGBB, opaque.
QRgb rgbOf(int32_t colour) {
    const uint32_t c = uint32_t(colour);
    return qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

}  // namespace

bool TArenaCanvas::withinRect(const TDrawnLine& line, const TRect& rect) {
    // Every pixel of a line lies between its ends on both axes (each is the
    // pixel nearest a point of the segment); a wide pen adds the pixel one
    // up or one to the left.
    const int64_t grow = line.width >= 2 ? 1 : 0;
    const int64_t left = std::min(line.from.x, line.to.x) - grow;
    const int64_t top = std::min(line.from.y, line.to.y) - grow;
    const int64_t right = std::max(line.from.x, line.to.x);
    const int64_t bottom = std::max(line.from.y, line.to.y);
    return left >= rect.left && top >= rect.top && right < rect.right && bottom < rect.bottom;
}

TArenaCanvas::TArenaCanvas(QSize size) { resize(size); }

void TArenaCanvas::resize(QSize size) {
    if (size == image_.size()) return;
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
    drawnRects_.clear();
    drawnLines_.clear();
    tileColumns_ = (image_.width() + kTileSide - 1) >> kTileShift;
    const int rows = (image_.height() + kTileSide - 1) >> kTileShift;
    changedTiles_.assign(size_t(tileColumns_) * size_t(rows), 1);
}

TArenaCanvas::TTarget TArenaCanvas::target() {
    // bits() detaches once, should a copy of the picture still share it.
    return {reinterpret_cast<QRgb*>(image_.bits()),
            image_.bytesPerLine() / qsizetype(sizeof(QRgb)),
            image_.width(),
            image_.height(),
            changedTiles_.data(),
            size_t(tileColumns_)};
}

TRect TArenaCanvas::bounds() const { return {0, 0, image_.width(), image_.height()}; }

QColor TArenaCanvas::colourOf(int32_t colour) { return QColor(rgbOf(colour)); }

void TArenaCanvas::markChanged(const TTarget& to, int64_t left, int64_t top, int64_t right, int64_t bottom) {
    left = std::max<int64_t>(left, 0);
    top = std::max<int64_t>(top, 0);
    right = std::min<int64_t>(right, to.width);
    bottom = std::min<int64_t>(bottom, to.height);
    if (right <= left || bottom <= top) return;
    for (int64_t ty = top >> kTileShift; ty <= (bottom - 1) >> kTileShift; ++ty) {
        uint8_t* row = to.tiles + size_t(ty) * to.tileColumns;
        std::fill(row + (left >> kTileShift), row + ((right - 1) >> kTileShift) + 1, uint8_t(1));
    }
}

QRegion TArenaCanvas::takeChangedArea() {
    // Runs of changed tiles along each row of tiles, cut to the image. A row
    // whose runs are those of the row above extends them downward, so the
    // rectangles form the region's own bands, sorted by top and then left,
    // and need not be merged one by one.
    std::vector<QRect> rects;
    size_t bandStart = 0;  // the previous row's first rectangle
    const int rows = tileColumns_ == 0 ? 0 : int(changedTiles_.size()) / tileColumns_;
    const QRect whole(QPoint(0, 0), image_.size());
    for (int ty = 0; ty < rows; ++ty) {
        uint8_t* row = changedTiles_.data() + size_t(ty) * size_t(tileColumns_);
        const size_t rowStart = rects.size();
        for (int tx = 0; tx < tileColumns_;) {
            if (!row[tx]) {
                ++tx;
                continue;
            }
            const int start = tx;
            while (tx < tileColumns_ && row[tx]) row[tx++] = 0;
            rects.push_back(QRect(start * kTileSide, ty * kTileSide, (tx - start) * kTileSide, kTileSide) & whole);
        }
        const size_t count = rects.size() - rowStart;
        const bool sameRuns =
            count > 0 && rowStart - bandStart == count && rects[bandStart].bottom() + 1 == rects[rowStart].top() &&
            std::equal(rects.begin() + rowStart, rects.end(), rects.begin() + bandStart,
                       [](const QRect& a, const QRect& b) { return a.left() == b.left() && a.right() == b.right(); });
        if (sameRuns) {
            for (size_t i = 0; i < count; ++i) rects[bandStart + i].setBottom(rects[rowStart + i].bottom());
            rects.resize(rowStart);
        } else {
            bandStart = rowStart;
        }
    }
    QRegion area;
    area.setRects(rects.data(), int(rects.size()));
    return area;
}

int TArenaCanvas::outside(const TRect& arena, TRect (&bands)[4]) const {
    // Above and below the arena across the whole image; left and right of
    // it in the arena's rows.
    const TRect image = bounds();
    const int32_t top = std::clamp(arena.top, image.top, image.bottom);
    const int32_t bottom = std::clamp(arena.bottom, top, image.bottom);
    const int32_t left = std::clamp(arena.left, image.left, image.right);
    const int32_t right = std::clamp(arena.right, left, image.right);
    const TRect all[4] = {{image.left, image.top, image.right, top},
                          {image.left, bottom, image.right, image.bottom},
                          {image.left, top, left, bottom},
                          {right, top, image.right, bottom}};
    int count = 0;
    for (const TRect& band : all)
        if (band.right > band.left && band.bottom > band.top) bands[count++] = band;
    return count;
}

void TArenaCanvas::fill(const TTarget& to, int64_t left, int64_t top, int64_t right, int64_t bottom, const TRect& clip,
                        QRgb colour) {
    // 64 bits: corners near the ends of the int range must not overflow.
    left = std::max<int64_t>(left, clip.left);
    top = std::max<int64_t>(top, clip.top);
    right = std::min<int64_t>(right, clip.right);
    bottom = std::min<int64_t>(bottom, clip.bottom);
    if (right <= left || bottom <= top) return;
    for (int64_t y = top; y < bottom; ++y)
        std::fill(to.base + y * to.stride + left, to.base + y * to.stride + right, colour);
    markChanged(to, left, top, right, bottom);
}

void TArenaCanvas::clearArena(const TRect& arena) {
    if (!image_.isNull()) fill(target(), arena.left, arena.top, arena.right, arena.bottom, bounds(), kBlack);
    arenaKnown_ = true;
    arena_ = arena;
    drawnRects_.clear();
    drawnLines_.clear();
}

void TArenaCanvas::eraseLastPicture(const TRect& arena) {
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
    if (!drawnRects_.empty() || !drawnLines_.empty()) {
        const TTarget to = target();
        const TRect image = bounds();
        for (const TRect& drawn : drawnRects_) {
            const TRect r = cut(drawn);
            fill(to, r.left, r.top, r.right, r.bottom, image, kBlack);
        }
        // A line's pixels within a smaller clip are those of the larger one
        // that it contains: drawn again in black within the arena, it
        // blackens exactly what it lit there.
        const TRect clip = cut(bounds());
        for (const TDrawnLine& line : drawnLines_) drawLine(to, line, clip, kBlack);
    }
    drawnRects_.clear();
    drawnLines_.clear();
}

void TArenaCanvas::drawBody(const TTarget& to, const TRect& b, const TRect& clip, QRgb colour) {
    // The pen's outline, then the black brush inside it: a pixel is black
    // when it lies inside by one pixel on every side. 64 bits: corners near
    // the ends of the int range must not overflow.
    const int64_t left = std::max<int64_t>(b.left, clip.left);
    const int64_t top = std::max<int64_t>(b.top, clip.top);
    const int64_t right = std::min<int64_t>(b.right, clip.right);
    const int64_t bottom = std::min<int64_t>(b.bottom, clip.bottom);
    if (right <= left || bottom <= top) return;
    const int64_t innerLeft = std::max<int64_t>(int64_t(b.left) + 1, left);
    const int64_t innerRight = std::min<int64_t>(int64_t(b.right) - 1, right);
    const bool leftEdge = b.left >= left;  // column b.left is in the clip
    const bool rightEdge = int64_t(b.right) - 1 < right;
    for (int64_t y = top; y < bottom; ++y) {
        QRgb* const row = to.base + y * to.stride;
        if (y == b.top || y == int64_t(b.bottom) - 1) {
            std::fill(row + left, row + right, colour);
            continue;
        }
        for (int64_t x = innerLeft; x < innerRight; ++x) row[x] = kBlack;
        if (leftEdge) row[b.left] = colour;
        if (rightEdge) row[int64_t(b.right) - 1] = colour;
    }
    markChanged(to, left, top, right, bottom);
}

namespace {

// A walk all of whose pixels lie in the image, written without a test per
// pixel: one loop for each axis and pen, so that each is a handful of
// instructions a pixel. The changed tiles are marked once for each run of
// steps within one column (x major) or row of tiles: the minor coordinate
// only ever moves one way, so the run's pixels lie in the tiles from its
// first pixel's to its last's.
template <bool XMajor, bool Wide, int TileShift>
void walkInside(TLineWalk w, QRgb* base, qsizetype stride, uint8_t* tiles, size_t tileColumns, QRgb colour) {
    constexpr int64_t side = int64_t(1) << TileShift;
    int64_t left = w.steps;
    while (left > 0) {
        const int64_t within = w.major & (side - 1);
        const int64_t run = std::min(left, w.majorStep > 0 ? side - within : within + 1);
        const int64_t majorTile = w.major >> TileShift;
        const int64_t firstMinor = w.minor;
        int64_t lastMinor = w.minor;
        for (int64_t i = 0; i < run; ++i, w.advance()) {
            lastMinor = w.minor;
            if (XMajor) {
                base[w.minor * stride + w.major] = colour;
                if (Wide) base[(w.minor - 1) * stride + w.major] = colour;
            } else {
                base[w.major * stride + w.minor] = colour;
                if (Wide) base[w.major * stride + w.minor - 1] = colour;
            }
        }
        left -= run;
        const int64_t low = (std::min(firstMinor, lastMinor) - (Wide ? 1 : 0)) >> TileShift;
        const int64_t high = std::max(firstMinor, lastMinor) >> TileShift;
        for (int64_t minorTile = low; minorTile <= high; ++minorTile) {
            if (XMajor)
                tiles[size_t(minorTile) * tileColumns + size_t(majorTile)] = 1;
            else
                tiles[size_t(majorTile) * tileColumns + size_t(minorTile)] = 1;
        }
    }
}

}  // namespace

void TArenaCanvas::drawLine(const TTarget& to, const TDrawnLine& line, const TRect& clip, QRgb colour) {
    // Copied out of the target: a byte written through `tiles` may alias
    // anything, so fields read through a reference would be read again
    // from memory after every pixel.
    QRgb* const base = to.base;
    const qsizetype stride = to.stride;
    uint8_t* const tiles = to.tiles;
    const size_t tileColumns = to.tileColumns;
    const auto plot = [base, stride, tiles, tileColumns, colour](int64_t x, int64_t y) {
        base[y * stride + x] = colour;
        tiles[size_t(y >> kTileShift) * tileColumns + size_t(x >> kTileShift)] = 1;
    };
    const TLineWalk walk = lineWalk(line.from, line.to, line.width, clip);
    if (walk.steps == 0) return;
    if (!walk.inside)
        forEachLinePixel(line.from, line.to, line.width, clip, plot);
    else if (walk.xMajor && walk.wide)
        walkInside<true, true, kTileShift>(walk, base, stride, tiles, tileColumns, colour);
    else if (walk.xMajor)
        walkInside<true, false, kTileShift>(walk, base, stride, tiles, tileColumns, colour);
    else if (walk.wide)
        walkInside<false, true, kTileShift>(walk, base, stride, tiles, tileColumns, colour);
    else
        walkInside<false, false, kTileShift>(walk, base, stride, tiles, tileColumns, colour);
}

TArenaCanvas::TFigureLines TArenaCanvas::linesOf(const TRobotFigure& figure) {
    return {{{figure.whisker[0], figure.whisker[1], 1},
             {figure.whisker[1], figure.whisker[2], 1},
             {figure.actionFrom, figure.actionTo, figure.actionLineWidth}},
            figure.hasActionLine ? 3 : 2};
}

void TArenaCanvas::drawFigure(const TTarget& to, const TRobotFigure& figure, const TRect& clip) {
    const QRgb colour = rgbOf(figure.colour);
    drawBody(to, figure.body, clip, colour);
    const TFigureLines lines = linesOf(figure);
    for (int i = 0; i < lines.count; ++i) drawLine(to, lines.line[i], clip, colour);
}

void TArenaCanvas::drawRobot(const TRobotFigure& figure) {
    if (image_.isNull()) return;
    drawFigure(target(), figure, bounds());

    // Nothing to erase later while no arena is known: the next erase clears
    // it whole. A line within its body, as the whiskers are, is blackened
    // with the body and need not be walked again.
    if (arenaKnown_) {
        drawnRects_.push_back(figure.body);
        const TFigureLines lines = linesOf(figure);
        for (int i = 0; i < lines.count; ++i)
            if (!withinRect(lines.line[i], figure.body)) drawnLines_.push_back(lines.line[i]);
    }
}

void TArenaCanvas::drawFrameBorder(const TTarget& to, const TRect& rect, const TRect& clip) {
    const int64_t l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
    const QRgb white = qRgb(255, 255, 255);
    fill(to, l, t, r, t + 1, clip, white);
    fill(to, l, b - 1, r, b, clip, white);
    fill(to, l, t, l + 1, b, clip, white);
    fill(to, r - 1, t, r, b, clip, white);
}

void TArenaCanvas::drawSelectionFrame(const TRect& rect) {
    if (rect.right <= rect.left || rect.bottom <= rect.top || image_.isNull()) return;
    drawFrameBorder(target(), rect, bounds());
    if (arenaKnown_) drawnRects_.push_back(rect);
}

void TArenaCanvas::drawRobotOutside(const TRobotFigure& figure, const TRect& arena) {
    // A pixel lies in one band only, so drawing the whole figure band by
    // band paints each pixel as drawRobot does, in the same order.
    TRect bands[4];
    const int count = image_.isNull() ? 0 : outside(arena, bands);
    if (count == 0) return;
    const TTarget to = target();
    const QRgb colour = rgbOf(figure.colour);
    const TFigureLines lines = linesOf(figure);
    for (int i = 0; i < count; ++i) {
        drawBody(to, figure.body, bands[i], colour);
        // A line inside the arena lights nothing outside it: not walked.
        for (int k = 0; k < lines.count; ++k)
            if (!withinRect(lines.line[k], arena)) drawLine(to, lines.line[k], bands[i], colour);
    }
}

void TArenaCanvas::drawSelectionFrameOutside(const TRect& rect, const TRect& arena) {
    TRect bands[4];
    const int count = image_.isNull() ? 0 : outside(arena, bands);
    if (rect.right <= rect.left || rect.bottom <= rect.top || count == 0) return;
    const TTarget to = target();
    for (int i = 0; i < count; ++i) drawFrameBorder(to, rect, bands[i]);
}

}  // namespace quarvex::view
