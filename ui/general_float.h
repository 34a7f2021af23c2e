// The status window's number format, kept free of the toolkit so that it can
// be checked on its own.
#pragma once

#include <string>

namespace quarvex::ui {

// General floating format with 15 significant digits: the value rounded to
// 15 digits with trailing zeros dropped; plain notation for magnitudes from
// 0.0001 up to but not including 1E15, otherwise d.dddE[-]x (no plus sign,
// no leading zeros in the exponent); "0" for zero of either sign; "INF" for
// infinity of either sign; "NAN". `decimalSeparator` is the locale's.
// A 32-bit float passed here is widened exactly, so its rounding shows:
// 1000 - 0.2 in single precision is "999.799987792969".
std::string generalFloat(double value, const std::string& decimalSeparator);

// A float as the read-outs show a whole number: truncated toward zero.
// Values outside the 32-bit range are written with generalFloat instead, as
// no integer can hold them.
std::string truncatedInteger(float value, const std::string& decimalSeparator);

}  // namespace quarvex::ui
