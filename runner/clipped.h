// User text quoted in a message, cut short: a scenario may hold a field of
// megabytes, and a message must stay a line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quarvex {

// text as it is when it has at most max bytes, otherwise its first bytes
// (never half a UTF-8 character) and "...".
std::string clipped(std::string_view text, std::size_t max = 60);

}  // namespace quarvex
