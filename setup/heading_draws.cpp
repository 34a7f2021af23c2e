#include "setup/heading_draws.h"

#include <cstddef>

namespace quarvex {

THeadingDraws::THeadingDraws(unsigned seed) {
    // Schrage's method: 16807 x mod (2^31 - 1) without overflowing 32 bits,
    // the seed read as a signed word as the C library reads it.
    int32_t word = seed == 0 ? 1 : static_cast<int32_t>(seed);
    words_[0] = static_cast<uint32_t>(word);
    for (int i = 1; i < kWords; ++i) {
        const int32_t hi = word / 127773;
        const int32_t lo = word % 127773;
        word = 16807 * lo - 2836 * hi;
        if (word < 0) word += 2147483647;
        words_[std::size_t(i)] = static_cast<uint32_t>(word);
    }
    for (int i = 0; i < 10 * kWords; ++i) next();
}

int32_t THeadingDraws::next() {
    const uint32_t sum = words_[std::size_t(front_)] + words_[std::size_t(rear_)];
    words_[std::size_t(front_)] = sum;
    front_ = front_ + 1 == kWords ? 0 : front_ + 1;
    rear_ = rear_ + 1 == kWords ? 0 : rear_ + 1;
    return static_cast<int32_t>(sum >> 1);
}

}  // namespace quarvex
