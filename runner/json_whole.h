// A JSON value read as a whole number in [lo, hi]. Anything else (a float
// such as 1e3, a string, a number out of range) gives nothing, so no caller
// ever converts a value that would be undefined or wrong as an integer.
#pragma once

#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

namespace quarvex {

inline std::optional<int64_t> wholeInRange(const nlohmann::json& value, int64_t lo, int64_t hi) {
    if (value.is_number_unsigned()) {
        const auto v = value.get<uint64_t>();
        if (v <= static_cast<uint64_t>(hi) && static_cast<int64_t>(v) >= lo) return static_cast<int64_t>(v);
    } else if (value.is_number_integer()) {
        const auto v = value.get<int64_t>();
        if (v >= lo && v <= hi) return v;
    }
    return std::nullopt;
}

}  // namespace quarvex
