#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/figure.h"
#include "engine/tick.h"

namespace quarvex {

namespace {

// Recharge, drain, brain inputs and hand-over of the pending events of one
// robot, sources included.
void upkeepRobot(TRobot& r) {
    if (r.charge < 1.0f) r.recharging = true;
    if (r.recharging) {
        r.charge += 1.0f;
        r.energy -= 1.0f;
    }
    if (r.charge == 10.0f) r.recharging = false;
    // 0.2 is a double: the drain is taken in double and rounded once.
    r.energy = static_cast<float>(r.energy - 0.2);

    r.brain.nrg = r.energy;
    r.brain.col = static_cast<float>(r.colour);
    r.brain.dir = r.heading;

    r.brain.hitby = r.pendhitby;
    r.brain.hit = r.pendhit;
    r.brain.ear = r.pendear;
    r.pendhit = 0.0f;
    r.pendear = 0.0f;
    r.pendhitby = -1.0f;
}

}  // namespace

void upkeep(TWorld& world, TFrame& frame) {
    const bool draws = frame.wantsPicture;
    // The slot each picture's senid names; the targets' places are filled
    // in once all are drawn (the upkeep moves no robot).
    int32_t targets[kSlots];
    size_t count = 0;
    for (int i = 0; i < kSlots && world.robots[i].colour != 0; ++i) {
        TRobot& r = world.robots[i];
        upkeepRobot(r);
        // Each robot is drawn right after its own upkeep, before the next
        // one's; its action line shows last tick's act, which ends here.
        // The picture kept from the tick before is written over in place.
        if (draws) {
            if (count == frame.drawn.size()) frame.drawn.emplace_back();
            targets[count] = drawnRobotOwnInto(r, frame.drawn[count]);
        }
        ++count;
        r.brain.act = 0;
    }
    if (draws) {
        frame.drawn.resize(count);
        drawnTargetsInto(world, std::span(targets, count), frame.drawn);
    }
}

}  // namespace quarvex
