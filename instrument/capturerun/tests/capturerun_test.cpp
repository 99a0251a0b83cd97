// The capture run against a scripted engine, and a demo capture on the
// library's demo pattern.
#include "capturerun.h"
#include "waveformdisplay.h"
#include "windowtest.h"

#include "colors.h"
#include "quelbpod/quelbpod.h"

#include <QWidget>
#include <deque>

using namespace quelb::capturerun;
using quelb::display::ViewState;
using quelb::toolkit::bgrColor;

namespace {

// Status reads answered from a script; the last entry repeats.
class ScriptedEngine : public CaptureEngine {
public:
    int32_t Start(const CaptureRequest &request, uint32_t postTrigger) override
    {
        started.push_back({request, postTrigger});
        return 1;
    }
    int32_t Status(CaptureStatusValues &status) override
    {
        ++statusReads;
        const auto entry = script.front();
        if (script.size() > 1)
            script.pop_front();
        status = entry.first;
        return entry.second;
    }
    void Stop() override
    {
        ++stops;
        if (!afterStop.empty())
            script = afterStop;
    }
    void Demo() override { DemoData(); }

    std::deque<std::pair<CaptureStatusValues, int32_t>> script{{CaptureStatusValues{}, 0}};
    std::deque<std::pair<CaptureStatusValues, int32_t>> afterStop;
    std::vector<std::pair<CaptureRequest, uint32_t>> started;
    int statusReads = 0;
    int stops = 0;
};

CaptureStatusValues status(uint8_t running, uint8_t triggered, int32_t start, int32_t end, int32_t trigger,
                           uint8_t full = 0, uint8_t breaks = 0)
{
    return {breaks, running, triggered, start, end, trigger, full};
}

class CaptureRunTest : public quelb::toolkit::WindowTest, public CaptureHost {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        window = std::make_unique<QWidget>();
        window->resize(861, 451);
        auto *acquisition = new QWidget(window.get());
        acquisition->setGeometry(496, 224, 361, 137);
        auto *displayFrame = new QWidget(window.get());
        displayFrame->setGeometry(184, 224, 305, 137);
        display = std::make_unique<quelb::display::WaveformDisplay>(
            quelb::display::BuildDisplayPictures(window.get(), displayFrame));
        run = std::make_unique<CaptureRun>(BuildAcquisitionControls(acquisition), *this, engine);
        buffer = MakeBuffer(kSamples);
        ASSERT_NE(buffer, nullptr);
    }
    void TearDown() override
    {
        run.reset();
        DeleteBuffer(buffer);
        WindowTest::TearDown();
    }

    // CaptureHost
    bool DemoMode() const override { return demo; }
    CaptureRequest PrepareCapture() override
    {
        ++patternBuilds;
        return {rateCode, 2, patterns, 4, buffer, kSamples};
    }
    void SetCapturing(bool on) override { capturing = on; }
    int32_t NumberOfSamples() const override { return kSamples; }
    int32_t LastResult() const override { return lastResult; }
    void SetLastResult(int32_t result) override { lastResult = result; }
    void SetDataValid() override { dataValid = true; }
    void SetStatus(uint32_t colour, const QString &caption) override
    {
        statusColour = colour;
        statusText = caption;
    }
    void SelectSlowerRate() override { ++slowerRates; }
    ViewState &View() override { return view; }
    void CenterDisplayOn(int32_t sample) override
    {
        quelb::display::CenterDisplayOn(view, sample, display->TraceWidth());
    }
    void RefreshDisplay() override
    {
        ++redraws;
        quelb::display::DisplaySource source;
        source.LogicBuffer = buffer;
        source.NumberOfSamples = kSamples;
        source.RateCode = rateCode;
        source.Capturing = capturing;
        source.TraceColors = {0, 0x4080, 0xC0, 0x80FF, 0xC0C0, 0x8000, 0xFF0000, 0xC000C0, 0xFFFFFF, 0};
        display->RefreshDisplay(view, source);
    }
    quelb::toolkit::Services &Services() override { return services; }
    QWidget *Owner() override { return window.get(); }

    QString statusCaption() const { return statusText; }
    QString buttonCaption() const { return run->Controls().Command1->text(); }
    QColor progressAt(double fraction) const
    {
        const auto *bar = run->Controls().Progress;
        return bar->image().pixelColor(static_cast<int>(bar->width() * fraction), bar->height() / 2);
    }

