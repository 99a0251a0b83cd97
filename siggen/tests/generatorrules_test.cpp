/*
 * Checks the pure rules the generator module relies on: the flag byte and start-condition cycle,
 * choosing a size entry for a file's sample count, mapping samples to screen columns and the
 * selection band, mouse positions on a trace, and the samples a middle-button paint covers. Each
 * test drives a table of inputs and compares exact results, including ties rounded half to even
 * and positions above 2^24.
 */
#include "capturesettings.h"
#include "generatorrules.h"

#include <gtest/gtest.h>

using namespace quelb::siggen;
using quelb::display::ViewState;

TEST(GeneratorRules, FlagsByteAndStartConditionCycle)
{
    EXPECT_EQ(FlagsByte(2, true), 0x82);
    EXPECT_EQ(FlagsByte(2, false), 0x02);
    // A trigger that already has bit 7 set keeps it.
    EXPECT_EQ(FlagsByte(0x82, true), 0x82);

    // From 0 and from bit 7 set: five clicks come back to the start.
    uint8_t plain = 0, rising = 0x80;
    const uint8_t pictures[] = {quelb::instrument::Rise, quelb::instrument::Fall, quelb::instrument::High,
                                quelb::instrument::Low, quelb::instrument::DontCare};
    const uint8_t risingCodes[] = {0x81, 0x82, 0x83, 0x84, 0x80};
    for (int click = 0; click < 5; ++click) {
        plain = NextStartCondition(plain);
        rising = NextStartCondition(rising);
        EXPECT_EQ(StartConditionPicture(plain), pictures[click]) << click;
        EXPECT_EQ(rising, risingCodes[click]) << click;
    }
    EXPECT_EQ(plain, 0);
}

TEST(GeneratorRules, FileCountTakesTheSmallestSizeEntryHoldingIt)
{
    const struct { uint32_t count; int entry; } cases[] = {
        {2031616, 1}, {1048576, 0}, {1, 0}, {1048577, 1}, {2400000, 2}, {6029312, 5}, {6029313, -1}, {0, -1}};
    for (const auto &c : cases)
        EXPECT_EQ(SizeEntryForCount(c.count, 6), c.entry) << c.count;
}

TEST(GeneratorRules, SampleToScreenXRoundsHalfToEven)
{
    const struct { int32_t spp, pps, start; int64_t sample, x; } cases[] = {
        {3, 0, 0, 4, 1},   {3, 0, 0, 5, 2},   {2, 0, 0, 3, 2},  {2, 0, 0, 5, 2},
        {0, 4, 1000, 1002, 8}, {0, 4, 1000, 998, -8}, {-1, 0, 0, 50, 0},
    };
    for (const auto &c : cases) {
        ViewState view;
        view.SamplesPerPixel = c.spp;
        view.PixelsPerSample = c.pps;
        view.ScreenStart = c.start;
        EXPECT_EQ(SampleToScreenX(view, c.sample), c.x) << c.spp << " " << c.pps << " " << c.sample;
    }
}

TEST(GeneratorRules, SelectionBandEitherWayAndLimitedToTheTrace)
{
    ViewState view;
    view.SamplesPerPixel = 0;
    view.PixelsPerSample = 4;
    view.ScreenStart = 1000;
    const struct { int32_t start, end; int64_t a, b; } cases[] = {
        {1002, 1004, 8, 20}, {1004, 1002, 8, 20}, {1003, 1003, 12, 16},
        {10, 20, 0, 0},      {5000, 6000, 100, 100},
    };
    for (const auto &c : cases) {
        const BandColumns band = SelectionColumns(view, c.start, c.end, 100);
        EXPECT_EQ(std::min(band.a, band.b), c.a) << c.start << " " << c.end;
        EXPECT_EQ(std::max(band.a, band.b), c.b) << c.start << " " << c.end;
    }
}

TEST(GeneratorRules, MousePositionsOnATrace)
{
    ViewState in;
    in.SamplesPerPixel = 0;
    in.PixelsPerSample = 8;
    in.ScreenStart = 100;
    // 99.5 and 100.5 round to the even 100; the zoom position is not rounded.
    const struct { double x, select; } cases[] = {{0, 100}, {7, 100}, {8, 100}, {9, 101}, {12, 101}, {16, 102}};
    for (const auto &c : cases)
        EXPECT_EQ(SelectPosition(in, c.x), c.select) << c.x;
    EXPECT_EQ(ZoomPosition(in, 13), 101.625);

    // Zoomed out above 2^24 samples every sample is still hit exactly.
    ViewState out;
    out.SamplesPerPixel = 3;
    out.PixelsPerSample = 0;
    out.ScreenStart = 40000001;
    // At 3 samples per pixel, x=1 lands on start plus 3 and x=0.5 on start plus 1.5.
    EXPECT_EQ(SelectPosition(out, 1), 40000004);
    EXPECT_EQ(ZoomPosition(out, 0.5), 40000002.5);
}

TEST(GeneratorRules, APaintCoversEveryWholeSampleItsCounterVisits)
{
    const struct { double from, to, first, last; } cases[] = {
        {10, 29, 10, 29},     // 20 samples, the pressed one included
        {29, 10, 10, 29},     // leftwards the same
        {10.5, 30.5, 10, 30}, // from a half sample: 10.5 rounds to 10, 30.5 to 30
        {11.5, 12.2, 12, 12},
        {16777217, 16777219, 16777217, 16777219},
    };
    for (const auto &c : cases) {
        const PaintRange r = PaintedSamples(c.from, c.to);
        EXPECT_EQ(r.first, c.first) << c.from << " " << c.to;
        EXPECT_EQ(r.last, c.last) << c.from << " " << c.to;
    }
}
