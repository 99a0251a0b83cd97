// The analog scales, tables and knob geometry, on the values the instrument
// documents.
#include "analogscale.h"
#include "startuprules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string_view>

using namespace quelb::mso;

namespace {

TEST(AnalogScale, CountsAndVolts)
{
    EXPECT_EQ(CountToVolts(0), -10.0f);
    EXPECT_EQ(CountToVolts(128), 0.0f);
    // 255 counts are 255 × 0.078125 - 10 = 9.921875 V; the level 127.5 below is half a count under
    // 0 V.
    EXPECT_EQ(CountToVolts(255), 9.921875f);
    EXPECT_EQ(LevelToVolts(192.0f), 5.0f);
    EXPECT_EQ(LevelToVolts(127.5f), -0.0390625f);
}

TEST(AnalogScale, RowsOfATrace160PixelsHigh)
{
    // 5 V/div over 8 divisions: 0.25 V per row.
    struct Case {
        float volts;
        float offset;
        double row;
    } cases[] = {{0, 0, 80}, {10, 0, 40}, {-10, 0, 120}, {5, 5, 80}, {0, 5, 100}};
    // Each case is checked both ways; the last puts 0 V with a 5 V offset 20 rows below the middle
    // row 80.
    for (const Case &c : cases) {
        EXPECT_DOUBLE_EQ(VoltsToScreenY(c.volts, 5, c.offset, 160, 8), c.row) << c.volts << " " << c.offset;
        EXPECT_EQ(ScreenYToVolts(static_cast<int32_t>(c.row), 5, c.offset, 160, 8), c.volts);
    }
    // Count 128 is 0 V on the middle row; count 0 is -10 V, 40 rows lower.
    EXPECT_DOUBLE_EQ(SampleToScreenY(128, 5, 0, 160, 8), 80);
    EXPECT_DOUBLE_EQ(SampleToScreenY(0, 5, 0, 160, 8), 120);
    // Row 0 is 80 rows above the middle, 20 V, beyond the counts' ±10 V.
    EXPECT_EQ(ScreenYToVolts(0, 5, 0, 160, 8), 20.0f);
    // An odd height: the middle row lies between two pixel rows.
    EXPECT_DOUBLE_EQ(SampleToScreenY(128, 0.1f, 0, 161, 8), 80.5);
}

TEST(AnalogScale, VerticalDragStepsInTenthsRoundedDown)
{
    // 161 rows: 5 V/div gives 0.248 V per row, 0.1 V/div 0.00497 V per row.
    struct Case {
        float voltsPerDiv;
        double rowsUp;
        int32_t tenths;
    } cases[] = {{5, 1, 2}, {5, -1, -3}, {5, 0.5, 1}, {0.1f, -1, -1}, {0.1f, 20, 0}, {0.1f, 21, 1}};
    // At 0.2484 V per row one row gives floor(2.48) = 2 up and -3 down; at 0.004969 V per row 20
    // rows give 0.99 tenths, floor 0, and 21 rows give 1.04.
    for (const Case &c : cases)
        EXPECT_EQ(OffsetDragTenths(VoltsPerRow(c.voltsPerDiv, 161, VerticalDivisions), c.rowsUp), c.tenths)
            << c.voltsPerDiv << " V/div, " << c.rowsUp << " rows up";
    // Zero height makes the volts per row infinite, which gives no step.
    EXPECT_EQ(OffsetDragTenths(VoltsPerRow(5, 0, VerticalDivisions), 3), 0) << "a trace without height";
}

TEST(AnalogScale, TriggerLevelCounts)
{
    struct Case {
        int tenths;
        uint32_t count;
    } cases[] = {{0, 128}, {5, 134}, {-100, 0}, {100, 255}, {99, 255}, {-5, 122}, {1, 129}};
    // The count is 128 + 1.28 × tenths rounded: -5 gives 121.6, so 122; 99 gives 254.72, so 255;
    // 100 gives 256, limited to 255.
    for (const Case &c : cases)
        EXPECT_EQ(TriggerLevelCount(c.tenths), c.count) << c.tenths;
}

TEST(AnalogScale, AnalogTriggerCyclesThroughBothEdges)
{
    EXPECT_EQ(NextAnalogTrigger(0), 1);
    EXPECT_EQ(NextAnalogTrigger(1), 2);
    EXPECT_EQ(NextAnalogTrigger(2), 0);
    // Any mode past 2 returns to none.
    EXPECT_EQ(NextAnalogTrigger(7), 0);
}

TEST(Knobs, TablesKeepTheirUnselectablePositions)
{
    EXPECT_EQ(VoltsPerDivOf(7), 5.0f);
    EXPECT_EQ(VoltsPerDivOf(4), 0.1f);
    EXPECT_FALSE(VoltsPerDivOf(5));
    EXPECT_FALSE(VoltsPerDivOf(6));
    EXPECT_FALSE(VoltsPerDivOf(8));
    EXPECT_EQ(SecondsPerDivOf(16), 0.000002);
    EXPECT_EQ(SecondsPerDivOf(22), 2.0);
    EXPECT_FALSE(SecondsPerDivOf(21));
    EXPECT_FALSE(SecondsPerDivOf(-1));
    EXPECT_FALSE(SecondsPerDivOf(24));
}

TEST(Knobs, AnglesAndSectors)
{
    struct Case {
        double dx, dy;
        double angle;
    };
    // Straight above or below the middle dx 0 counts as 0.0002: just short of
    // 90° and just past 270°.
    const Case cases[] = {{1, 0, 0},          {0, 1, 89.98854}, {-1, 0, 180},
                          {0, -1, 270.01146}, {-1, -1e-12, 180}, {1, -1, 315}};
    for (const Case &c : cases)
        EXPECT_NEAR(KnobAngle(c.dx, c.dy), c.angle, 1e-5) << c.dx << "," << c.dy;
    // A point just below the right stays under 360°, inside the last sector.
    EXPECT_LT(KnobAngle(1, -1e-12), 360.0);

    // Sectors are 45° on 8 positions and 15° on 24: 250 / 45 = 5.6 gives 5, and 329.99 / 15 =
    // 21.99 gives 21.
    EXPECT_EQ(KnobIndex(10, VoltsKnobPositions), 0);
    EXPECT_EQ(KnobIndex(250, VoltsKnobPositions), 5);
    EXPECT_EQ(KnobIndex(315, TimebaseKnobPositions), 21);
    EXPECT_EQ(KnobIndex(329.99, TimebaseKnobPositions), 21);
    EXPECT_EQ(KnobIndex(359.999, TimebaseKnobPositions), 23);
    // Pointers point mid-sector: 7.5 × 45° = 337.5° and 16.5 × 15° = 247.5°.
    EXPECT_EQ(KnobPointerAngle(7, VoltsKnobPositions), 337.5);
    EXPECT_EQ(KnobPointerAngle(16, TimebaseKnobPositions), 247.5);
}

TEST(Knobs, PositionsAroundTheCentre)
{
    struct Case {
        double x, y;
        int positions, position;
    };
    // A 100 x 100 knob; angles counter-clockwise from the right.
    for (const Case c : {Case{100, 49, 8, 0}, Case{50, 0, 8, 1}, Case{50, 0, 24, 5}, Case{0, 50, 8, 4},
                         Case{0, 50, 24, 12}, Case{0, 49, 8, 3}, Case{100, 51, 24, 23}, Case{100, 51, 8, 7}}) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << "/" << c.positions);
        // Example: (50, 0) is straight above, 89.99°, sector 1 of 8 and 5 of 24; (100, 51) is
        // 1.15° below the right, 358.85°, the last sector.
        EXPECT_EQ(KnobPositionAt(c.x, c.y, 100, 100, c.positions), c.position);
    }
    // From 2 us/div (16) turning 15° on gives 1 us/div (17).
    EXPECT_EQ(KnobPositionAt(50 + 40 * std::cos(17.5 * M_PI / 12), 50 - 40 * std::sin(17.5 * M_PI / 12), 100,
                             100, 24),
              17);
}