    static constexpr int32_t kSamples = 1048576;
    ScriptedEngine engine;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<quelb::display::WaveformDisplay> display;
    std::unique_ptr<CaptureRun> run;
    uint8_t *buffer = nullptr;
    uint8_t patterns[257] = {};
    uint8_t rateCode = 127;
    bool demo = false;
    bool capturing = false;
    bool dataValid = false;
    uint32_t statusColour = Red;
    QString statusText = "Stopped";
    int32_t lastResult = 0;
    int patternBuilds = 0;
    int slowerRates = 0;
    int redraws = 0;
    ViewState view;
};

} // namespace

TEST(CaptureRules, PostTriggerSamples)
{
    EXPECT_EQ(PostTriggerSamples(1048576, 10), 983040u);
    EXPECT_EQ(PostTriggerSamples(1048576, 50), 589824u);
    EXPECT_EQ(PostTriggerSamples(1048576, 90), 131072u);
    EXPECT_EQ(PostTriggerSamples(2031616, 90), 262144u);   // 268697.6 -> 268698 -> whole blocks
}

TEST(CaptureRules, ClockSelector)
{
    struct Case {
        bool internal;
        uint8_t edge, qualifier;
        uint32_t selector;
    } cases[] = {
        {true, 1, 2, 2}, {true, 0, 0, 2}, {false, 0, 0, 4}, {false, 1, 0, 5},
        {false, 0, 1, 6}, {false, 1, 1, 7}, {false, 0, 2, 8}, {false, 1, 2, 9},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ClockSelector(c.internal, c.edge, c.qualifier), c.selector)
            << c.internal << int(c.edge) << int(c.qualifier);
}

TEST(CaptureRules, ValidSamples)
{
    EXPECT_EQ(ValidSamplesAfter(status(0, 1, 300, 200, 0), 1000), 1000);   // wrapped
    EXPECT_EQ(ValidSamplesAfter(status(0, 1, 0, 0, 0), 1000), 1000);       // filled exactly
    EXPECT_EQ(ValidSamplesAfter(status(0, 0, 0, 0, 0), 1000), 0);          // stopped at once
    EXPECT_EQ(ValidSamplesAfter(status(0, 0, 0, 700, 0), 1000), 700);
    EXPECT_EQ(ValidSamplesAfter(DemoStatus(1000, 10), 1000), 1000);
    EXPECT_EQ(DemoStatus(1048576, 10).TriggerSample, 104858);              // 104857.6
}

TEST_F(CaptureRunTest, WaitingBlinksThenStoringThenEndsWhenNotRunning)
{
    run->Controls().TriggerPositionScroll->setValue(50);
    engine.script = {{status(1, 0, 0, 1000, 0), 0},
                     {status(1, 0, 0, 2000, 0), 0},
                     {status(1, 0, 0, 3000, 0), 0},
                     {status(1, 1, 0, 4000, 3500, 50), 0},
                     {status(0, 1, 0, 600000, 3500, 100), 0}};
    run->Command1Click();
    EXPECT_TRUE(capturing);
    EXPECT_EQ(buttonCaption(), "Stop");
    EXPECT_EQ(patternBuilds, 1);
    ASSERT_EQ(engine.started.size(), 1u);
    EXPECT_EQ(engine.started[0].first.rateCode, 127);
    EXPECT_EQ(engine.started[0].second, 589824u);
    EXPECT_TRUE(run->Timer1().isActive());
    EXPECT_EQ(run->Timer1().interval(), 250);
    EXPECT_EQ(statusCaption(), "Waiting for Trigger");
    EXPECT_EQ(statusColour, Cyan);

    const uint32_t blink[] = {Blue, Cyan, Blue};
    for (uint32_t colour : blink) {
        run->Timer1Timer();
        EXPECT_EQ(statusColour, colour);
        EXPECT_EQ(statusCaption(), "Waiting for Trigger");
    }
    run->Timer1Timer();
    EXPECT_EQ(statusCaption(), "Triggered - Storing Data");
    EXPECT_EQ(statusColour, Green);
    EXPECT_EQ(progressAt(0.25), bgrColor(Blue));
    EXPECT_NE(progressAt(0.75), bgrColor(Blue));
    EXPECT_EQ(run->StatusTexts()[4], " 4000");
    EXPECT_EQ(redraws, 0);

    run->Timer1Timer();
    EXPECT_FALSE(run->Timer1().isActive());
    EXPECT_EQ(statusCaption(), "Stopped");
    EXPECT_EQ(statusColour, Red);
    EXPECT_EQ(progressAt(0.9), bgrColor(Blue));
    EXPECT_EQ(engine.stops, 1);
    EXPECT_TRUE(services.messages.isEmpty());
    EXPECT_TRUE(dataValid);
    EXPECT_FALSE(capturing);
    EXPECT_EQ(buttonCaption(), "Acquire");
    EXPECT_EQ(view.ValidSamples, 600000);
    EXPECT_EQ(view.TriggerSample, 3500);
    EXPECT_EQ(view.CenterSample, 3500);
    EXPECT_EQ(redraws, 1);
}

