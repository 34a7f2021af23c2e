// How names from outside are shown: what could act is escaped, what only
// shows is kept, and no two names look alike.
#include <gtest/gtest.h>

#include <string>

#include "world/shown_name.h"

namespace quarvex {
namespace {

// Each escaped byte becomes \x and two lowercase hex digits, so a newline shows as \x0a. A
// malformed sequence is escaped byte by byte: the cut-short character e2 82 gives \xe2\x82. The
// backslash itself turns into \x5c, which keeps a name that spells out \x0a apart from one that
// holds a newline.
TEST(ShownName, EscapesWhatCouldActAndKeepsWhatOnlyShows) {
    const struct {
        const char* what;
        // A std::string, because the NUL case passes its length of 3 explicitly; a const char*
        // would end at the NUL and lose the b.
        std::string name;
        std::string shown;
    } cases[] = {
        {"plain", "grellox.so", "grellox.so"},
        {"spaces and punctuation", "my mind (v2).so", "my mind (v2).so"},
        {"newline and tab", "a\nb\tc", "a\\x0ab\\x09c"},
        {"terminal escape", "\x1b[2Jx", "\\x1b[2Jx"},
        {"delete", "a\x7f", "a\\x7f"},
        {"NUL inside", std::string("a\0b", 3), "a\\x00b"},
        {"backslash, so that no name passes for an escape", "a\\x0a", "a\\x5cx0a"},
        {"valid UTF-8 kept", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
        {"C1 control sequence introducer",
         "\xc2\x9b"
         "2J",
         "\\xc2\\x9b2J"},
        {"last C1 control and the first character after", "\xc2\x9f\xc2\xa0", "\\xc2\\x9f\xc2\xa0"},
        {"a lone continuation byte", "a\x80", "a\\x80"},
        {"a byte that is never UTF-8", "\xff\xfe", "\\xff\\xfe"},
        {"a character cut short", "x\xe2\x82", "x\\xe2\\x82"},
        {"an overlong slash", "\xc0\xaf", "\\xc0\\xaf"},
        {"an overlong three-byte form", "\xe0\x80\xaf", "\\xe0\\x80\\xaf"},
        {"a surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
        {"past U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
        {"empty", "", ""},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, and c.what tells which case failed.
    for (const auto& c : cases) EXPECT_EQ(shownName(c.name), c.shown) << c.what;
}

// With the backslash kept, a line that spells out \x1b and one that holds the escape byte both
// show as \x1b, so shown lines, unlike names, can coincide.
TEST(ShownLine, EscapesAsANameDoesButKeepsTheBackslash) {
    const struct {
        const char* what;
        std::string line, shown;
    } cases[] = {
        {"plain words", "call 1 of 5", "call 1 of 5"},
        {"a backslash as printed", "C:\\minds \\x1b", "C:\\minds \\x1b"},
        {"carriage return and escape", "\r\x1b[2Jok", "\\x0d\\x1b[2Jok"},
        {"C1 control sequence introducer",
         "\xc2\x9b"
         "2J",
         "\\xc2\\x9b2J"},
        {"valid UTF-8 kept", "caf\xc3\xa9", "caf\xc3\xa9"},
        {"a byte that is never UTF-8", "a\xff", "a\\xff"},
    };
    for (const auto& c : cases) EXPECT_EQ(shownLine(c.line), c.shown) << c.what;
}

}  // namespace
}  // namespace quarvex
