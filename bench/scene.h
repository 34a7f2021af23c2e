// Battles for the benchmarks, populated the way the New dialog does it.
#pragma once

#include <string>

#include "engine/display.h"
#include "plugin/bind_mind.h"
#include "world/world.h"

namespace quarvex::bench {

// 200 grellox robots in four kinds of 50 (Rosso, Blu, Verde, Giallo) on a
// client area of the given size, after `warmup` ticks.
void grelloxBattle(TWorld& world, TInProcessMinds& minds, TSize client, int warmup);

}  // namespace quarvex::bench
