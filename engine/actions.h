// What a robot does to others and to itself after its moves, and the energy
// gain of a source.
#pragma once

#include "world/world.h"

namespace quarvex {

// Attack, feed or signal the robot in the slot named by senid.
void action(TWorld& world, int slot);
// newcol != 0: take it as the colour, pay 2.
void colourChange(TRobot& robot);
// A source gains 1 energy in place of thinking.
void sourceGain(TRobot& robot);

}  // namespace quarvex
