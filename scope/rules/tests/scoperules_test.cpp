/*
 * Checks the scope rules with worked numbers at the edges of their ranges: clamps, inclusive
 * limits, rounding direction, 32-bit saturation and the step-down after broken captures. Each test
 * calls the functions directly, with no pod or widgets.
 */
#include "scoperules.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quelb::scope;

TEST(ScopeRules, TriggerLevelCountsAndTheirClamp)
{
    // 1 V at 0.078125 V per count over a zero of 128 is 140.8, rounded to 141; ±9.5 V give 6.4 and
    // 249.6, rounded to 6 and 250.
    EXPECT_EQ(TriggerLevelCount(10, 0.078125, 128), 141u);
    EXPECT_EQ(TriggerLevelCount(-95, 0.078125, 128), 6u);
    EXPECT_EQ(TriggerLevelCount(95, 0.078125, 128), 250u);
    // A small gain or a high zero point would reach past the count range.
    EXPECT_EQ(TriggerLevelCount(95, 0.06, 140), 255u);
    EXPECT_EQ(TriggerLevelCount(-95, 0.06, 120), 0u);
}

TEST(ScopeRules, AutoTimeoutHasAFloorAndTakesHugeBuffers)
{
    // 2.5 × 1048576 samples at rate 17 gives 2621.44 ms; 256 times the samples gives 671088.64,
    // rounded to 671089.
    EXPECT_EQ(AutoTimeoutMs(17, 1048576), 2621);
    EXPECT_EQ(AutoTimeoutMs(247, 1048576), 500);   // 109 ms raised
    EXPECT_EQ(AutoTimeoutMs(0, 1048576), 500);     // unknown rate: period 0
    EXPECT_EQ(AutoTimeoutMs(17, 268435456), 671089);
}

TEST(ScopeRules, CaptureFlags)
{
    // 2e-6 s/div is itself included in the spike filter's range.
    EXPECT_EQ(CaptureFlags(3, false, 2e-6), 1u + 64 + 128);
    EXPECT_EQ(CaptureFlags(4, false, 1e-6), 2u + 128);
    EXPECT_EQ(CaptureFlags(4, true, 1e-3), 64u + 128);   // free-running Auto capture
    EXPECT_EQ(CaptureFlags(0, false, 1e-7), 128u);
}

TEST(ScopeRules, TwelfthBrokenCaptureStepsTheRateDown)
{
    int count = 0;
    // Eleven broken captures in a row only count up.
    for (int i = 0; i < 11; ++i) {
        const auto step = NextBrokenCount(count, true);
        EXPECT_FALSE(step.stepDown);
        count = step.count;
    }
    EXPECT_EQ(count, 11);
    const auto twelfth = NextBrokenCount(count, true);
    EXPECT_TRUE(twelfth.stepDown);
    EXPECT_EQ(twelfth.count, 0);
    EXPECT_EQ(NextBrokenCount(7, false).count, 0);
}

TEST(ScopeRules, AutoSetupVoltsAndBars)
{
    struct Case {
        double d;
        int index;
    };
    // 12 is the upper edge of its band and gives 0, while 0.6 lies outside (0.6, 1.2] and falls to
    // 4, as does 30.
    for (const Case c : {Case{4.0625, 1}, Case{1.25, 2}, Case{12, 0}, Case{0.6, 4}, Case{12.5, 7}, Case{30, 4},
                         Case{0, 4}}) {
        SCOPED_TRACE(c.d);
        EXPECT_EQ(AutoSetupVoltsIndex(c.d), c.index);
    }
    EXPECT_EQ(AutoSetupBar(0.0, 95), 0);
    // 31.25 tenths floor to 31; 99 tenths are held at 95 and -120 at -100.
    EXPECT_EQ(AutoSetupBar(3.125, 95), 31);
    EXPECT_EQ(AutoSetupBar(-0.01, 95), -1);   // floor
    EXPECT_EQ(AutoSetupBar(9.9, 95), 95);
    EXPECT_EQ(AutoSetupBar(-9.9, 100), -99);
    EXPECT_EQ(AutoSetupBar(-12, 100), -100);
}

TEST(ScopeRules, ZoomTimes3500IsAtLeastOneAndSaturates)
{
    // 0.048 × 3500 = 168; 1e-9 gives 0, raised to 1.
    EXPECT_EQ(ZoomTimes3500(0.048), 168);
    EXPECT_EQ(ZoomTimes3500(1e-9), 1);
    // 2 s/div at 24 Msps on a 391-pixel trace passes 32 bits.
    EXPECT_EQ(ZoomTimes3500(2.0 * 24e6 / 39.1), 2147483647);
    EXPECT_EQ(ZoomArgument(0.96), 3360);
}

