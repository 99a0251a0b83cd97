// The view arithmetic and the time texts.
#include "screencolumns.h"
#include "timetext.h"
#include "viewstate.h"

#include "quelbpod/quelbpod.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace quelb::display;

namespace {

// Trigger at 1000, X at 5000, O at -3000; every case looks at sample 7000,
// so the three origins lie 6000, 2000 and 10000 samples before it.
struct TimeCase {
    // Rate code passed to FormatTime: 17 works out at 1000 ns per sample, 27 at 500 and 247 at
    // 41.667 (24 Msps).
    uint8_t rateCode;
    const char *fromTrigger;
    const char *fromX;
    const char *fromO;
};

// Each row gives the texts for 6000, 2000 and 10000 samples, so fromTrigger is three times fromX
// and fromO five times. Example: code 17 at 1000 ns gives 6000 × 1000 ns = 6.0ms.
const TimeCase kTimeCases[] = {
    {247, "250.0us", "83.33us", "416.67us"},
    {167, "375.0us", "125.0us", "625.0us"},
    {127, "500.0us", "166.67us", "833.33us"},
    {87, "750.0us", "250.0us", "1.25ms"},
    {67, "1.0ms", "333.33us", "1.67ms"},
    {47, "1.5ms", "500.0us", "2.5ms"},
    {37, "2.0ms", "666.67us", "3.33ms"},
    {27, "3.0ms", "1.0ms", "5.0ms"},
    {17, "6.0ms", "2.0ms", "10.0ms"},
};

// Cursor O lies before sample 0, which checks that an origin with a negative index still gives a
// positive time.
ViewState referencesView()
{
    ViewState view;
    view.TriggerSample = 1000;
    view.CursorX = 5000;
    view.CursorO = -3000;
    return view;
}

} // namespace

TEST(TimeText, NineRatesThreeReferences)
{
    ViewState view = referencesView();
    for (const TimeCase &c : kTimeCases) {
        SCOPED_TRACE(c.rateCode);
        const char *expected[] = {c.fromTrigger, c.fromX, c.fromO};
        // The reference index selects both the origin and the expected text, so the order trigger,
        // X, O must match the TimeCase fields.
        for (uint8_t reference = 0; reference < 3; ++reference) {
            view.TimeReference = reference;
            EXPECT_EQ(FormatTime(view, c.rateCode, 7000), expected[reference]) << "reference " << int(reference);
        }
    }
}

TEST(TimeText, GivenVectors)
{
    EXPECT_EQ(TimeText(1000), "1.0us");
    EXPECT_EQ(TimeText(-2500), "-2.5us");
    EXPECT_EQ(TimeText(0), "0.0ns");
    // Just below 1000 ns the unit stays ns, even though the number rounds up to 1000.0.
    EXPECT_EQ(TimeText(999.996), "1000.0ns");

    ViewState view;
    // The default view has its origin at trigger 0: 2500000 samples × 1000 ns = 2.5e9 ns, which
    // reaches the seconds unit.
    EXPECT_EQ(FormatTime(view, 17, 2500000), "2.5s");
    EXPECT_EQ(FormatTime(view, 17, 1500), "1.5ms");
    view.TriggerSample = 5;
    // Sample 0 is 5 samples before the trigger, at 500 ns each: -2500 ns gives "-2.5us".
    EXPECT_EQ(FormatTime(view, 27, 0), "-2.5us");

    // The trigger 24 samples before X at 24 Msps, times relative to X.
    view.TriggerSample = 300;
    view.CursorX = 324;
    view.TimeReference = 1;
    // The trigger lies 24 samples before X: -24 × 41.667 = -1000.008 ns, so it moves to us and
    // prints as -1.0.
    EXPECT_EQ(FormatTime(view, 247, view.TriggerSample), "-1.0us");
    EXPECT_FLOAT_EQ(SampleToTime(view, 247, 324 + 24), 1000.008f);
}

TEST(TimeText, UnknownRateOrReferenceReadsZero)
{
    ViewState view = referencesView();
    // Codes 0 and 248 are unknown and give 0 ns per sample, so every sample then reads as time 0.
    EXPECT_EQ(NsPerSample(0), 0);
    EXPECT_EQ(NsPerSample(248), 0);
    EXPECT_EQ(FormatTime(view, 99, 7000), "0.0ns");
    // Reference 3 matches no origin, so ReferenceSample fails and the time is 0 at any rate.
    view.TimeReference = 3;
    EXPECT_EQ(SampleToTime(view, 247, 7000), 0.0f);
    EXPECT_EQ(FormatTime(view, 247, 7000), "0.0ns");
}

