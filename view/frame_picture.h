// The main window's arena picture, drawn from the last tick's frame when
// somebody looks at it rather than at every tick. While the clock runs, the
// screen takes a copy once a refresh of the display, a dozen ticks or more
// apart at the 1 ms interval: drawing each of those ticks would cost as
// much as simulating it, for pictures nobody sees.
//
// Whoever reads the picture (the copy to the screen, a grab, a test) gets
// exactly the pixels it would hold had every tick been drawn: a frame
// inside the arena depends on that frame alone (its erase leaves the arena
// black), and what a tick paints outside the arena, which no erase takes
// back, is painted for every tick, drawn or not.
#pragma once

#include <QImage>
#include <QRegion>
#include <QSize>
#include <vector>

#include "engine/figure.h"
#include "engine/frame.h"
#include "view/arena_canvas.h"
#include "view/canvas_painter.h"

namespace quarvex::view {

class TFramePicture {
public:
    explicit TFramePicture(QSize size) : canvas_(size) {}

    // The frame's picture is now the one to show; it is drawn when next
    // read. The frame must stay as it is until release() or a read.
    void show(const TFrame& frame);
    // The frame shown is about to change (the next tick refills it): a
    // picture not drawn yet is dropped, but for what it paints outside the
    // arena. The picture read stays the last one drawn.
    void release();

    // The picture of the frame shown.
    const QImage& image();
    // What changed since the last call, drawing the frame shown first.
    QRegion takeChangedArea();
    // Draws the frame shown first: the resized picture keeps it.
    void resize(QSize size);

    // Clears and redraws the whole arena instead of erasing last picture's
    // figures; the picture is the same.
    void setClear(TArenaClear clear) { clear_ = clear; }

private:
    void drawShown();
    // The figure of the robot in the frame's slot, its whiskers' trig kept
    // from the slot's last picture when the heading is the same.
    TRobotFigure figureOf(const TDrawnRobot& robot, size_t slot);

    TArenaCanvas canvas_;
    TArenaClear clear_ = TArenaClear::lastPicture;
    const TFrame* shown_ = nullptr;  // not drawn yet, when set
    // Most robots keep their heading from one tick to the next, and the
    // sines and cosines cost more than the rest of a figure.
    std::vector<TWhiskerTrig> whiskers_;
};

}  // namespace quarvex::view
