// quarvex-run --check-mind: whether a library is a mind Quarvex can use,
// and what stands in the way when it is not.
#pragma once

#include <cstdio>
#include <string>

namespace quarvex {

// Writes the report on `out` and returns the exit status: 0 when the
// library is a valid mind, 1 when it is not or the report could not be
// written.
int checkMind(const std::string& path, double timeLimit, std::FILE* out);

}  // namespace quarvex
