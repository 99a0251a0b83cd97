/*
 * Implements the shared number and text rules with the C++ library. Rounding goes through
 * std::remainder. val copies the numeric prefix it accepts into a buffer for std::from_chars. str
 * prints through snprintf's %G form. format rounds on the decimal digits of a 15-digit %e
 * rendering rather than on the double. No function keeps state between calls.
 */
#include "numtext.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace quelb::numtext {

double roundHalfEven(double x)
{
    // The IEEE remainder is exact and picks the even neighbour on a tie.
    if (!std::isfinite(x))
        return x;
    // For 2.5, remainder is 0.5 (the nearer even is 2), giving 2. For 3.5, remainder is -0.5 (the
    // even is 4), giving 4.
    return x - std::remainder(x, 1.0);
}

double floorOf(double x)
{
    return std::floor(x);
}

double val(std::string_view text)
{
    size_t i = 0;
    // Only blanks are skipped, so "\t5" reads as 0.
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    // The sign is read here and applied at the end, because std::from_chars does not accept a
    // leading '+'.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::string number;
    size_t mantissaDigits = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        number += text[i++];
        ++mantissaDigits;
    }
    if (i < text.size() && text[i] == '.') {
        number += text[i++];
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
            number += text[i++];
            ++mantissaDigits;
        }
    }
    // A lone point or sign with no digits reads as 0.
    if (mantissaDigits == 0)
        return 0;
    // An exponent counts only when digits follow it ("1E" reads as 1).
    if (i < text.size() && std::string_view("eEdD").find(text[i]) != std::string_view::npos) {
        size_t j = i + 1;
        std::string exponent = "e";
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            exponent += text[j++];
        const size_t firstDigit = j;
        while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j])))
            exponent += text[j++];
        if (j > firstDigit)
            number += exponent;
    }
    double value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    (void)end;
    // Text from_chars rejects or cannot hold, such as an exponent beyond the double range, reads
    // as 0.
    if (error != std::errc())
        return 0;
    return negative ? -value : value;
}

namespace {

std::string generalForm(double value, int significantDigits)
{
    // -0.0 also compares equal to 0, so it prints " 0" without a sign.
    if (value == 0)
        return " 0";
    char buffer[48];
    // %G with this precision drops trailing zeros and switches to exponent form once the exponent
    // reaches the precision. So 1234567890123456 at 15 digits becomes 1.23456789012346E+15.
    std::snprintf(buffer, sizeof buffer, "%.*G", significantDigits, value);
    return value > 0 ? std::string(" ") + buffer : std::string(buffer);
}

// Adds one unit in the last place of a string of decimal digits.
void incrementDigits(std::string &digits)
{
    // A carry runs left through the nines: "199" becomes "200", and "99" becomes "100", one digit
    // longer.
    for (size_t k = digits.size(); k-- > 0;) {
        if (digits[k] != '9') {
            ++digits[k];
            return;
        }
        digits[k] = '0';
    }
    digits.insert(digits.begin(), '1');
}

bool isNumberPlaceholder(char c)
{
    return c == '0' || c == '#' || c == '.' || c == ',';
}

} // namespace

std::string str(double value)
{
    return generalForm(value, 15);
}

std::string strSingle(float value)
{
    return generalForm(static_cast<double>(value), 7);
}

