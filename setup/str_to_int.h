// Reading what the user typed as a whole number.
#pragma once

#include <cstdint>
#include <string>

namespace quarvex {

// An optionally signed ('+' or '-') decimal whole number that fits in 32
// bits, and nothing else (no blanks, no other characters); otherwise def.
int32_t strToIntDef(const std::string& text, int32_t def);

}  // namespace quarvex
