// Which debugging shapes a host keeps (quarvex_brain.h): the one test both
// the program and a guarded worker apply, so that a shape takes one of a
// robot's places for shapes in either or in neither.
#pragma once

#include <cmath>
#include <cstdint>

#include "world/quarvex_brain.h"

namespace quarvex {

inline bool debugShapeKept(int32_t kind, float a, float b, float c, float d) {
    auto near = [](float v) { return std::isfinite(v) && std::fabs(v) <= QUARVEX_DEBUG_REACH; };
    if (kind == QUARVEX_DEBUG_LINE) return near(a) && near(b) && near(c) && near(d);
    if (kind == QUARVEX_DEBUG_CIRCLE) return near(a) && near(b) && near(c) && c >= 0.0f;
    return false;
}

}  // namespace quarvex
