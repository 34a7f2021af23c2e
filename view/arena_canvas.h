// The arena's picture. A tick's frame is painted into an off-screen image of
// the main window's client area; the window's paint event only copies it. Every
// operation paints exactly the pixels the arena's canvas conventions give:
// rectangles end just before their right and bottom coordinates, lines leave
// out their end point (see line_pixels.h), nothing is antialiased.
//
// The pixels are written straight into the image's rows. A QPainter would
// paint the same rectangles, but its point drawing costs some 20 ns a pixel,
// and 200 robots attacking across the arena every millisecond make tens of
// thousands of line pixels a tick.
#pragma once

#include <QColor>
#include <QImage>
#include <QRegion>
#include <QSize>
#include <cstdint>
#include <vector>

#include "engine/painter.h"

namespace quarvex::view {

class TArenaCanvas {
public:
    explicit TArenaCanvas(QSize size = QSize());

    // Follows the client area: what was painted stays at its place, new
    // area is black.
    void resize(QSize size);
    const QImage& image() const { return image_; }

    // Fills the rectangle with the brush, black.
    void clearArena(const TRect& arena);
    // The same picture as clearArena(arena), at the cost of what was drawn
    // since the last clear: inside the arena the picture is black but for
    // the bodies, lines and frames drawn since, so blackening just those is
    // enough. Whatever is drawn next is drawn whole, in its order, over the
    // result, as after a full clear. Falls back to the full clear when the
    // arena differs from the last one cleared or the image was resized.
    void eraseLastPicture(const TRect& arena);
    // The part of the image written since the last call (clears, erases and
    // drawing), in whole tiles: what the screen needs to copy again.
    QRegion takeChangedArea();
    // Body outlined in the robot's colour and filled black, the whisker
    // stroke, and the action line at its width.
    void drawRobot(const TRobotFigure& figure);
    // One-pixel white border just inside the rectangle; the inside is left alone.
    void drawSelectionFrame(const TRect& frame);

    // Only the pixels that drawRobot and drawSelectionFrame would paint
    // outside the arena: the picture of a tick that is never shown, reduced
    // to what no erase within the arena takes back. Nothing inside the arena
    // is touched, and nothing is recorded for the next erase.
    void drawRobotOutside(const TRobotFigure& figure, const TRect& arena);
    void drawSelectionFrameOutside(const TRect& frame, const TRect& arena);

    // 0x00BBGGRR as a colour; the top eight bits are not shown.
    static QColor colourOf(int32_t colour);

private:
    // A line as drawn: erasing draws it again in black.
    struct TDrawnLine {
        TPoint from, to;
        int32_t width;
    };
    // A figure's whisker stroke, then its action line at its width.
    struct TFigureLines {
        TDrawnLine line[3];
        int count;
    };
    static TFigureLines linesOf(const TRobotFigure& figure);
    // Where one drawing call writes: the image's rows and the changed tiles.
    // Taken once a call, since taking the rows detaches the image should a
    // copy of it still share them.
    struct TTarget {
        QRgb* base;        // the first row
        qsizetype stride;  // pixels from one row to the next
        int64_t width, height;
        uint8_t* tiles;
        size_t tileColumns;
    };

    TTarget target();
    // Every pixel the line can light lies in the rectangle.
    static bool withinRect(const TDrawnLine& line, const TRect& rect);
    TRect bounds() const;
    // The parts of the image outside the arena, as up to four bands that do
    // not overlap; returns how many.
    int outside(const TRect& arena, TRect (&bands)[4]) const;
    // Left, top, right, bottom as the canvas takes them (right and bottom
    // just outside), clipped to `clip` (inside the image); the tiles are
    // marked changed.
    static void fill(const TTarget& to, int64_t left, int64_t top, int64_t right, int64_t bottom, const TRect& clip,
                     QRgb colour);
    // Outlined in `colour`, filled black, within `clip` (inside the image):
    // each pixel written once.
    static void drawBody(const TTarget& to, const TRect& body, const TRect& clip, QRgb colour);
    // The robot's body, whisker stroke and action line within `clip`.
    static void drawFigure(const TTarget& to, const TRobotFigure& figure, const TRect& clip);
    static void drawFrameBorder(const TTarget& to, const TRect& frame, const TRect& clip);
    // The line's pixels within `clip` (inside the image) in `colour`.
    static void drawLine(const TTarget& to, const TDrawnLine& line, const TRect& clip, QRgb colour);
    // Tiles of the changed area; the rectangle is clipped to the image.
    static void markChanged(const TTarget& to, int64_t left, int64_t top, int64_t right, int64_t bottom);

    QImage image_;
    // What was drawn since the last clear of a known arena: bodies and
    // selection frames as rectangles, whisker strokes and action lines as
    // lines. Empty while none is known.
    std::vector<TRect> drawnRects_;
    std::vector<TDrawnLine> drawnLines_;
    bool arenaKnown_ = false;  // the record above is complete for `arena_`
    TRect arena_;

    // The changed area in tiles of kTileSide pixels, one flag a tile, rows
    // of tileColumns_.
    static constexpr int kTileShift = 5;
    static constexpr int kTileSide = 1 << kTileShift;
    std::vector<uint8_t> changedTiles_;
    int tileColumns_ = 0;
};

}  // namespace quarvex::view