TEST(TimeText, SampleToTimeIsSinglePrecision)
{
    ViewState view;
    // 41.667 x 123456789 ns: the single-precision value differs from the double.
    const double exact = SampleTimeNs(view, 247, 123456789);
    EXPECT_EQ(SampleToTime(view, 247, 123456789), static_cast<float>(exact));
    EXPECT_NE(static_cast<double>(SampleToTime(view, 247, 123456789)), exact);
}

TEST(ViewState, ZoomMirrorsAndTheirFallback)
{
    struct Case {
        double scaleP, subScale;
        int32_t samplesPerPixel, pixelsPerSample;
    } cases[] = {
        {2, 0, 2, 0},       // the start-up view
        {2.5, 0, 2, 0},     // halves to even
        {3.5, 0, 4, 0},
        {0, 4, 0, 4},
        {0, 0, 2, 0},       // both 0: back to 2 samples per column
        {0.4, 0, 2, 0},
    };
    // Cases {0, 0} and {0.4, 0} both round to zero and zero, so they take the fallback of 2
    // samples per column.
    for (const Case &c : cases) {
        ViewState view;
        view.ScaleP = c.scaleP;
        view.SubScale = c.subScale;
        ReadZoomMirrors(view);
        EXPECT_EQ(view.SamplesPerPixel, c.samplesPerPixel) << c.scaleP << "/" << c.subScale;
        EXPECT_EQ(view.PixelsPerSample, c.pixelsPerSample) << c.scaleP << "/" << c.subScale;
    }
}

TEST(ViewState, CenterDisplayOn)
{
    ViewState view;
    view.SamplesPerPixel = 1;
    // 681 columns at 1 sample per column is 681 samples; half is 340.5, so the start is -340.5,
    // rounded half to even to -340.
    CenterDisplayOn(view, 0, 681);
    EXPECT_EQ(view.ScreenStart, -340);   // -340.5 to even
    EXPECT_EQ(view.CenterSample, 0);

    view.SamplesPerPixel = 0;
    view.PixelsPerSample = 4;
    // At 4 columns per sample, 681 / 4 = 170.25 samples are visible; 100 - 85.125 = 14.875 rounds
    // to 15.
    CenterDisplayOn(view, 100, 681);
    EXPECT_EQ(view.ScreenStart, 15);     // 100 - 85.125

    // Both zoom values 0 never divide by zero.
    view.PixelsPerSample = 0;
    // The fallback of 2 samples per column makes 200 visible samples, so 1000 - 100 = 900.
    CenterDisplayOn(view, 1000, 100);
    EXPECT_EQ(view.ScreenStart, 900);
}

TEST(ViewState, CentreKeptWithinTheBuffer)
{
    ViewState view;
    view.SamplesPerPixel = 10;
    view.ScreenStart = -20000;           // centre -15000
    KeepCentreInBuffer(view, 1000, 1048576);
    EXPECT_EQ(view.ScreenStart, -5000);
    EXPECT_EQ(view.CenterSample, 0);

    view.ScreenStart = 1048576;
    // The centre at 1048576 + 5000 lies beyond the end, so it is pulled back to numberOfSamples
    // itself.
    KeepCentreInBuffer(view, 1000, 1048576);
    EXPECT_EQ(view.ScreenStart, 1048576 - 5000);
    EXPECT_EQ(view.CenterSample, 1048576);

    view.ScreenStart = 1000;             // inside: only the centre is recomputed
    KeepCentreInBuffer(view, 1000, 1048576);
    EXPECT_EQ(view.ScreenStart, 1000);
    EXPECT_EQ(view.CenterSample, 6000);
}

TEST(ViewState, ColumnOfASample)
{
    ViewState view;
    view.SamplesPerPixel = 0;
    view.PixelsPerSample = 4;
    view.ScreenStart = 100;
    // Zoomed in: (110 - 100) × 4 = 40. Zoomed out at 3: 10 / 3, left unrounded.
    EXPECT_EQ(ColumnOf(view, 110), 40);
    view.SamplesPerPixel = 3;
    view.PixelsPerSample = 0;
    EXPECT_DOUBLE_EQ(ColumnOf(view, 110), 10.0 / 3);
}

