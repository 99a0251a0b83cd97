#pragma once
// The number and text rules every program shares: rounding, the numeric
// reading of text, number-to-text with the leading blank, format patterns and
// hexadecimal, with the rate table (ratecodes.h). Pure C++ so the rules can be
// tested without a window.
#include "ratecodes.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace quelb::numtext {

// Nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4), whatever
// the floating-point rounding mode.
double roundHalfEven(double x);

// Rounded down (what the programs call Int).
double floorOf(double x);

// Numeric value of a text: leading blanks skipped, the longest numeric prefix
// (sign, digits, point, exponent) taken, 0 when there is none.
double val(std::string_view text);

// Number-to-text: one blank before a value that is not negative, at most 15
// significant digits (7 for single precision), exponent form (1.2E+07) when
// the integer part has more digits than that.
std::string str(double value);
std::string strSingle(float value);

// Numeric format patterns: "0" digit always shown, "#" digit shown when
// significant, "." decimal point, "," thousands separator; other characters
// stand as they are. Halves are rounded away from zero; a minus sign goes
// before the digits.
std::string format(double value, std::string_view pattern);

// Text format patterns: "@" a character position filled from the right (blanks
// on the left), or from the left when the pattern begins with "!"; other
// characters stand as they are. A longer text is shown whole.
std::string formatText(std::string_view text, std::string_view pattern);

// Upper-case hexadecimal digits without prefix; negative values as their
// 32-bit two's complement.
std::string hex(int64_t value);

} // namespace quelb::numtext
