// A cap on single allocations through operator new, for tests that feed
// hostile bytes to a reader: a size taken from a file on trust shows up as
// one request far beyond anything the reader needs, and is refused with
// std::bad_alloc (which the test reports) before it can take the machine's
// memory. Linking allocation_cap.cpp replaces the program's operator new.
#pragma once

#include <cstddef>

namespace quarvex::test {

// Requests above `bytes` throw std::bad_alloc from now on; 0 lifts the cap.
void capAllocations(size_t bytes);

// The largest single request since the last call, and starts counting anew.
size_t takeLargestAllocation();

}  // namespace quarvex::test
