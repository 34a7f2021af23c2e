// Library functions whose system calls the guard's sandbox refuses: a mind
// that calls one is ended. Told from the names a library imports, so it is a
// best guess: an import may sit on a path the mind never takes, and a mind
// can reach the kernel without importing anything.
#pragma once

#include <string>
#include <vector>

namespace quarvex {

struct TRefusedCall {
    std::string name;  // as imported, "open"
    std::string what;  // "opens files"
};

// The imports among `undefined` that the guard refuses, in their order.
std::vector<TRefusedCall> refusedCalls(const std::vector<std::string>& undefined);

}  // namespace quarvex
