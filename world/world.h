// The run state shared by the tick, the setup and the windows.
#pragma once

#include <array>
#include <cstdint>

#include "classifica.h"
#include "robot.h"

namespace quarvex {

inline constexpr int kSlots = 201;      // 200 robots at most, plus a slot that always ends the table
inline constexpr int kMaxRobots = 200;

struct TRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const TRect&) const = default;
};

struct TWorld {
    // Occupied slots are 0..n-1 with no gaps; slot n (colour 0) ends every scan.
    std::array<TRobot, kSlots> robots;
    int32_t cycle = 0;      // number of the current tick; population sets 0
    int32_t selected = -1;  // slot shown in the status window, -1 none
    TRect arena;            // (0, 25, client width, client height), kept by the main window
    TClassifica classifica;
};

// Number of robots: the index of the first empty slot.
int robotCount(const TWorld& world);

// The slot named by a float index (senid), truncated toward zero, or -1 when
// it names no slot of the table (NaN, or not strictly between -1 and 201).
int slotOf(float index);

}  // namespace quarvex
