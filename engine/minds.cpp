#include "engine/minds.h"

namespace quarvex {

void TDirectMinds::callMinds(TWorld& world) {
    for (int i = 0; i < kSlots && world.robots[i].colour != 0; ++i) {
        TRobot& robot = world.robots[i];
        if (robot.src) continue;
        if (drawings_ != nullptr) {
            TDrawingScope scope(*drawings_, i, robot);
            robot.mindfn(&robot.brain);
        } else {
            robot.mindfn(&robot.brain);
        }
    }
}

}  // namespace quarvex
