// The pixels of a robot and of the selection frame, as handed to the canvas.
#pragma once

#include <cstdint>
#include <span>

#include "engine/frame.h"
#include "engine/painter.h"
#include "world/world.h"

namespace quarvex {

// Truncation toward zero of a pixel coordinate computed in double; values
// beyond the int range are clamped (they cannot be converted).
int32_t truncPixel(double value);

// What the picture of the robot in the slot is made of, as it stands now.
TDrawnRobot drawnRobot(const TWorld& world, int slot);
// The same written field by field into `out`: a picture built apart and
// copied in is read back whole right after its fields were stored one by
// one, which stalls the processor, once per robot and tick.
void drawnRobotInto(const TWorld& world, int slot, TDrawnRobot& out);
// The same but for the target's place, which drawnTargetsInto fills in
// later; returns the slot senid names (-1 none). A tick drawing the whole
// table reads its targets' places from the pictures it just wrote instead
// of from robots' records all over the table. Inline: the upkeep calls it
// for every robot of every recorded tick, and a call each cost the tick
// about 2% of its speed on a wide arena.
inline int drawnRobotOwnInto(const TRobot& robot, TDrawnRobot& out) {
    out.x = robot.x;
    out.y = robot.y;
    out.heading = robot.heading;
    out.colour = robot.colour;
    out.act = robot.brain.act;
    const int target = slotOf(robot.brain.senid);
    out.hasTarget = target >= 0;
    return target;
}
// Fills in the target's place of each picture drawn[i], whose target slot
// is targets[i] (-1 none): the place of the picture drawn[target] when
// there is one, which must show the robot as it stands now, else that of
// the slot's robot record.
void drawnTargetsInto(const TWorld& world, std::span<const int32_t> targets, std::span<TDrawnRobot> drawn);

// The cosines and sines a heading's whiskers are drawn with, as floats. A
// robot that did not turn since its last picture has the same ones, so a
// caller drawing picture after picture may keep them: they depend on the
// heading alone.
struct TWhiskerTrig {
    float heading = 0.0f;  // the heading they were taken of
    float cos1 = 1.0f, sin1 = 0.0f, cos2 = 1.0f, sin2 = 0.0f;
};
TWhiskerTrig whiskerTrig(float heading);

// Body, whiskers and, when act != 0 and senid named a slot, the action line.
TRobotFigure robotFigure(const TDrawnRobot& robot);
// The same with the whiskers' trig taken of robot.heading before.
TRobotFigure robotFigure(const TDrawnRobot& robot, const TWhiskerTrig& trig);
inline TRobotFigure robotFigure(const TWorld& world, int slot) { return robotFigure(drawnRobot(world, slot)); }

// True when every pixel of the robot's figure surely lies inside `rect`
// (right and bottom just outside), judged without its whiskers' sines and
// cosines; false when some pixel may lie outside. A window that leaves a
// tick's picture undrawn still owes the pixels that no later erase takes
// back, and only a few robots near the edges can have any.
bool figureWithin(const TDrawnRobot& robot, const TRect& rect);

// The white frame around a selected robot, half-size 7.
TRect selectionFrame(const TRobot& robot);

}  // namespace quarvex
