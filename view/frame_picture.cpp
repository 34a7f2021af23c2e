#include "view/frame_picture.h"

#include <bit>
#include <cstdint>


namespace quarvex::view {

void TFramePicture::show(const TFrame& frame) {
    release();  // nothing, when the frame shown before was released
    shown_ = &frame;
}

void TFramePicture::release() {
    if (!shown_) return;
    // Only robots near the arena's edges reach outside it, and telling them
    // apart needs no sine or cosine.
    const TFrame& frame = *shown_;
    shown_ = nullptr;
    for (size_t i = 0; i < frame.drawn.size(); ++i)
        if (!figureWithin(frame.drawn[i], frame.arena))
            canvas_.drawRobotOutside(figureOf(frame.drawn[i], i), frame.arena);
    if (frame.hasStatus) canvas_.drawSelectionFrameOutside(frame.selectionFrame, frame.arena);
}

TRobotFigure TFramePicture::figureOf(const TDrawnRobot& robot, size_t slot) {
    if (slot >= whiskers_.size()) whiskers_.resize(slot + 1, whiskerTrig(0.0f));
    TWhiskerTrig& trig = whiskers_[slot];
    // The same bits give the same values, NaN included; -0 is taken anew.
    if (std::bit_cast<uint32_t>(trig.heading) != std::bit_cast<uint32_t>(robot.heading))
        trig = whiskerTrig(robot.heading);
    return robotFigure(robot, trig);
}

void TFramePicture::drawShown() {
    if (!shown_) return;
    const TFrame& frame = *shown_;
    shown_ = nullptr;
    TCanvasPainter painter(canvas_, clear_);
    drawFrame(frame, painter, [this](const TDrawnRobot& robot, size_t slot) { return figureOf(robot, slot); });
}

const QImage& TFramePicture::image() {
    drawShown();
    return canvas_.image();
}

QRegion TFramePicture::takeChangedArea() {
    drawShown();
    return canvas_.takeChangedArea();
}

void TFramePicture::resize(QSize size) {
    drawShown();
    canvas_.resize(size);
}

}  // namespace quarvex::view
