// A zstd frame read back whole. Its bytes come from a file and are not
// trusted: the size it claims is checked against the most the caller can
// hold before anything is allocated.
#pragma once

#include <cstddef>
#include <vector>

namespace quarvex::replay {

// The frame's content, a whole number of 32-bit words and at most maxWords
// of them; what names the thing stored ("tick", "block") in the
// messages. Throws TReplayError on anything else.
std::vector<unsigned char> unpackFrame(const void* data, size_t size, size_t maxWords, const char* what);

}  // namespace quarvex::replay
