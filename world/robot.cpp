/*
 * Empties a robot slot, at construction or later.
 */
#include "world/robot.h"

#include <cstring>

namespace quarvex {

void TRobot::reset() {
    std::memset(&brain, 0, sizeof brain);
    // After the memset this is 0, which would read as a sighting at zero distance.
    brain.sendist = kNoSighting;
    colour = 0;
    bestd2 = kNoSighting;
    src = false;
    recharging = false;
    charge = 0.0f;
    pendhitby = -1.0f;
    pendhit = 0.0f;
    pendear = 0.0f;
}

}  // namespace quarvex
