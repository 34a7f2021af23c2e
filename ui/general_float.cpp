/*
 * Turns numbers into text: to_chars rounds once to decimal digits and an exponent, and the
 * separator is then placed by hand. truncatedInteger writes what fits an int32_t directly and
 * hands the rest to generalFloat.
 */
#include "ui/general_float.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <system_error>

namespace quarvex::ui {

std::string generalFloat(double value, const std::string& decimalSeparator) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return "INF";
    if (value == 0.0) return "0";

    // to_chars rounds correctly and ignores the C locale, which the toolkit
    // sets from the environment at start-up.
    char buffer[64];
    // One digit before the point and 14 after make 15. The exponent read below is that of the
    // rounded value: 999999999999999.9 becomes 1.00000000000000e+15 and is written 1E15.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
    if (error != std::errc()) return "NAN";  // cannot happen for a finite double in 64 characters
    const std::string text(buffer, end);     // [-]d.dddddddddddddde[+-]xx

    std::size_t pos = 0;
    const bool negative = text[pos] == '-';
    if (negative) ++pos;
    std::string digits;
    const std::size_t e = text.find('e', pos);
    for (std::size_t i = pos; i < e; ++i)
        if (text[i] != '.') digits += text[i];
    const int exponent = std::atoi(text.c_str() + e + 1);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    std::string out = negative ? "-" : "";
    if (exponent >= -4 && exponent < 15) {
        std::string integral, fraction;
        if (exponent >= 0) {
            // Digits before the separator: 1200 has digits 12 and exponent 3, so n is 4 and two
            // zeros are appended.
            const std::size_t n = std::size_t(exponent) + 1;
            if (digits.size() > n) {
                integral = digits.substr(0, n);
                fraction = digits.substr(n);
            } else {
                integral = digits + std::string(n - digits.size(), '0');
            }
        } else {
            integral = "0";
            // For 0.05 the digit is 5 and the exponent -2, so one zero goes in front.
            fraction = std::string(std::size_t(-exponent - 1), '0') + digits;
        }
        out += integral;
        if (!fraction.empty()) out += decimalSeparator + fraction;
    } else {
        out += digits[0];
        if (digits.size() > 1) out += decimalSeparator + digits.substr(1);
        out += 'E';
        out += std::to_string(exponent);
    }
    return out;
}

std::string truncatedInteger(float value, const std::string& decimalSeparator) {
    const double wide = value;  // compared in double: the int limits are exact there
    // Tested before the cast, which is undefined outside the int range; NaN fails both comparisons
    // and comes out as NAN.
    if (wide > -2147483649.0 && wide < 2147483648.0) return std::to_string(int32_t(value));
    return generalFloat(value, decimalSeparator);
}

}  // namespace quarvex::ui
