// A scenario file read as untrusted input: the size and the nesting depth
// are bounded before anything is built from it, and a problem is told with
// the file and the place in it.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>

namespace quarvex {

// A scenario is a page of JSON; 16 MiB leaves room for any hand-made or
// generated roster of 200 entries and refuses /dev/zero at once.
inline constexpr std::size_t kMaxScenarioBytes = std::size_t{16} << 20;
// A scenario nests three deep (top, roster, entry).
inline constexpr int kMaxScenarioDepth = 64;

// The file's bytes. A folder, an unreadable file or one larger than
// kMaxScenarioBytes is refused (TScenarioError) without reading it whole.
std::string readScenarioText(const std::string& file);

// The JSON value, or TScenarioError naming the file and, for a number out
// of range or nesting too deep, the field.
nlohmann::json parseScenarioJson(const std::string& text, const std::string& file);

}  // namespace quarvex
