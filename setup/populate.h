// Turning the roster into robots.
#pragma once

#include <cstdint>

#include "plugin/mind_host.h"
#include "setup/roster.h"
#include "world/messages.h"
#include "world/world.h"

namespace quarvex {

inline constexpr const char* kNothingToCreateMessage = "Nulla da creare!";
inline constexpr const char* kMessageCaption = "Messaggio!";

// Fills slots from 0 with the roster's robots: kind names registered, plug-ins
// bound through minds, colours, grid places for a client width, headings drawn
// as std::rand() after std::srand(seed) would (setup/heading_draws.h), from
// a generator nothing else draws from. Sets cycle to 0. Never writes past
// slot 199 nor past the ranking's 200th name: entries after the 200th are
// skipped (not bound, no robots), and a number of 0 or less creates nothing.
// Every entry up to the 200th is bound through minds, number 0 included; one
// that fails to bind keeps its kind name and creates no robots. Returns false
// (after "Nulla da creare!") when the roster is empty; then nothing changed.
bool populateArena(TWorld& world, const TInventario* roster, TMindHost& minds, TMessages& messages, int32_t clientWidth,
                   unsigned seed);

}  // namespace quarvex
