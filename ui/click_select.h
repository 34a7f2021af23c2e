// Which robot a click in the arena selects.
#pragma once

#include <cstdint>

#include "world/world.h"

namespace quarvex::ui {

// The slot of the robot whose 10 x 10 box strictly contains the client point
// (X, Y), the latest in the table when boxes overlap, or `selected` unchanged
// when the click hits no robot.
int32_t robotAtClick(const TWorld& world, int32_t X, int32_t Y, int32_t selected);

}  // namespace quarvex::ui
