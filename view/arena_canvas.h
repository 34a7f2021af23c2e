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
#include <QSize>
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

    QImage image_;
    std::vector<TPoint> pixels_;  // kept between calls to spare allocations
};

}  // namespace quarvex::view
