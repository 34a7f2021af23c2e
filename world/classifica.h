// The ranking table's data: for each robot kind, the cycle in which its last
// robot died. clear and sort live in engine/ranking.h.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace quarvex {

inline constexpr int kKinds = 200;

struct TClassifica {
    std::array<int32_t, kKinds> lastdeath{};  // 0: no death recorded
    std::array<std::string, kKinds> kind;     // empty: a free entry
};

}  // namespace quarvex
