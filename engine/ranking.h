// Operations on the ranking table.
#pragma once

#include "world/classifica.h"

namespace quarvex {

// Every kind empty, every lastdeath 0.
void clear(TClassifica& ranking);

// Descending lastdeath; a bubble sort with a shrinking bound and an early
// stop, so equal cycles keep their relative order.
void sort(TClassifica& ranking);

}  // namespace quarvex
