// The two ways the vision phase can run; vision() picks one by what the
// processor offers. Both give exactly the same sightings, bit for bit.
#pragma once

#include "world/world.h"

namespace quarvex {

// Pair by pair, four lanes wide (SSE2): runs on every x86-64.
void visionPairs(TWorld& world);

// Seer by seer over eight lanes (AVX2). Only call it when
// wideVisionSupported() says so.
void visionWide(TWorld& world);
bool wideVisionSupported();

}  // namespace quarvex
