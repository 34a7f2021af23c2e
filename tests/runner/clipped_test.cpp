#include <gtest/gtest.h>

#include <string>

#include "runner/clipped.h"

namespace quarvex {
namespace {

// A cut inside a character would leave bytes that are not UTF-8, which the
// JSON writer refuses and a terminal garbles.
TEST(Clipped, ShortTextStaysAndLongTextIsCutOnACharacter) {
    const struct {
        std::string text;
        std::size_t max;
        std::string expected;
    } cases[] = {
        {"", 10, ""},
        {"exactly10!", 10, "exactly10!"},
        {"eleven char", 10, "eleven ..."},
        // "é" is two bytes, here bytes 6 and 7: a cut after 7 bytes would
        // split it.
        {"aaaaaaébbbb", 10, "aaaaaa..."},
        {"€€€€", 8, "€..."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(clipped(c.text, c.max), c.expected) << c.text;
        EXPECT_LE(clipped(c.text, c.max).size(), c.max) << c.text;
    }
}

}  // namespace
}  // namespace quarvex
