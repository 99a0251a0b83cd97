// The zoom ladder, scrolling bounds, cursor and measurement positions, and
// the pulse measurement over known buffers.
#include "instameasure.h"
#include "navigation.h"

#include "quelbpod/quelbpod.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace quelb::display;

namespace {

ViewState zoomed(double scaleP, double subScale)
{
    ViewState view;
    view.ScaleP = scaleP;
    view.SubScale = subScale;
    ReadZoomMirrors(view);
    return view;
}

struct ZoomCase {
    double scaleP, subScale;     // before
    bool zoomIn;
    bool changed;
    int32_t spp, pps;            // after
};

constexpr int W = 681;
constexpr int32_t N = 1048576;

const ZoomCase kZoomCases[] = {
    {8, 0, true, true, 4, 0},
    {2, 0, true, true, 1, 0},
    {1, 0, true, true, 0, 2},      // 1 sample per column, then 2 columns per sample
    {0, 64, true, true, 0, 128},
    {0, 128, true, false, 0, 128}, // deepest zoom
    {1847.711, 0, true, true, 923, 0},   // the unrounded Zoom All value halves
    {1.5, 0, true, true, 1, 0},    // half of 1.5 would be no zoom at all
    {0, 0, true, true, 1, 0},      // both 0: taken as 2 samples per column
    {0, 2, false, true, 0, 1},
    {0, 1, false, true, 2, 0},     // 1 column per sample, then 2 samples per column
    {1024, 0, false, true, 2048, 0},
    {2048, 0, false, false, 2048, 0},
    {1847.711, 0, false, false, 1848, 0}, // 1848 > N / W = 1539.76
    {0, 0, false, true, 4, 0},
};

} // namespace

TEST(Navigation, ZoomLadder)
{
    for (const ZoomCase &c : kZoomCases) {
        SCOPED_TRACE(testing::Message() << c.scaleP << "/" << c.subScale << (c.zoomIn ? " in" : " out"));
        ViewState view = zoomed(c.scaleP, c.subScale);
        view.ScreenStart = 1000;
        const int32_t centre = ViewCentre(view, W);
        const bool changed = c.zoomIn ? ZoomIn(view, W) : ZoomOut(view, W, N);
        EXPECT_EQ(changed, c.changed);
        EXPECT_EQ(view.SamplesPerPixel, c.spp);
        EXPECT_EQ(view.PixelsPerSample, c.pps);
        if (changed) {
            EXPECT_EQ(view.CenterSample, centre);   // kept centred
        }
    }
}

TEST(Navigation, ZoomAllKeepsTheUnroundedQuotient)
{
    ViewState view;
    ZoomAll(view, W, N);
    EXPECT_EQ(view.ScreenStart, -104858);
    EXPECT_NEAR(view.ScaleP, 1847.7111, 1e-3);
    ReadZoomMirrors(view);
    EXPECT_EQ(view.SamplesPerPixel, 1848);
}

TEST(Navigation, ScrollStepsAndTheThirtyTwoBitBound)
{
    EXPECT_EQ(ScrollSamples(zoomed(4, 0), 50), 250);     // 50 × (S + 1)
    EXPECT_EQ(ScrollSamples(zoomed(0, 8), 50), 6.25);    // 50 / P
    EXPECT_EQ(ScrollSamples(zoomed(0, 0), 50), 150);     // effective 2 samples per column

    // (S + 1) × step beyond 32 bits: the start stays.
    ViewState view = zoomed(3000000, 0);
    view.ScreenStart = 1000;
    EXPECT_FALSE(MoveScreenStart(view, ScrollSamples(view, 65536)));
    EXPECT_EQ(view.ScreenStart, 1000);
    EXPECT_FALSE(MoveScreenStart(view, -ScrollSamples(view, 65536)));
    EXPECT_TRUE(MoveScreenStart(view, 2147482647.0));
    EXPECT_EQ(view.ScreenStart, 2147483647);
    view.ScreenStart = 10;
    EXPECT_TRUE(MoveScreenStart(view, 2.5));
    EXPECT_EQ(view.ScreenStart, 12);                      // half to even
}

TEST(Navigation, PositionsUnderThePointer)
{
    ViewState out = zoomed(4, 0);
    out.ScreenStart = 100;
    EXPECT_EQ(CursorSampleAt(out, 10), 140);
    EXPECT_EQ(MeasureSampleAt(out, 10), 140);
    EXPECT_EQ(MeasureColumnOf(out, 147), 11);
    EXPECT_EQ(DragSamples(out, 20, 19.5), 2);             // left: later samples

    ViewState in = zoomed(0, 4);
    in.ScreenStart = 100;
    EXPECT_EQ(CursorSampleAt(in, 10), 102);               // 102.5 to even
    EXPECT_EQ(MeasureSampleAt(in, 10), 102);              // the sample whose columns hold x
    EXPECT_EQ(MeasureSampleAt(in, 11), 102);
    EXPECT_EQ(MeasureColumnOf(in, 103), 12);
    EXPECT_EQ(DragSamples(zoomed(0, 128), 256, 0), 2);    // 256 pixels for 2 samples

    EXPECT_EQ(OverviewSample(145, 290, N), N / 2);
    EXPECT_EQ(OverviewSample(3, 0, N), 0);
}

