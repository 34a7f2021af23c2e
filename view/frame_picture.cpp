#include "frame_picture.h"

#include "engine/display.h"
#include "engine/figure.h"

namespace quarvex::view {

void TFramePicture::show(const TFrame& frame)
{
    release();  // nothing, when the frame shown before was released
    shown_ = &frame;
}

void TFramePicture::release()
{
    if (!shown_)
        return;
    // Only robots near the arena's edges reach outside it, and telling them
    // apart needs no sine or cosine.
    const TFrame& frame = *shown_;
    shown_ = nullptr;
    for (const TDrawnRobot& robot : frame.drawn)
        if (!figureWithin(robot, frame.arena))
            canvas_.drawRobotOutside(robotFigure(robot), frame.arena);
    if (frame.hasStatus)
        canvas_.drawSelectionFrameOutside(frame.selectionFrame, frame.arena);
}

void TFramePicture::drawShown()
{
    if (!shown_)
        return;
    const TFrame& frame = *shown_;
    shown_ = nullptr;
    TCanvasDisplay display(canvas_, clear_);
    drawFrame(frame, display);
}

const QImage& TFramePicture::image()
{
    drawShown();
    return canvas_.image();
}

QRegion TFramePicture::takeChangedArea()
{
    drawShown();
    return canvas_.takeChangedArea();
}

void TFramePicture::resize(QSize size)
{
    drawShown();
    canvas_.resize(size);
}

}  // namespace quarvex::view