std::string format(double value, std::string_view pattern)
{
    // Text before the first placeholder and after the last is copied as it stands; "#,###,##0 Hz"
    // keeps " Hz". A pattern with no placeholder is returned unchanged.
    const size_t first = std::find_if(pattern.begin(), pattern.end(), isNumberPlaceholder) - pattern.begin();
    if (first == pattern.size())
        return std::string(pattern);
    size_t last = pattern.size() - 1;
    while (!isNumberPlaceholder(pattern[last]))
        --last;
    const std::string_view body = pattern.substr(first, last - first + 1);
    const size_t point = body.find('.');
    const std::string_view intPattern = body.substr(0, point);
    const std::string_view fracPattern = point == std::string_view::npos ? std::string_view() : body.substr(point + 1);
    // For "##0.0#", minInt is 1, minFrac is 1 and maxFrac is 2. Without a point, maxFrac is 0 and
    // no decimals are shown.
    const size_t minInt = std::count(intPattern.begin(), intPattern.end(), '0');
    const size_t minFrac = std::count(fracPattern.begin(), fracPattern.end(), '0');
    const size_t maxFrac = minFrac + std::count(fracPattern.begin(), fracPattern.end(), '#');
    const bool thousands = intPattern.find(',') != std::string_view::npos;

    // Fifteen significant decimal digits first, then halves away from zero at
    // the last decimal the pattern shows.
    std::string intDigits, fracDigits;
    if (value != 0 && std::isfinite(value)) {
        char buffer[48];
        // The result has the form d.dddddddddddddde±XX. Index 0 holds the lead digit, index 2 on
        // holds the 14 further digits, and index 17 the exponent. For 41.667 the exponent is 1, so
        // pointPos is 2, giving integer "41" and fraction "66700000000000".
        std::snprintf(buffer, sizeof buffer, "%.14e", std::fabs(value));
        std::string digits = std::string(1, buffer[0]) + std::string(buffer + 2, 14);
        const int pointPos = std::atoi(buffer + 17) + 1;
        // For 0.000123456 the exponent is -4 and pointPos is -3, so three zeros precede the digits
        // in the fraction.
        if (pointPos <= 0) {
            fracDigits = std::string(static_cast<size_t>(-pointPos), '0') + digits;
        } else if (static_cast<size_t>(pointPos) >= digits.size()) {
            intDigits = digits + std::string(pointPos - digits.size(), '0');
        } else {
            intDigits = digits.substr(0, pointPos);
            fracDigits = digits.substr(pointPos);
        }
    }
    // Only the first dropped digit decides. For 999.996 with "##0.0#", the fraction "996…" is cut
    // to "99" because the next digit is '6'. Adding one to "99999" gives "100000", so the integer
    // part becomes "1000".
    if (fracDigits.size() > maxFrac) {
        const bool up = fracDigits[maxFrac] >= '5';
        fracDigits.resize(maxFrac);
        if (up) {
            std::string all = intDigits + fracDigits;
            const size_t before = all.size();
            incrementDigits(all);
            const size_t intLength = intDigits.size() + (all.size() - before);
            intDigits = all.substr(0, intLength);
            fracDigits = all.substr(intLength);
        }
    }
    // The fraction is padded to maxFrac, then trailing zeros are dropped down to minFrac.
    // "1000.00" becomes "1000.0".
    fracDigits.resize(std::max(fracDigits.size(), maxFrac), '0');
    while (fracDigits.size() > minFrac && fracDigits.back() == '0')
        fracDigits.pop_back();
    const size_t leadingZeros = std::min(intDigits.find_first_not_of('0'), intDigits.size());
    intDigits.erase(0, leadingZeros);
    // The sign depends on the rounded digits: -0.001 under "0.00" prints "0.00" with no minus.
    const bool nonZero = !intDigits.empty() || fracDigits.find_first_not_of('0') != std::string::npos;
    if (intDigits.size() < minInt)
        intDigits.insert(0, minInt - intDigits.size(), '0');
    if (thousands) {
        // Commas go in every three digits from the right: "1234568" becomes "1,234,568". They are
        // added after the zero padding, so padded zeros are grouped too.
        for (size_t k = intDigits.size(); k > 3; k -= 3)
            intDigits.insert(k - 3, 1, ',');
    }

    std::string out(pattern.substr(0, first));
    // The sign goes before the padding zeros: -5 under "0000" gives "-0005".
    if (value < 0 && nonZero)
        out += '-';
    out += intDigits;
    if (point != std::string_view::npos)
        out += '.' + fracDigits;
    out += pattern.substr(last + 1);
    return out;
}

std::string formatText(std::string_view text, std::string_view pattern)
{
    const bool leftAligned = !pattern.empty() && pattern.front() == '!';
    if (leftAligned)
        pattern.remove_prefix(1);
    const size_t places = std::count(pattern.begin(), pattern.end(), '@');
    if (places == 0)
        return std::string(pattern);
    std::string filled(text);
    if (filled.size() < places)
        filled.insert(leftAligned ? filled.size() : 0, places - filled.size(), ' ');
    // A longer text overflows into the first place (right-aligned) or the last (left-aligned).
    const size_t extra = filled.size() - places;
    std::string out;
    size_t taken = 0, place = 0;
    for (char c : pattern) {
        if (c != '@') {
            out += c;
            continue;
        }
        // Left-aligned, "1000.255ms" in nine places puts "ms" in the last place.
        const bool widePlace = leftAligned ? place == places - 1 : place == 0;
        const size_t width = widePlace ? 1 + extra : 1;
        out += filled.substr(taken, width);
        taken += width;
        ++place;
    }
    return out;
}

std::string hex(int64_t value)
{
    // Negative values keep only their low 32 bits, so -1 becomes FFFFFFFF.
    const unsigned long long bits = value < 0 ? static_cast<uint32_t>(value) : static_cast<unsigned long long>(value);
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%llX", bits);
    return buffer;
}

} // namespace quelb::numtext
