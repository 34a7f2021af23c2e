// The arena's picture. The tick paints into an off-screen image of the main
// window's client area; the window's paint event only copies it. Every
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

#include "engine/display.h"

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

    // 0x00BBGGRR as a colour; the top eight bits are not shown.
    static QColor colourOf(int32_t colour);

private:
    TRect bounds() const;
    QRgb* pixels();  // the first row; rows are bytesPerLine() apart
    // Left, top, right, bottom as the canvas takes them (right and bottom
    // just outside), clipped to the image.
    void fill(int64_t left, int64_t top, int64_t right, int64_t bottom, QRgb colour);
    // Tiles of the changed area; rectangles are clipped to the image.
    void markChanged(int64_t left, int64_t top, int64_t right, int64_t bottom);
    void markChanged(TPoint pixel);

    QImage image_;
    // Line pixels drawn since the last clear of a known arena (every one
    // inside the image), or only the current robot's while none is known.
    std::vector<TPoint> pixels_;
    // Bodies and selection frames drawn since that clear, as drawn.
    std::vector<TRect> drawnRects_;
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
