// Writing JSON values by hand into a reused buffer: the trace writes a line
// per tick and must neither allocate per value nor lose a bit of a float.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quarvex {

// The shortest decimal text that reads back to the same single-precision
// value (-0 keeps its sign as "-0.0"); NaN and the infinities, which JSON
// cannot hold as numbers, become the strings "nan", "inf" and "-inf".
void appendFloat(std::string& out, float value);

void appendInt(std::string& out, int64_t value);

// A JSON string: quotes, backslashes and control characters escaped.
void appendString(std::string& out, std::string_view text);

}  // namespace quarvex
