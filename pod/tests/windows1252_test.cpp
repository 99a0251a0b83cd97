/*
 * Checks the conversion between UTF-8 and Windows-1252 bytes (`quelb::toWindows1252`,
 * `quelb::fromWindows1252`): known pairs in both directions, a round trip of every non-zero byte,
 * and what becomes '?'.
 */
#include "windows1252.h"

#include <gtest/gtest.h>

namespace {

TEST(Windows1252, ConvertsBothWays)
{
    struct Case {
        std::string utf8;
        std::string bytes;
    };
    // The last case shows that bytes with no character in the code page map to the code point of
    // the same number and back.
    const Case cases[] = {
        {"Signal 1", "Signal 1"},
        {"5 \u20AC", "5 \x80"},
        {"Caf\u00E9 \u00FF", "Caf\xE9 \xFF"},
        {"\u0178\u2122\u017E", "\x9F\x99\x9E"},
        {"\u00A0", "\xA0"},
        {"\u0081\u008D\u008F\u0090\u009D", "\x81\x8D\x8F\x90\x9D"}, // unassigned bytes
    };
    for (const Case &c : cases) {
        EXPECT_EQ(quelb::toWindows1252(c.utf8), c.bytes);
        EXPECT_EQ(quelb::fromWindows1252(c.bytes), c.utf8);
    }
}

TEST(Windows1252, EveryByteSurvivesARoundTrip)
{
    std::string all;
    // Byte values 1 to 255, so the string holds no zero byte.
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    EXPECT_EQ(quelb::toWindows1252(quelb::fromWindows1252(all)), all);
}

TEST(Windows1252, WhatTheCodePageLacksBecomesAQuestionMark)
{
    struct Case {
        std::string utf8;
        std::string bytes;
    };
    const Case cases[] = {
        {"a\u2192b", "a?b"},          // an arrow
        {"\U0001F600", "?"},          // outside the basic plane
        {"\u0085", "?"},              // a control the code page puts elsewhere
        {"x\xFFy", "x?y"},            // not UTF-8
        {"\xE2\x82", "??"},           // cut short
        {"\xC0\xAF", "??"},           // overlong
        {"\xED\xA0\x80", "???"},      // a surrogate
    };
    for (const Case &c : cases)
        EXPECT_EQ(quelb::toWindows1252(c.utf8), c.bytes) << c.utf8;
}

} // namespace
