// The mixed-signal file header: the checks before opening and the
// conversions of the analog settings.
#include "msofile.h"

#include <gtest/gtest.h>

using namespace quelb::mso;

namespace {

// The bar's -100..100 spans the stored 0..256 at 1.28 counts a step. -99 gives 128 - 126.72 =
// 1.28, which is stored as 1, and 1 reads back as -100, so not every bar value survives the round
// trip.
TEST(MsoFile, TriggerLevelRoundTrips)
{
    struct Case { int bar; uint32_t stored; int back; };
    for (const Case c : {Case{0, 128, 0}, Case{-50, 64, -50}, Case{100, 256, 100}, Case{-99, 1, -100},
                         Case{-100, 0, -100}}) {
        EXPECT_EQ(TriggerLevelToFile(c.bar), c.stored) << c.bar;
        EXPECT_EQ(TriggerLevelFromFile(c.stored), c.back) << c.bar;
    }
    // A count no program writes still gives a value the bar holds.
    EXPECT_EQ(TriggerLevelFromFile(1000), 100);
    // Reading clamps to the bar's ends on both sides, so even the largest unsigned count lands on
    // -100.
    EXPECT_EQ(TriggerLevelFromFile(0xFFFFFFFFu), -100);
}

TEST(MsoFile, YCursorsInSixtyFourThousandthsRoundedDown)
{
    EXPECT_EQ(YCursorToFile(1.5f), 98304u);
    // -0.3 x 65536 = -19660.8, and rounding down gives -19661; a negative cursor is kept as the
    // bits of the signed value.
    EXPECT_EQ(static_cast<int32_t>(YCursorToFile(-0.3f)), -19661);
    EXPECT_FLOAT_EQ(YCursorFromFile(98304), 1.5f);
    EXPECT_NEAR(YCursorFromFile(static_cast<uint32_t>(-19661)), -0.3f, 1.0 / 65536);
    // The offset is read as signed and clamped, so -150 comes back as -100 while 37 passes
    // unchanged.
    EXPECT_EQ(OffsetFromFile(static_cast<uint32_t>(-150)), -100);
    EXPECT_EQ(OffsetFromFile(37), 37);
}

TEST(MsoFile, AnalogModesOfBothPrograms)
{
    // Stored modes 3 and 4 read as 1 and 2.
    const uint8_t expected[] = {0, 1, 2, 1, 2};
    for (uint8_t stored = 0; stored <= 4; ++stored)
        EXPECT_EQ(AnalogModeOfFile(stored), expected[stored]);
}

TEST(MsoFile, HeaderChecks)
{
    MsoFileHeader good;
    good.sampleCount = 1000;
    good.words[MsoFileHeader::Timebase] = 16;
    good.words[MsoFileHeader::VoltsDiv] = 7;
    // A count equal to the cap is accepted.
    EXPECT_TRUE(MsoFileHeaderUsable(good, 1000));

    struct Case { const char *what; uint32_t count, timebase, volts; uint8_t mode; };
    const Case bad[] = {
        {"count 0", 0, 16, 7, 0},
        {"count above the cap", 1001, 16, 7, 0},
        {"time base 21", 1000, 21, 7, 0},
        {"time base 24", 1000, 24, 7, 0},
        {"volts index 5", 1000, 16, 5, 0},
        {"volts index 8", 1000, 16, 8, 0},
        {"mode 7", 1000, 16, 7, 7},
    };
    for (const Case &c : bad) {
        MsoFileHeader h = good;
        h.sampleCount = c.count;
        h.words[MsoFileHeader::Timebase] = c.timebase;
        h.words[MsoFileHeader::VoltsDiv] = c.volts;
        h.analogMode = c.mode;
        EXPECT_FALSE(MsoFileHeaderUsable(h, 1000)) << c.what;
    }
    // The rejected values sit among accepted neighbours: time bases 20, 22 and 23 pass on either
    // side of 21, and volts indices 0 and 4 pass while 5 fails.
    for (uint32_t volts : {0u, 4u})
        for (uint32_t timebase : {0u, 20u, 22u, 23u}) {
            MsoFileHeader h = good;
            h.words[MsoFileHeader::VoltsDiv] = volts;
            h.words[MsoFileHeader::Timebase] = timebase;
            h.analogMode = 4;
            EXPECT_TRUE(MsoFileHeaderUsable(h, 1000)) << volts << " " << timebase;
        }
}

} // namespace
