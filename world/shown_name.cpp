/*
 * Turns outside bytes into displayable text in one left-to-right pass: printable ASCII is copied,
 * a valid multi-byte UTF-8 character is copied whole, and any other byte becomes a four-character
 * escape. Both public functions share that pass and differ only in whether a backslash is escaped.
 */
#include "world/shown_name.h"

#include <cstdio>

namespace quarvex {

namespace {

// c is unsigned because a negative char would be widened and print as ffffff9b instead of 9b.
void escapeByte(std::string& out, unsigned char c) {
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
    out += escaped;
}

// The length of the valid UTF-8 character at text[at] that is no control
// character, or 0.
std::size_t printableCharLength(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    char32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
    } else {
        return 0;
    }
    // Has to precede the loop, which reads byte(k) without a bounds check.
    if (text.size() - at < length) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(k) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(k) & 0x3Fu);
    }
    // Overlong forms, surrogates and what lies past U+10FFFF are not UTF-8.
    const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    // For example, E0 80 AF decodes to 0x2F, below the 0x800 a three-byte form needs, so it is
    // refused.
    if (code < least || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
    if (code <= 0x9F) return 0;  // C1 controls: a terminal may take U+009B as an escape
    return length;
}

std::string shown(std::string_view name, bool escapeBackslash) {
    std::string out;
    out.reserve(name.size());
    for (std::size_t at = 0; at < name.size();) {
        const auto c = static_cast<unsigned char>(name[at]);
        if (c >= 0x20 && c < 0x7f && (c != '\\' || !escapeBackslash)) {
            out += static_cast<char>(c);
            ++at;
        } else if (const std::size_t length = c >= 0x80 ? printableCharLength(name, at) : 0; length > 0) {
            out.append(name.substr(at, length));
            at += length;
        } else {
            // Only one byte is consumed, so a valid character right after a broken lead byte is
            // still kept.
            escapeByte(out, c);
            ++at;
        }
    }
    return out;
}

}  // namespace

std::string shownName(std::string_view name) { return shown(name, true); }

std::string shownLine(std::string_view line) { return shown(line, false); }

}  // namespace quarvex