TEST(Navigation, AFractionalZoomScrollsAndAnchorsWithItsFraction)
{
    ViewState view;
    view.FractionalZoom = true;
    view.SubScale = 0;
    // One press moves 50 × (S + 1) samples, rounded together with the start.
    // 0.01 (a hundred columns per sample) in single precision lies a hair
    // below, so 50.5 rounds down; a quarter gives 62.5 exactly, half to even.
    struct Case {
        double scale;
        int32_t start, moved;
    } cases[] = {{0.01, 1000, 1050}, {0.01, 1001, 1051}, {0.25, 1000, 1062}, {0.25, 1001, 1064}, {0.25, -3, 60}};
    for (const Case &c : cases) {
        view.ScaleP = c.scale;
        ReadZoomMirrors(view);
        view.ScreenStart = c.start;
        ASSERT_TRUE(MoveScreenStart(view, ScrollSamples(view, 50)));
        EXPECT_EQ(view.ScreenStart, c.moved) << c.scale << " from " << c.start;
    }

    // The sample under the pointer stays there across a zoom from 4 to 2.
    view.ScaleP = 4;
    ReadZoomMirrors(view);
    view.ScreenStart = 1000;
    const double clicked = PointerSample(view, 200);
    EXPECT_EQ(clicked, 1800);
    view.ScaleP = 2;
    ReadZoomMirrors(view);
    PlaceSampleAt(view, clicked, 200);
    EXPECT_EQ(view.ScreenStart, 1400);
    view.ScaleP = 0.5;
    ReadZoomMirrors(view);
    PlaceSampleAt(view, 1801, 5);
    EXPECT_EQ(view.ScreenStart, 1798);   // 1798.5, half to even
}

namespace {

// Signal 0: high on [start, start + length) repeated every `period` samples.
class Measure : public testing::Test {
protected:
    void SetUp() override
    {
        buffer = MakeBuffer(kSamples);
        ASSERT_NE(buffer, nullptr);
        std::memset(buffer, 0, kSamples);
    }
    void TearDown() override { DeleteBuffer(buffer); }

    void pulses(uint32_t start, uint32_t length, uint32_t period)
    {
        for (uint32_t s = start; s < kSamples; s += period)
            for (uint32_t k = s; k < std::min(s + length, kSamples); ++k)
                buffer[k] |= 1;
    }

    static constexpr uint32_t kSamples = 65536;
    uint8_t *buffer = nullptr;
};

} // namespace

TEST_F(Measure, PulsesAtOneMegasample)
{
    pulses(1000, 1500, 4000);    // high 1000..2499, 5000..6499, ...
    ViewState view = zoomed(10, 0);
    view.ScreenStart = 0;
    struct Case {
        MeasureMode mode;
        double x;
        const char *text;
        double spanStart, spanEnd;
    };
    const Case cases[] = {
        {MeasureMode::Width, 150, " 1.5 ms", 100, 250},
        {MeasureMode::Period, 150, " 4000000 ns", 100, 500},
        {MeasureMode::Frequency, 150, " 250 Hz", 100, 500},
        {MeasureMode::Width, 300, " 2.5 ms", 250, 500},      // the low run between
        {MeasureMode::Width, 50, " 1.001 ms", 0, 100},       // a run from the start: a = -1
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const PulseMeasurement m = MeasurePulse(view, 17, kSamples, 0, c.x, 600, c.mode);
        ASSERT_TRUE(m.drawn);
        EXPECT_EQ(m.text.toStdString(), c.text);
        EXPECT_EQ(m.spanStart, c.spanStart);
        EXPECT_EQ(m.spanEnd, c.spanEnd);
    }

    // Span ends limited to the trace: a view starting inside the pulse.
    view.ScreenStart = 1200;
    const PulseMeasurement clipped = MeasurePulse(view, 17, kSamples, 0, 10, 100, MeasureMode::Width);
    EXPECT_EQ(clipped.spanStart, 0);
    EXPECT_EQ(clipped.spanEnd, 100);
    EXPECT_EQ(clipped.text.toStdString(), " 1.5 ms");
}

TEST_F(Measure, NoEndOrNoNextRunDrawsNothing)
{
    pulses(60000, 10000, 100000);   // high from 60000 to the end
    ViewState view = zoomed(1, 0);
    view.ScreenStart = 60000;
    EXPECT_FALSE(MeasurePulse(view, 17, kSamples, 0, 5, 600, MeasureMode::Width).drawn);
    // A low run that ends, but the next one never comes: width yes, period no.
    view.ScreenStart = 0;
    EXPECT_TRUE(MeasurePulse(view, 17, kSamples, 0, 5, 600, MeasureMode::Width).drawn);
    EXPECT_FALSE(MeasurePulse(view, 17, kSamples, 0, 5, 600, MeasureMode::Period).drawn);
    EXPECT_FALSE(MeasurePulse(view, 17, kSamples, 0, 5, 600, MeasureMode::Frequency).drawn);
}

TEST_F(Measure, ByteUnderThePointerWithinTheBuffer)
{
    buffer[0] = 0x11;
    buffer[500] = 0xA5;
    buffer[kSamples - 1] = 0x3C;
    ViewState view = zoomed(0, 2);
    view.ScreenStart = 480;
    EXPECT_EQ(ByteAt(view, kSamples, 40), 0xA5);
    view.ScreenStart = -100;
    EXPECT_EQ(ByteAt(view, kSamples, 0), 0x11);
    view.ScreenStart = kSamples;
    EXPECT_EQ(ByteAt(view, kSamples, 50), 0x3C);
}

TEST_F(Measure, FarFromTheOriginAOneSamplePulseKeepsItsWidth)
{
    buffer[7000] = 1;
    ViewState view = zoomed(1, 0);
    view.ScreenStart = 6900;
    view.TriggerSample = -100000000;   // 24 Msps: about 4.2 s before
    EXPECT_EQ(MeasurePulse(view, 247, kSamples, 0, 100, 600, MeasureMode::Width).text.toStdString(), " 41.667 ns");
}
