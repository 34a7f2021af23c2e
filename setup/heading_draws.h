// The draws population places its robots' headings with: the C library's
// rand() after srand(seed), as this system's first releases drew them, but
// from a generator of population's own. A library whose constructor calls
// rand() while it is being bound, in this process, no longer shifts the
// headings of the robots placed after it.
//
// The sequence is glibc's default generator (TYPE_3): 31 words seeded by
// the Lehmer generator x' = 16807 x mod (2^31 - 1) from the seed (0 taken
// as 1), the first 310 results thrown away, then each word the sum of the
// words 31 and 3 places back (mod 2^32) and each result that sum shifted
// right by one (0 to 2^31 - 1).
#pragma once

#include <array>
#include <cstdint>

namespace quarvex {

class THeadingDraws {
public:
    explicit THeadingDraws(unsigned seed);
    // The next result, as rand() would give it.
    int32_t next();

private:
    static constexpr int kWords = 31;  // the words kept
    static constexpr int kSep = 3;     // the nearer word's distance from the front
    std::array<uint32_t, kWords> words_{};
    int front_ = kSep;  // the word the next sum replaces
    int rear_ = 0;      // the farther word: front_ and rear_ walk the table together
};

}  // namespace quarvex