TEST_F(CaptureRunTest, ABreakWhileRunningLowersTheRate)
{
    engine.script = {{status(1, 1, 0, 4000, 100, 10, 0x21), 0x21}};
    engine.afterStop = {{status(0, 1, 0, 5000, 100, 10, 0x21), 0x21}};
    run->Command1Click();
    run->Timer1Timer();   // the status result is not 0: the capture ends
    ASSERT_EQ(services.messages.size(), 1);
    EXPECT_EQ(services.messages[0], "There was a break in the sampled data.  Your sample rate has been reduced "
                                    "for your PC configuration");
    EXPECT_EQ(slowerRates, 1);
    EXPECT_EQ(lastResult, 0x21);
    EXPECT_EQ(view.ValidSamples, 5000);   // what was stored before the break stays
    EXPECT_TRUE(dataValid);
    EXPECT_EQ(redraws, 1);
}

TEST_F(CaptureRunTest, ANaturalEndWithABrokenStreamShowsNoMessage)
{
    engine.script = {{status(0, 1, 0, 0, 100, 100, 0x21), 0}};
    run->Command1Click();
    run->Timer1Timer();
    EXPECT_TRUE(services.messages.isEmpty());
    EXPECT_EQ(slowerRates, 0);
    EXPECT_EQ(view.ValidSamples, kSamples);   // filled exactly
}

TEST_F(CaptureRunTest, StopBeforeTheTrigger)
{
    engine.script = {{status(1, 0, 0, 7000, 0), 0}};
    engine.afterStop = {{status(0, 0, 0, 8192, 0), 0}};
    run->Command1Click();
    run->Timer1Timer();
    EXPECT_EQ(statusCaption(), "Waiting for Trigger");
    run->Command1Click();                 // Stop
    EXPECT_FALSE(run->Timer1().isActive());
    EXPECT_EQ(engine.stops, 1);
    EXPECT_FALSE(capturing);
    EXPECT_EQ(buttonCaption(), "Acquire");
    EXPECT_EQ(statusCaption(), "Stopped");
    EXPECT_EQ(view.ValidSamples, 8192);   // ring not wrapped: up to the write position
    EXPECT_TRUE(dataValid);
    EXPECT_TRUE(services.messages.isEmpty());
    EXPECT_EQ(redraws, 1);
}

TEST_F(CaptureRunTest, DemoCaptureEndsAtTheFirstPollWithTheDemoPattern)
{
    demo = true;
    view.ScaleP = view.SamplesPerPixel = 4000;   // the whole buffer in view
    run->Command1Click();
    EXPECT_TRUE(engine.started.empty());
    EXPECT_EQ(buffer[1], (kSamples - 1) & 0x7F);  // filled at Acquire
    EXPECT_EQ(statusCaption(), "Waiting for Trigger");
    run->Timer1Timer();
    EXPECT_EQ(engine.statusReads, 0);
    EXPECT_EQ(engine.stops, 0);
    EXPECT_EQ(statusCaption(), "Stopped");
    EXPECT_TRUE(services.messages.isEmpty());
    EXPECT_EQ(view.ValidSamples, kSamples);
    EXPECT_EQ(view.TriggerSample, 104858);
    EXPECT_EQ(view.CenterSample, 104858);
    EXPECT_EQ(run->StatusTexts()[2], " 255");

    // Signal 7 carries the demo markers, one every capacity / 8 + 1 samples
    // back from the end: 131065 is the first, 262138 the next.
    const auto *trace = display->Pictures().Wave[7];
    const QColor violet = bgrColor(0xC000C0);
    auto markedColumns = [&](int from, int to) {
        int marked = 0;
        for (int x = from; x < to; ++x)
            marked += trace->image().pixelColor(x, 12) == violet;
        return marked;
    };
    const int first = static_cast<int>(quelb::display::ColumnOf(view, 131065));
    const int second = static_cast<int>(quelb::display::ColumnOf(view, 262138));
    EXPECT_GT(markedColumns(first - 1, first + 4), 0);
    EXPECT_GT(markedColumns(second - 1, second + 4), 0);
    EXPECT_EQ(markedColumns(first + 6, second - 2), 0);
}
