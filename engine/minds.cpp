/*
 * Each mindfn works directly on its robot's block and returns before the next starts.
 */
#include "engine/minds.h"

namespace quarvex {

void TDirectMinds::callMinds(TWorld& world) {
    for (int i = 0; i < kSlots && world.robots[i].colour != 0; ++i) {
        TRobot& robot = world.robots[i];
        if (!robot.src) robot.mindfn(&robot.brain);
    }
}

}  // namespace quarvex
