/*
 * Appends JSON values to the end of the caller's string, which is never cleared here, so one
 * buffer can take a whole line. Numbers are formatted in a small array on the stack first.
 */
#include "runner/json_text.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace quarvex {

void appendFloat(std::string& out, float value) {
    if (std::isnan(value)) {
        out += "\"nan\"";
        return;
    }
    if (std::isinf(value)) {
        out += value > 0 ? "\"inf\"" : "\"-inf\"";
        return;
    }
    char buf[32];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    (void)ec;  // 32 characters hold any float
    const std::size_t length = static_cast<std::size_t>(end - buf);
    out.append(buf, length);
    // "-0" would read back as the integer 0 and lose its sign.
    if (value == 0.0f && std::signbit(value)) out += ".0";
}

// The longest value, -9223372036854775808, takes 20 characters, so 24 are enough.
void appendInt(std::string& out, int64_t value) {
    char buf[24];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    (void)ec;
    out.append(buf, static_cast<std::size_t>(end - buf));
}

void appendString(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        // Unsigned, so that UTF-8 bytes from 0x80 up are copied as they are and not taken for
        // control characters.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            out += "\\u00";
            out += kHex[u >> 4];
            out += kHex[u & 15];
        } else {
            out += c;
        }
    }
    out += '"';
}

}  // namespace quarvex
