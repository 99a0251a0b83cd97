/*
 * Checks each numtext rule against tables of inputs and expected results. Each failure names its
 * input, so the failing row is clear.
 */
#include "numtext.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quelb::numtext;

TEST(NumText, RoundsHalvesToEvenAndFloors)
{
    // 1.4999999999999998 and 2.5000000000000004 lie one step either side of a half. 4294967295.5
    // checks a tie above the 32-bit range.
    const struct { double in, rounded, floored; } cases[] = {
        {2.5, 2, 2}, {3.5, 4, 3}, {-2.5, -2, -3}, {-3.5, -4, -4}, {0.5, 0, 0},
        {1.4999999999999998, 1, 1}, {2.5000000000000004, 3, 2}, {-0.7, -1, -1},
        {4294967295.5, 4294967296, 4294967295}, {7, 7, 7},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(roundHalfEven(c.in), c.rounded) << c.in;
        EXPECT_EQ(floorOf(c.in), c.floored) << c.in;
    }
}

TEST(NumText, ReadsTheLeadingNumberOfAText)
{
    // "1E" and "1e+" show that an exponent without digits is ignored. "0x1F" stops after the 0,
    // and "\t5" shows that only blanks are skipped.
    const struct { const char *text; double value; } cases[] = {
        {" 247", 247}, {"87", 87}, {"   12 Msps", 12}, {"Demo", 0}, {"", 0}, {"  -", 0},
        {"-3.5e2x", -350}, {"1E", 1}, {"1e+", 1}, {".5", 0.5}, {"+7.", 7}, {"2D3", 2000},
        {"12 34", 12}, {"0x1F", 0}, {" 1.5.6", 1.5}, {"\t5", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(val(c.text), c.value) << '"' << c.text << '"';
}

TEST(NumText, WritesNumbersWithTheLeadingBlank)
{
    // -0.0 prints without a sign. 1234567890123456 has sixteen integer digits, so it switches to
    // exponent form.
    const struct { double value; const char *text; } doubles[] = {
        {247, " 247"}, {0, " 0"}, {-0.0, " 0"}, {-3, "-3"}, {1.5, " 1.5"}, {0.1, " 0.1"},
        {123456789012345, " 123456789012345"}, {1234567890123456, " 1.23456789012346E+15"},
        {1048576, " 1048576"}, {-2.5e-7, "-2.5E-07"},
    };
    for (const auto &c : doubles)
        EXPECT_EQ(str(c.value), c.text) << c.value;
    // Twelve million has eight integer digits, more than seven, so it prints in exponent form.
    const struct { float value; const char *text; } singles[] = {
        {12000000.f, " 1.2E+07"}, {1234567.f, " 1234567"}, {0.1f, " 0.1"},
        {3.14159274f, " 3.141593"}, {-0.078125f, "-0.078125"},
    };
    for (const auto &c : singles)
        EXPECT_EQ(strSingle(c.value), c.text) << c.value;
}

TEST(NumText, FormatsNumbersByPattern)
{
    const struct { double value; const char *pattern, *text; } cases[] = {
        // time readouts: at least one integer digit, one or two decimals
        {1, "##0.0#", "1.0"}, {-2.5, "##0.0#", "-2.5"}, {0, "##0.0#", "0.0"},
        {999.996, "##0.0#", "1000.0"}, {-1.25, "##0.0#", "-1.25"}, {1.005, "##0.0#", "1.01"},
        // sample numbers and times: ten digits, halves away from zero, sign before the zeros
        {5, "0000000000", "0000000005"}, {41.667, "0000000000", "0000000042"},
        {62.5, "0000000000", "0000000063"}, {-62.5, "0000000000", "-0000000063"},
        {2147483648000.0, "0000000000", "2147483648000"},
        {5, "000", "005"}, {-5, "0000", "-0005"}, {0.5, "##0.00", "0.50"}, {-10, "##0.00", "-10.00"},
        {-0.001, "0.00", "0.00"}, {37.4, "##0", "37"}, {0.000123456, "#0.0####", "0.00012"},
        {1234567.5, "#,###,##0 Hz", "1,234,568 Hz"}, {0, "##,###,##0.00 Hz", "0.00 Hz"},
        {12.345, "#######0.00", "12.35"}, {99.5, "######0", "100"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(format(c.value, c.pattern), c.text) << c.value << " " << c.pattern;
}

TEST(NumText, FormatsTextByPatternAndWritesHex)
{
    EXPECT_EQ(formatText("5", "@@"), " 5");
    EXPECT_EQ(formatText("A5", "@@@"), " A5");
    EXPECT_EQ(formatText("ABC", "@@"), "ABC");
    // These rows exercise left alignment with '!'. Nine places fill with blanks after the text and
    // keep the trailing literal blank. "1000.255ms" has ten characters, so the last place takes
    // two of them.
    EXPECT_EQ(formatText("1.5ms", "!@@@@@@@@@ "), "1.5ms     ");
    EXPECT_EQ(formatText("10.5us", "!@@@@@@@@@ "), "10.5us    ");
    EXPECT_EQ(formatText("1000.25ms", "!@@@@@@@@@ "), "1000.25ms ");
    EXPECT_EQ(formatText("1000.255ms", "!@@@@@@@@@ "), "1000.255ms ");

    EXPECT_EQ(hex(0), "0");
    EXPECT_EQ(hex(0xA5), "A5");
    EXPECT_EQ(hex(0x1c), "1C");
    // -1 prints as its 32-bit two's complement.
    EXPECT_EQ(hex(-1), "FFFFFFFF");
}

TEST(NumText, RateCodesGiveTheirRatesAndRoundedPeriods)
{
    // 1e12 / 12e6 = 83333.33 gives 83333. Code 248 is not one of the nine, so it gives 0.
    const struct { int code, msps; double perSecond, picoseconds; } cases[] = {
        {247, 24, 24e6, 41667}, {167, 16, 16e6, 62500}, {127, 12, 12e6, 83333}, {67, 6, 6e6, 166667},
        {37, 3, 3e6, 333333},   {17, 1, 1e6, 1e6},      {0, 0, 0, 0},           {248, 0, 0, 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(rateMsps(c.code), c.msps) << c.code;
        EXPECT_EQ(samplesPerSecond(c.code), c.perSecond) << c.code;
        EXPECT_EQ(picosecondsPerSample(c.code), c.picoseconds) << c.code;
    }
}

TEST(NumText, StoredRateCodesAreOneOfTheNineOrZero)
{
    // 87.4 rounds to 87, which is a code. 88 and 128 are not codes. -27 rounds below 0 and gives
    // 0.
    const struct { double stored; uint8_t code; } cases[] = {
        {247, 247}, {127, 127}, {17, 17}, {87.4, 87}, {17.4, 17}, {88, 0}, {128, 0},
        {5, 0},     {300, 0},   {1000, 0}, {-27, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(knownRateCode(c.stored), c.code) << c.stored;
}
