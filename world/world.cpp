#include "world.h"

namespace quarvex {

int robotCount(const TWorld& world) {
    int n = 0;
    while (n < kSlots && world.robots[n].colour != 0) ++n;
    return n;
}

int slotOf(float index) {
    // The range test comes first: converting NaN or an out-of-range float to
    // int is undefined.
    if (!(index > -1.0f && index < static_cast<float>(kSlots))) return -1;
    return static_cast<int>(index);
}

}  // namespace quarvex