TEST(ScreenColumns, SizedFromTheTraceWidth)
{
    // A trace wider than the 2001-entry tables of old: every column and run
    // belongs to the arrays, and the runs cover the whole width.
    const uint32_t n = 65536;
    uint8_t *buffer = MakeBuffer(n);
    ASSERT_NE(buffer, nullptr);
    // At 1 sample per column, channel 0 toggles every 3 columns.
    for (uint32_t k = 0; k < n; ++k)
        buffer[k] = (k / 3) & 1 ? 0x01 : 0x00;   // signal 0 changes every 3 samples
    ViewState view;
    view.SamplesPerPixel = 1;
    view.ScreenStart = 0;

    ScreenColumns columns;
    // 9000 columns exceed MaxTraceColumns, so the width is clamped to it.
    for (int width : {3000, MaxTraceColumns, 9000}) {
        columns.Compute(buffer, view, width);
        const int w = columns.width();
        EXPECT_EQ(w, std::min(width, MaxTraceColumns));
        uint32_t covered = 0;
        int runs = 0;
        // The run list ends with 0; the test takes the low 12 bits of each entry as that run's
        // column count.
        for (const uint32_t *r = columns.TraceVectors(0); *r != 0; ++r, ++runs)
            covered += *r & 0xFFF;
        EXPECT_EQ(covered, uint32_t(w));
        // A toggle every 3 columns gives about w / 3 runs, comfortably above w / 4.
        EXPECT_GT(runs, w / 4);
        EXPECT_EQ(columns.ChannelScreen(0)[w - 1], ((w - 1) / 3) & 1);
        EXPECT_EQ(columns.ChannelScreen(1)[w - 1], 0);
    }
    // After Empty the run list starts with its terminator, so nothing is drawn.
    columns.Empty(500);
    EXPECT_EQ(columns.TraceVectors(0)[0], 0u);
    DeleteBuffer(buffer);
}

TEST(FractionalView, KeepsTheFractionOfItsZoom)
{
    ViewState view;
    view.FractionalZoom = true;
    view.ScaleP = 0.70484581497797361;   // 2 us/div at 24 Msps over 681 columns
    view.SubScale = 0;
    ReadZoomMirrors(view);
    // The fraction is kept as a float without rounding, while PixelsPerSample rounds 0.7 to... no:
    // ScaleP rounds to 1 sample per column and SubScale 0 gives 0 columns per sample.
    EXPECT_EQ(view.FractionalSamplesPerPixel, 0.70484581497797361f);
    EXPECT_EQ(view.PixelsPerSample, 0);
    EXPECT_DOUBLE_EQ(VisibleSamples(view, 681), 681 * double(0.70484581497797361f));

    view.ScreenStart = 100;
    EXPECT_DOUBLE_EQ(ColumnOf(view, 110), 10 / double(0.70484581497797361f));
    CenterDisplayOn(view, 1000, 681);
    // 681 × 0.70484... is about 480.0 samples, so the start is 1000 - 240.0 = 760.
    EXPECT_EQ(view.ScreenStart, 760);    // 1000 - 240.0 rounded
    EXPECT_EQ(view.CenterSample, 1000);

    // No zoom at all never divides by zero.
    view.ScaleP = 0;
    ReadZoomMirrors(view);
    // In fractional mode a zero fraction with 0 columns per sample has no fallback, so
    // VisibleSamples returns 0.
    EXPECT_EQ(VisibleSamples(view, 681), 0);
}

TEST(FractionalView, LogicColumnsScaledByWholeSamplesOnlyAbove1000)
{
    struct Case {
        float s;
        bool fixedPoint;
        uint32_t zoom;
    } cases[] = {
        {1000.0f, true, 1024000},
        {1000.5f, false, 1000},   // halves to even
        {1001.5f, false, 1002},
        {0.0587f, true, 60},
        {0.0001f, true, 1},       // never 0
        {1.0f, true, 1024},
    };
    for (const Case &c : cases) {
        // According to these cases, at 1000 or below the zoom is fixed point at 1024 per sample
        // (0.0587 × 1024 = 60.1 gives 60, with a minimum of 1); above 1000 it is whole samples,
        // rounded half to even.
        const LogicScaling scaling = FractionalLogicScaling(c.s);
        EXPECT_EQ(scaling.fixedPoint, c.fixedPoint) << c.s;
        EXPECT_EQ(scaling.samplesPerColumn, c.zoom) << c.s;
    }
}
