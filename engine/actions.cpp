#include "engine/actions.h"

namespace quarvex {

void action(TWorld& world, int slot) {
    TRobot& r = world.robots[slot];
    const int32_t act = r.brain.act;
    if (act == 0) return;
    if (act == QUARVEX_ACT_ATTACK && r.recharging) {
        r.brain.act = 0;  // refused: no cost, and no line next tick
        return;
    }
    // A mind may have written anything into senid; an index that names no
    // slot makes the action a no-op (upkeep still clears act).
    const int k = slotOf(r.brain.senid);
    if (k < 0) return;
    TRobot& target = world.robots[k];

    if (act == QUARVEX_ACT_ATTACK) {
        // The kind of attack is decided on the energy as sensed; the amount
        // fed on is what the target has now.
        if (r.brain.sennrg > 6) {
            target.energy -= 6;
            r.energy += 6;
            r.charge -= 1;
            target.pendhitby = static_cast<float>(slot);
            target.pendhit = 1;
        } else {
            r.energy += target.energy;
            r.charge -= 1;
            target.energy = 0;
        }
    } else {
        target.pendear = static_cast<float>(act);
        r.energy -= 1;
    }
}

void colourChange(TRobot& r) {
    if (r.brain.newcol == 0) return;
    r.colour = r.brain.newcol;
    r.energy -= 2;
    r.brain.newcol = 0;
}

void sourceGain(TRobot& r) { r.energy += 1; }

}  // namespace quarvex
