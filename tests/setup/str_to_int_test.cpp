/*
 * Checks strToIntDef, which reads a whole text as a signed decimal int32_t or hands back the
 * caller's default. A table covers the accepted forms and the refusals with one fixed default, and
 * a second test varies the default.
 */
#include "setup/str_to_int.h"

#include <gtest/gtest.h>

namespace quarvex {
namespace {

struct TReading {
    const char* text;
    int32_t expected;  // with the default 99
};

// The quotes make blanks visible in a failure, as in " 7".
void PrintTo(const TReading& reading, std::ostream* os) { *os << '"' << reading.text << '"'; }

class StrToIntDef : public ::testing::TestWithParam<TReading> {};

TEST_P(StrToIntDef, ReadsOnlySignedDecimalWholeNumbersThatFit) {
    const TReading& reading = GetParam();
    EXPECT_EQ(strToIntDef(reading.text, 99), reading.expected) << "text \"" << reading.text << "\"";
}

// Both limits are tried from either side: 2147483647 is read, while 2147483648 is refused rather
// than wrapped or clamped. Leading zeros stay decimal, and blanks or trailing characters spoil the
// whole text.
INSTANTIATE_TEST_SUITE_P(
    Table, StrToIntDef,
    ::testing::Values(TReading{"", 99}, TReading{"-", 99}, TReading{"+", 99}, TReading{"-1", -1}, TReading{"+7", 7},
                      TReading{"7", 7}, TReading{"007", 7}, TReading{"-0", 0}, TReading{" 7", 99}, TReading{"7 ", 99},
                      TReading{"7a", 99}, TReading{"a7", 99}, TReading{"+-1", 99}, TReading{"--1", 99},
                      TReading{"1.0", 99}, TReading{"2147483647", 2147483647}, TReading{"2147483648", 99},
                      TReading{"-2147483648", INT32_MIN}, TReading{"-2147483649", 99}, TReading{"+2147483648", 99},
                      TReading{"99999999999999999999999", 99}, TReading{"0x10", 99}, TReading{"$10", 99}));

TEST(StrToIntDefault, GivesTheCallersDefaultForTextThatIsNoNumber) {
    EXPECT_EQ(strToIntDef("x", -1), -1);
    EXPECT_EQ(strToIntDef("x", 0), 0);
    EXPECT_EQ(strToIntDef("x", 1000), 1000);
    EXPECT_EQ(strToIntDef("", 1000), 1000);
    // A number equal to the default cannot be told from a refusal; the
    // dialog's checks rely on exactly that for "-1".
    EXPECT_EQ(strToIntDef("1000", 1000), 1000);
    EXPECT_EQ(strToIntDef("12", 1000), 12);
}

}  // namespace
}  // namespace quarvex