TEST(Knobs, ZoomWalksTheChainFrom2sTo100ns)
{
    EXPECT_EQ(ZoomInIndex(23), 0);     // 1 s -> 0.5 s
    EXPECT_EQ(ZoomOutIndex(0), 23);
    EXPECT_EQ(ZoomInIndex(22), 23);
    EXPECT_EQ(ZoomInIndex(19), 20);
    EXPECT_FALSE(ZoomInIndex(20));     // 100 ns/div: the end
    EXPECT_FALSE(ZoomOutIndex(22));    // 2 s/div: the other end
    EXPECT_FALSE(ZoomInIndex(21));
    EXPECT_FALSE(ZoomOutIndex(30));
    // Walking in from 2 s/div visits every selectable position once.
    int steps = 0;
    // 23 of the 24 positions are selectable, and the count includes the starting position 22.
    for (std::optional<int> i = 22; i; i = ZoomInIndex(*i))
        ++steps;
    EXPECT_EQ(steps, 23);
}

TEST(Knobs, SamplesPerPixelOfATimeBase)
{
    // Code 247, captioned 24Msps in the speed steps, gives 48 samples per 2 µs division over 68.1
    // pixels; code 27, captioned 2Msps, gives 4.
    EXPECT_NEAR(SamplesPerPixelOf(0.000002, 247, 681), 0.7048, 1e-4);
    EXPECT_NEAR(SamplesPerPixelOf(0.000002, 27, 681), 0.0587, 1e-4);
    EXPECT_DOUBLE_EQ(SamplesPerPixelOf(0.0001, 17, 1000), 1.0);
    // An unknown rate code or a zero width gives 0.
    EXPECT_EQ(SamplesPerPixelOf(0.000002, 99, 681), 0);
    EXPECT_EQ(SamplesPerPixelOf(0.000002, 247, 0), 0);
}

