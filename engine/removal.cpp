#include "engine/tick.h"

namespace quarvex {

namespace {

void recordDeath(TClassifica& ranking, const std::string& name, int32_t cycle) {
    // Every matching entry is stamped, not only the first.
    for (int k = 0; k < kKinds; ++k)
        if (ranking.kind[k] == name) ranking.lastdeath[k] = cycle;
}

// Moves every robot behind slot i down by one; the slot that falls free
// keeps the copied contents but gets colour 0 and ends the table.
void closeUp(TWorld& world, int i) {
    int j = i + 1;
    for (; j < kSlots && world.robots[j].colour != 0; ++j) world.robots[j - 1] = world.robots[j];
    world.robots[j - 1].colour = 0;
}

}  // namespace

void removal(TWorld& world, TFrame& frame) {
    int i = 0;
    while (i < kSlots && world.robots[i].colour != 0) {
        // Only an energy of at least 1 keeps a robot alive: NaN dies too.
        if (world.robots[i].energy >= 1.0f) {
            ++i;
            continue;
        }
        if (i < world.selected) {
            --world.selected;
        } else if (i == world.selected) {
            world.selected = -1;
            frame.statusClosed = true;
        }
        recordDeath(world.classifica, world.robots[i].name, world.cycle);
        frame.deaths.push_back(i);
        closeUp(world, i);
        // Slot i now holds the robot that was behind the dead one: look again.
    }
}

}  // namespace quarvex
