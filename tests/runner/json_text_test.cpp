/*
 * Checks the number and string writers of runner/json_text.h by reading their output back with
 * nlohmann::json. The writers append to a string the caller owns, so the tests hand them one,
 * parse what was added and compare it with the value that went in. Floats are compared by their
 * bits, and a few exact texts are pinned where the shape of the number matters too.
 */
#include "runner/json_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>

namespace quarvex {
namespace {

using nlohmann::json;

std::string floatText(float value) {
    std::string out;
    appendFloat(out, value);
    return out;
}

// Every finite float must come back bit for bit through a JSON reader.
TEST(AppendFloat, FiniteValuesReadBackToTheSameBits) {
    // Besides plain values, the list holds both zeros, the edges of the normal and denormal ranges
    // and direct neighbours of 1 and 0.2, where one digit too few would read back as another
    // float.
    const float values[] = {
        0.0f,
        -0.0f,
        1.0f,
        -1.0f,
        0.2f,
        0.15f,
        0.79f,
        6.28f,
        987.99988f,
        988.0f,
        50000.0f,
        -50000.0f,
        1.0e-7f,
        123456.79f,
        16777217.0f,
        123456790000.0f,
        1.0e20f,
        -3.0e30f,
        std::numeric_limits<float>::min(),           // smallest normal
        std::numeric_limits<float>::denorm_min(),    // smallest denormal
        std::bit_cast<float>(uint32_t{0x007FFFFF}),  // largest denormal
        -std::numeric_limits<float>::denorm_min(),
        1.0e-40f,
        std::numeric_limits<float>::max(),
        std::numeric_limits<float>::lowest(),
        std::nextafter(1.0f, 2.0f),
        std::nextafter(0.2f, 0.0f),
    };
    for (const float v : values) {
        const std::string text = floatText(v);
        SCOPED_TRACE(text);
        const json parsed = json::parse(text);
        ASSERT_TRUE(parsed.is_number());
        const float back = parsed.get<float>();
        // Compared as bits because 0.0f == -0.0f is true: a lost sign would pass a comparison of
        // floats.
        EXPECT_EQ(std::bit_cast<uint32_t>(back), std::bit_cast<uint32_t>(v));
    }
}

TEST(AppendFloat, IsShortest) {
    // The shortest text that reads back, not a fixed number of digits.
    EXPECT_EQ(floatText(0.2f), "0.2");
    EXPECT_EQ(floatText(50000.0f), "50000");
    // Floats near 988 lie about 0.00006 apart, so seven digits already single this one out, and
    // the eighth digit of the literal must not appear.
    EXPECT_EQ(floatText(987.99988f), "987.9999");
    EXPECT_EQ(floatText(std::numeric_limits<float>::denorm_min()), "1e-45");
    // An integer -0 would lose its sign on the way back.
    EXPECT_EQ(floatText(-0.0f), "-0.0");
}

// JSON has no number for NaN or the infinities, so they become quoted words. A NaN loses its sign
// and payload: all three here read "nan".
TEST(AppendFloat, NonFiniteValuesAreStrings) {
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {std::numeric_limits<float>::quiet_NaN(), "nan"},    {-std::numeric_limits<float>::quiet_NaN(), "nan"},
        {std::bit_cast<float>(uint32_t{0x7F800001}), "nan"},  // signalling
        {std::numeric_limits<float>::infinity(), "inf"},     {-std::numeric_limits<float>::infinity(), "-inf"},
    };
    for (const auto& c : cases) {
        const json parsed = json::parse(floatText(c.value));
        ASSERT_TRUE(parsed.is_string()) << c.text;
        EXPECT_EQ(parsed.get<std::string>(), c.text);
    }
}

TEST(AppendInt, ExtremesReadBack) {
    for (const int64_t v : {int64_t{0}, int64_t{-1}, int64_t{INT32_MIN}, int64_t{INT32_MAX}, int64_t{0xFF00FF}}) {
        std::string out;
        appendInt(out, v);
        EXPECT_EQ(json::parse(out).get<int64_t>(), v);
    }
}

TEST(AppendString, EscapesWhatJsonRequires) {
    const std::string names[] = {"grellox.so", "a\"b.so",       "back\\slash.so",
                                 "tab\there",  "nl\nx\x01\x1f", "caff\xc3\xa8.so"};
    for (const auto& name : names) {
        // The leading x shows that the text is appended, not assigned; it is cut off again before
        // parsing.
        std::string out = "x";
        appendString(out, name);
        ASSERT_EQ(out[0], 'x');
        EXPECT_EQ(json::parse(out.substr(1)).get<std::string>(), name);
    }
}

}  // namespace
}  // namespace quarvex
