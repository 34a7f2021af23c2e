#include "engine/figure.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quarvex {

int32_t truncPixel(double value) {
    // The canvas takes whole pixels, truncated toward zero; values that no
    // int can hold are pinned to the ends of the range instead.
    if (std::isnan(value)) return 0;
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

TDrawnRobot drawnRobot(const TWorld& world, int slot) {
    TDrawnRobot d;
    drawnRobotInto(world, slot, d);
    return d;
}

void drawnRobotInto(const TWorld& world, int slot, TDrawnRobot& d) {
    const int target = drawnRobotOwnInto(world.robots[slot], d);
    d.targetX = target >= 0 ? world.robots[target].x : 0.0f;
    d.targetY = target >= 0 ? world.robots[target].y : 0.0f;
}

void drawnTargetsInto(const TWorld& world, std::span<const int32_t> targets, std::span<TDrawnRobot> drawn) {
    const size_t count = std::min(targets.size(), drawn.size());
    for (size_t i = 0; i < count; ++i) {
        const int32_t target = targets[i];
        float x = 0.0f, y = 0.0f;
        if (target >= 0 && size_t(target) < drawn.size()) {
            x = drawn[size_t(target)].x;
            y = drawn[size_t(target)].y;
        } else if (target >= 0 && target < kSlots) {
            x = world.robots[target].x;
            y = world.robots[target].y;
        }
        drawn[i].targetX = x;
        drawn[i].targetY = y;
    }
}

TWhiskerTrig whiskerTrig(float heading) {
    TWhiskerTrig t;
    t.heading = heading;
    t.cos1 = static_cast<float>(std::cos(heading - 0.79));
    t.sin1 = static_cast<float>(std::sin(heading - 0.79));
    t.cos2 = static_cast<float>(std::cos(heading + 0.79));
    t.sin2 = static_cast<float>(std::sin(heading + 0.79));
    return t;
}

TRobotFigure robotFigure(const TDrawnRobot& r) { return robotFigure(r, whiskerTrig(r.heading)); }

TRobotFigure robotFigure(const TDrawnRobot& r, const TWhiskerTrig& trig) {
    const double x = r.x;
    const double y = r.y;
    TRobotFigure f;
    f.colour = r.colour;
    f.body = {truncPixel(x - 5), truncPixel(y - 5), truncPixel(x + 5), truncPixel(y + 5)};

    // The whiskers are 4 and 5 pixels long: the asymmetry is deliberate and
    // visible in every picture of the arena.
    f.whisker[0] = {truncPixel(x + 4.0 * trig.cos1), truncPixel(y + 4.0 * trig.sin1)};
    f.whisker[1] = {truncPixel(x), truncPixel(y)};
    f.whisker[2] = {truncPixel(x + 5.0 * trig.cos2), truncPixel(y + 5.0 * trig.sin2)};

    if (r.act != 0 && r.hasTarget) {
        f.hasActionLine = true;
        f.actionLineWidth = r.act == QUARVEX_ACT_ATTACK ? 2 : 1;
        f.actionFrom = {truncPixel(x), truncPixel(y)};
        f.actionTo = {truncPixel(r.targetX), truncPixel(r.targetY)};
    }
    return f;
}

bool figureWithin(const TDrawnRobot& r, const TRect& rect) {
    // A whisker's far end is x + 4 or 5 times a cosine, so with a finite
    // heading it truncates within the body's first and last columns, the
    // right edge included (which the body itself leaves out); rows alike.
    // Every pixel of a line lies between its ends, one more up or to the
    // left for a wide pen. A heading that is not finite makes the whiskers'
    // ends 0, anywhere: then nothing is sure.
    if (!std::isfinite(r.heading)) return false;
    const double x = r.x;
    const double y = r.y;
    // 64 bits: one past a coordinate pinned to the int range must not wrap.
    int64_t left = truncPixel(x - 5), top = truncPixel(y - 5);
    int64_t right = int64_t(truncPixel(x + 5)) + 1, bottom = int64_t(truncPixel(y + 5)) + 1;
    if (r.act != 0 && r.hasTarget) {
        const int64_t fromX = truncPixel(x), fromY = truncPixel(y);
        const int64_t toX = truncPixel(r.targetX), toY = truncPixel(r.targetY);
        const int64_t grow = r.act == QUARVEX_ACT_ATTACK ? 1 : 0;
        left = std::min(left, std::min(fromX, toX) - grow);
        top = std::min(top, std::min(fromY, toY) - grow);
        right = std::max(right, std::max(fromX, toX) + 1);
        bottom = std::max(bottom, std::max(fromY, toY) + 1);
    }
    return left >= rect.left && top >= rect.top && right <= rect.right && bottom <= rect.bottom;
}

TRect selectionFrame(const TRobot& robot) {
    const double x = robot.x;
    const double y = robot.y;
    return {truncPixel(x - 7), truncPixel(y - 7), truncPixel(x + 7), truncPixel(y + 7)};
}

}  // namespace quarvex
