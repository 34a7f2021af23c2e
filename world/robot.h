// One slot of the robot table: the brain block a mind sees, then the fields
// only the host touches.
#pragma once

#include <cstdint>
#include <string>

#include "world/quarvex_brain.h"

namespace quarvex {

using TBrain = QuarvexBrain;
using TMindFn = QuarvexMindFn;

// Squared distance that means "nothing sighted yet"; also the range limit of
// vision (d2 must be strictly below it).
inline constexpr float kNoSighting = 50000.0f;

struct TRobot {
    TBrain brain;  // first: its address is the record's address and is what mind gets

    std::string name;     // kind name: the plug-in file name as listed
    void* lib = nullptr;  // the mind host's handle of the plug-in; never released
    TMindFn mindfn = nullptr;
    bool src = false;         // energy source: never thinks or moves
    bool recharging = false;  // attacks refused while set
    int32_t colour = 0;       // 0x00BBGGRR; 0 marks an empty slot
    float energy = 0.0f;      // dies below 1
    float charge = 0.0f;      // attack charge, whole numbers 0..10
    float pendhitby = -1.0f;  // attacker of this tick, handed to hitby next upkeep
    float pendhit = 0.0f;
    float pendear = 0.0f;
    float x = 0.0f;  // client pixels, y grows downward
    float y = 0.0f;
    float cosdir = 0.0f;
    float sindir = 0.0f;
    float heading = 0.0f;  // radians from +x towards +y
    float bestd2 = kNoSighting;

    TRobot() { reset(); }

    // Empties the slot: zeroes the brain block (sendist 50000) and the
    // per-run host fields. name, lib, mindfn, energy, position and heading
    // keep their values.
    void reset();

    bool occupied() const { return colour != 0; }
};


}  // namespace quarvex
