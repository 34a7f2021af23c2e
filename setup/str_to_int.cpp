#include "setup/str_to_int.h"

namespace quarvex {

int32_t strToIntDef(const std::string& text, int32_t def) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i == text.size()) return def;  // empty, or a sign alone

    // The magnitude is gathered in 64 bits and checked after every digit, so
    // a long run of digits cannot overflow before it is refused.
    constexpr int64_t kLargestMagnitude = 2147483648LL;  // of INT32_MIN
    int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return def;
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > kLargestMagnitude) return def;
    }
    const int64_t value = negative ? -magnitude : magnitude;
    if (value > INT32_MAX) return def;
    return static_cast<int32_t>(value);
}

}  // namespace quarvex
