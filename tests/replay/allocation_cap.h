// A cap on single allocations through operator new, for tests that feed
// hostile bytes to a reader: a size taken from a file on trust shows up as
// one request far beyond anything the reader needs, and is refused with
// std::bad_alloc (which the test reports) before it can take the machine's
// memory. The peak of what is held at once catches the slower kind: many
// requests whose number a file multiplies. Linking allocation_cap.cpp
// replaces the program's operator new.
#pragma once

#include <cstddef>

namespace quarvex::test {

// Requests above `bytes` throw std::bad_alloc from now on; 0 lifts the cap.
void capAllocations(size_t bytes);

// The largest single request since the last call, and starts counting anew.
size_t takeLargestAllocation();

// The most bytes held at once through operator new since the last call,
// above what was held at that call, and starts counting anew: what one
// piece of work took on top of what was there.
size_t takePeakAllocated();

}  // namespace quarvex::test
