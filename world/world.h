// The run state shared by the tick, the setup and the windows.
#pragma once

#include <array>
#include <cstdint>

#include "world/classifica.h"
#include "world/robot.h"

namespace quarvex {

inline constexpr int kSlots = 201;  // 200 robots at most, plus a slot that always ends the table
inline constexpr int kMaxRobots = 200;

struct TPoint {
    int32_t x = 0, y = 0;
    bool operator==(const TPoint&) const = default;
};

struct TSize {
    int32_t width = 0, height = 0;
    bool operator==(const TSize&) const = default;
};

struct TRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const TRect&) const = default;
};

// The top of the arena: the main window's toolbar strip above it is this
// many pixels high, and every front end (the runner, the benchmarks too)
// places the arena below it, so that a battle is bounded the same anywhere.
inline constexpr int32_t kArenaTop = 25;

struct TWorld {
    // Occupied slots are 0..n-1 with no gaps; slot n (colour 0) ends every scan.
    std::array<TRobot, kSlots> robots;
    int32_t cycle = 0;      // number of the current tick; population sets 0
    int32_t selected = -1;  // slot shown in the status window, -1 none
    // (0, kArenaTop, client width, client height): the part of the main window's
    // client area below the toolbar. Its right and bottom edges are the
    // bounds of movement. The window keeps it up to date; the runner sets it
    // from the scenario.
    TRect arena;
    TClassifica classifica;
};

// The bounds of movement: the client area the arena ends in.
inline TSize clientSize(const TWorld& world) { return {world.arena.right, world.arena.bottom}; }

// Number of robots: the index of the first empty slot.
int robotCount(const TWorld& world);

// The slot named by a float index (senid), truncated toward zero, or -1 when
// it names no slot of the table (NaN, or not strictly between -1 and 201).
// Inline: the tick asks it of every robot it draws.
inline int slotOf(float index) {
    // The range test comes first: converting NaN or an out-of-range float to
    // int is undefined.
    if (!(index > -1.0f && index < static_cast<float>(kSlots))) return -1;
    return static_cast<int>(index);
}

}  // namespace quarvex