TEST(StartUpRules, SizesInWholeBlocks)
{
    // A third of the buffer memory, rounded down to blocks.
    EXPECT_EQ(MsoMaxSamples(3u * 10 * 65536 + 5), 10 * 65536);
    // A buffer 3 bytes short of ten blocks' worth holds 655359 samples, rounded down to nine
    // blocks.
    EXPECT_EQ(MsoMaxSamples(3u * 10 * 65536 - 3), 9 * 65536);
    EXPECT_EQ(MsoMaxSamples(100), 65536);
    struct Case {
        double stored;
        int32_t samples;
    } cases[] = {{1048576, 1048576}, {3014656, 3014656}, {2000000, 1966080}, {0, 65536},
                 {-5, 65536},       {1e12, 4 * 1048576}, {65535.5, 65536}};
    // 2000000 is 30.5 blocks, so 30; 65535.5 rounds to 65536, one block; 1e12 is limited to the
    // maximum.
    for (const Case &c : cases)
        EXPECT_EQ(StoredSampleCount(c.stored, 4 * 1048576), c.samples) << c.stored;
}

TEST(StartUpRules, SpeedTestTriesEveryRateButTheSlowestWithItsCaption)
{
    const struct { int code; std::string_view caption; } expected[] = {
        {247, "24Msps..."}, {167, "16Msps..."}, {127, "12Msps..."}, {87, "8Msps..."},
        {67, "6Msps..."},   {47, "4Msps..."},   {37, "3Msps..."},   {27, "2Msps..."},
    };
    ASSERT_EQ(SpeedSteps.size(), std::size(expected));
    for (size_t i = 0; i < SpeedSteps.size(); ++i) {
        EXPECT_EQ(SpeedSteps[i].code, expected[i].code) << i;
        // The caption pointer is compared as a string_view, so the comparison stops at each
        // caption's terminator.
        EXPECT_EQ(SpeedSteps[i].caption, expected[i].caption) << i;
    }
}

} // namespace
