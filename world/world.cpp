/*
 * Counts robots with a scan that kSlots bounds even when no slot is empty.
 */
#include "world/world.h"

namespace quarvex {

int robotCount(const TWorld& world) {
    int n = 0;
    while (n < kSlots && world.robots[n].colour != 0) ++n;
    return n;
}

}  // namespace quarvex