TEST(ScopeRules, ReductionPartsKeepTheZoomArgumentIn32Bits)
{
    const struct {
        double samplesPerPixel;
        int parts;
    } cases[] = {{0.5, 1}, {613566.0, 1}, {613567.0, 2}, {1227133.0, 2}, {1227134.0, 3},
                 {1e12, MaxReductionParts}, {std::nan(""), 1}};
    for (const auto &c : cases) {
        EXPECT_EQ(ReductionParts(c.samplesPerPixel), c.parts) << c.samplesPerPixel;
        if (c.parts < MaxReductionParts && !std::isnan(c.samplesPerPixel)) {
            // Each part's rounded product must stay within int32, so the bound sits half a count
            // above the maximum.
            EXPECT_LT(c.samplesPerPixel / c.parts * 3500.0, 2147483647.5) << c.samplesPerPixel;
        }
    }
}

TEST(ScopeRules, Labels)
{
    EXPECT_EQ(VoltsPerDivLabel(5), " 5 V/div");
    EXPECT_EQ(VoltsPerDivLabel(0.5f), " 0.5 V/div");
    EXPECT_EQ(SecondsPerDivLabel(2e-6), " 2 us/div");
    EXPECT_EQ(SecondsPerDivLabel(1e-7), " 100 ns/div");
    // 0.5 s is 5e8 ns, below 1e9, so it shows in ms.
    EXPECT_EQ(SecondsPerDivLabel(0.5), " 500 ms/div");
    EXPECT_EQ(SecondsPerDivLabel(2), " 2 s/div");
}

TEST(ScopeRules, SizeEntries)
{
    EXPECT_EQ(SizeEntryText(1), " 100 K");
    EXPECT_EQ(SizeEntryText(10), " 1000 K");
    // 100000 rounds up to two 65536 blocks, 131072; 1000000 rounds up to sixteen, 1048576.
    EXPECT_EQ(SizeEntrySamples(0), 131072);
    EXPECT_EQ(SizeEntrySamples(2), 327680);
    EXPECT_EQ(SizeEntrySamples(4), 524288);
    EXPECT_EQ(SizeEntrySamples(9), 1048576);
}

TEST(ScopeRules, CalibrationRanges)
{
    struct Zero {
        float count;
        bool kept;
    };
    for (const Zero &z : {Zero{126, true}, Zero{136, true}, Zero{125.9f, false}, Zero{136.1f, false}})
        EXPECT_EQ(CalibrationZeroAccepted(z.count), z.kept) << z.count;

    // 9.2 V read as 246 over a zero of 128.
    EXPECT_FLOAT_EQ(CalibrationGain(9.2, 246, 128).value(), 9.2f / 118);
    EXPECT_FALSE(CalibrationGain(9.2, 128, 128)) << "no voltage applied";
    EXPECT_FALSE(CalibrationGain(0, 128, 128));
    EXPECT_FALSE(CalibrationGain(0, 246, 128)) << "an empty answer";
    // A reading below the zero count gives a negative gain.
    EXPECT_FALSE(CalibrationGain(9.2, 10, 128)) << "negative";
    EXPECT_FALSE(CalibrationGain(9.2, 200, 128)) << "0.128 V per count";
    // 6 V and 9 V over a 100-count span give exactly the two limits.
    EXPECT_TRUE(CalibrationGain(6, 228, 128)) << "0.06 included";
    EXPECT_TRUE(CalibrationGain(9, 228, 128)) << "0.09 included";
}

TEST(ScopeRules, CaptureFileSizeEntryAndTriggerMode)
{
    // A file's own size finds its own entry; a foreign count the next larger one.
    EXPECT_EQ(SizeEntryHolding(1048576, 10), 9);
    EXPECT_EQ(SizeEntryHolding(131072, 10), 0);
    EXPECT_EQ(SizeEntryHolding(1, 10), 0);
    // 131073 passes entry 0's 131072, so entry 1 holds it.
    EXPECT_EQ(SizeEntryHolding(131073, 10), 1);
    EXPECT_EQ(SizeEntryHolding(1048577, 10), -1);
    EXPECT_EQ(SizeEntryHolding(1048576, 9), -1) << "beyond the list the pod allows";

    // Codes 3 and 4 are already in this program's edge codes and pass unchanged.
    const uint8_t expected[] = {0, 3, 4, 3, 4};
    for (uint8_t stored = 0; stored < 5; ++stored)
        EXPECT_EQ(AnalogModeOfScopeFile(stored), expected[stored]) << int(stored);
}
