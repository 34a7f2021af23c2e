// The eight colours a roster entry can name.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace quarvex {

struct TColourName {
    const char* name;
    int32_t value;  // 0x00BBGGRR
};

inline constexpr std::array<TColourName, 8> kColours{{
    {"Bianco", 0xFFFFFF},
    {"Giallo", 0x00FFFF},
    {"Rosso", 0x0000FF},
    {"Marrone", 0x000080},
    {"Azzurro", 0xFFFF00},
    {"Blu", 0xFF0000},
    {"Verde", 0x00FF00},
    {"Viola", 0xFF00FF},
}};

// Exact, case-sensitive match; any other text, the empty one too, is white.
int32_t colourFromName(const std::string& name);

}  // namespace quarvex
