// Battles for the benchmarks, populated the way the New dialog does it.
#pragma once

#include <string>

#include "engine/display.h"
#include "plugin/bind_mind.h"
#include "world/world.h"

namespace quarvex::bench {

// The minds a bench battle can be made of (copies built into bench/minds).
enum class TBenchMind {
    grellox,  // the sample mind: fights, so robots die as the battle goes on
    turner,   // never attacks and turns every tick: all robots stay alive
};

// 200 robots of the given mind in four kinds of 50 (Rosso, Blu, Verde,
// Giallo) on a client area of the given size, after `warmup` ticks.
void benchBattle(TWorld& world, TInProcessMinds& minds, TBenchMind mind, TSize client, int warmup);

}  // namespace quarvex::bench
