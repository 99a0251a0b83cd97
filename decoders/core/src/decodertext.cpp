/*
 * Formats single character codes as text: a two-digit hex string built through Line, a quoted
 * character with its hex, and demo texts that join lines and characters with CRLF.
 */
#include "decodertext.h"

namespace quelb::decode {

// Line feed, carriage return and codes 32 to 126 count as printable; every other value, negatives
// included, does not.
bool isPrintable(int code) { return code == 10 || code == 13 || (code >= 32 && code <= 126); }

std::string hex2(int code)
{
    Line line;
    line.hex(code);
    return std::string(line.text());
}

std::string bothForm(int code)
{
    // Non-printable codes show as a dot, so 65 gives "'A' = 0x41" and 7 gives "'.' = 0x07".
    return (isPrintable(code) ? "'" + std::string(1, static_cast<char>(code)) + "'" : std::string("'.'")) +
           " = 0x" + hex2(code);
}

std::string cannedText(std::initializer_list<std::string_view> lines, std::string_view characters)
{
    std::string text;
    for (const auto line : lines)
        text.append(line).append(kCrLf);
    for (const char c : characters)
        text.append(bothForm(static_cast<unsigned char>(c))).append(kCrLf);
    return text;
}

} // namespace quelb::decode
