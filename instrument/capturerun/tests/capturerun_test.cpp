// The capture run against a scripted engine, and a demo capture on the
// library's demo pattern.
#include "host_fixture.h"

#include "colors.h"

#include <deque>

using namespace quelb::capturerun;
using quelb::display::ViewState;
using quelb::toolkit::bgrColor;

namespace {

// Status reads answered from a script; the last entry repeats.
class ScriptedEngine : public CaptureEngine {
public:
    // Records each request with its post-trigger count, never touches the buffer, and always
    // reports success with 1.
    int32_t Start(const CaptureRequest &request, uint32_t postTrigger) override
    {
        started.push_back({request, postTrigger});
        return 1;
    }
    int32_t Status(CaptureStatusValues &status) override
    {
        // Each read returns the front entry and drops it unless it is the last, so the final
        // scripted status answers every later poll.
        ++statusReads;
        const auto entry = script.front();
        if (script.size() > 1)
            script.pop_front();
        status = entry.first;
        return entry.second;
    }
    // Counts stops; a non-empty afterStop replaces the script, so the read after a stop can report
    // a different write position.
    void Stop() override
    {
        ++stops;
        if (!afterStop.empty())
            script = afterStop;
    }
    // Fills the buffer with the library's demo pattern.
    void Demo() override { DemoData(); }

    // Starts with one all-zero status and result 0 for tests that script nothing.
    std::deque<std::pair<CaptureStatusValues, int32_t>> script{{CaptureStatusValues{}, 0}};
    std::deque<std::pair<CaptureStatusValues, int32_t>> afterStop;
    std::vector<std::pair<CaptureRequest, uint32_t>> started;
    int statusReads = 0;
    int stops = 0;
};

// The argument order differs from the struct's: full and breaks come last with defaults of 0, so
// most cases give only running, triggered, start, end and trigger.
CaptureStatusValues status(uint8_t running, uint8_t triggered, int32_t start, int32_t end, int32_t trigger,
                           uint8_t full = 0, uint8_t breaks = 0)
{
    return {breaks, running, triggered, start, end, trigger, full};
}

using CaptureRunTest = HostFixture<ScriptedEngine>;

} // namespace

TEST(CaptureRules, PostTriggerSamples)
{
    EXPECT_EQ(PostTriggerSamples(1048576, 10), 983040u);
    EXPECT_EQ(PostTriggerSamples(1048576, 50), 589824u);
    // 10% of 1048576 is 104857.6; plus 65536 gives 170393.6, rounding to 170394 and masking to two
    // blocks, 131072.
    EXPECT_EQ(PostTriggerSamples(1048576, 90), 131072u);
    EXPECT_EQ(PostTriggerSamples(2031616, 90), 262144u);   // 268697.6 -> 268698 -> whole blocks
}

TEST(CaptureRules, ClockSelector)
{
    // With the internal clock the edge and qualifier are ignored; the first two cases check that
    // both combinations give 2.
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
    // A non-zero start means the ring wrapped, so the end is ignored and the whole buffer counts.
    EXPECT_EQ(ValidSamplesAfter(status(0, 1, 300, 200, 0), 1000), 1000);   // wrapped
    EXPECT_EQ(ValidSamplesAfter(status(0, 1, 0, 0, 0), 1000), 1000);       // filled exactly
    EXPECT_EQ(ValidSamplesAfter(status(0, 0, 0, 0, 0), 1000), 0);          // stopped at once
    EXPECT_EQ(ValidSamplesAfter(status(0, 0, 0, 700, 0), 1000), 700);
    EXPECT_EQ(ValidSamplesAfter(DemoStatus(1000, 10), 1000), 1000);
    // 10% of 1048576 is 104857.6, rounded to 104858.
    EXPECT_EQ(DemoStatus(1048576, 10).TriggerSample, 104858);              // 104857.6
}

TEST_F(CaptureRunTest, WaitingBlinksThenStoringThenEndsWhenNotRunning)
{
    run->Controls().TriggerPositionScroll->setValue(50);
    // Three untriggered polls, then a triggered poll at 50% full, then a status with running 0 and
    // a larger write position.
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
    // 127 is the fixture's default rateCode.
    EXPECT_EQ(engine.started[0].first.rateCode, 127);
    // At trigger position 50: 524288 + 65536 = 589824, already a whole number of blocks.
    EXPECT_EQ(engine.started[0].second, 589824u);
    EXPECT_TRUE(run->Timer1().isActive());
    EXPECT_EQ(run->Timer1().interval(), 250);
    EXPECT_EQ(statusText, "Waiting for Trigger");
    EXPECT_EQ(statusColour, Cyan);

    // The run starts cyan; each untriggered poll flips the colour through NextWaitingColour: blue,
    // cyan, blue.
    const uint32_t blink[] = {Blue, Cyan, Blue};
    for (uint32_t colour : blink) {
        run->Timer1Timer();
        EXPECT_EQ(statusColour, colour);
        EXPECT_EQ(statusText, "Waiting for Trigger");
    }
    run->Timer1Timer();
    EXPECT_EQ(statusText, "Triggered - Storing Data");
    EXPECT_EQ(statusColour, Green);
    // StatusFull 50 paints roughly the left half of the progress bar blue.
    EXPECT_EQ(progressAt(0.25), bgrColor(Blue));
    EXPECT_NE(progressAt(0.75), bgrColor(Blue));
    EXPECT_EQ(run->StatusTexts()[4], " 4000");
    // No redraw happens while data is still being stored.
    EXPECT_EQ(redraws, 0);

    // Running 0 ends the capture: the timer stops, the engine is stopped once, and the view is
    // centred on the trigger sample and redrawn once.
    run->Timer1Timer();
    EXPECT_FALSE(run->Timer1().isActive());
    EXPECT_EQ(statusText, "Stopped");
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
    // A non-zero status result ends the run at the first poll; afterStop then reports the stored
    // end of 5000.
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
    // Result 0 with break bits only in the status byte raises no message; triggered with end 0
    // reads as filled exactly.
    engine.script = {{status(0, 1, 0, 0, 100, 100, 0x21), 0}};
    run->Command1Click();
    run->Timer1Timer();
    EXPECT_TRUE(services.messages.isEmpty());
    EXPECT_EQ(slowerRates, 0);
    EXPECT_EQ(view.ValidSamples, samples);   // filled exactly
}

TEST_F(CaptureRunTest, StopBeforeTheTrigger)
{
    engine.script = {{status(1, 0, 0, 7000, 0), 0}};
    // After the stop the engine reports the write position 8192 without a wrap.
    engine.afterStop = {{status(0, 0, 0, 8192, 0), 0}};
    run->Command1Click();
    run->Timer1Timer();
    EXPECT_EQ(statusText, "Waiting for Trigger");
    run->Command1Click();                 // Stop
    EXPECT_FALSE(run->Timer1().isActive());
    EXPECT_EQ(engine.stops, 1);
    EXPECT_FALSE(capturing);
    EXPECT_EQ(buttonCaption(), "Acquire");
    EXPECT_EQ(statusText, "Stopped");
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
    EXPECT_EQ(buffer[1], (samples - 1) & 0x7F);  // filled at Acquire
    EXPECT_EQ(statusText, "Waiting for Trigger");
    run->Timer1Timer();
    // The demo status needs no engine: no status reads and no stop.
    EXPECT_EQ(engine.statusReads, 0);
    EXPECT_EQ(engine.stops, 0);
    EXPECT_EQ(statusText, "Stopped");
    EXPECT_TRUE(services.messages.isEmpty());
    EXPECT_EQ(view.ValidSamples, samples);
    // 104858 is DemoStatus(1048576, 10).TriggerSample.
    EXPECT_EQ(view.TriggerSample, 104858);
    EXPECT_EQ(view.CenterSample, 104858);
    EXPECT_EQ(run->StatusTexts()[2], " 255");

    // Signal 7 carries the demo markers, one every capacity / 8 + 1 samples
    // back from the end: 131065 is the first, 262138 the next.
    const QColor violet = bgrColor(0xC000C0);
    // Counts violet pixels in row 12 of signal 7 over columns from up to, but not including, to.
    auto markedColumns = [&](int from, int to) {
        int marked = 0;
        for (int x = from; x < to; ++x)
            marked += tracePixel(7, x, 12) == violet;
        return marked;
    };
    // Each marker is searched from one column before its computed column to three after, allowing
    // for rounding in ColumnOf.
    const int first = static_cast<int>(quelb::display::ColumnOf(view, 131065));
    const int second = static_cast<int>(quelb::display::ColumnOf(view, 262138));
    EXPECT_GT(markedColumns(first - 1, first + 4), 0);
    EXPECT_GT(markedColumns(second - 1, second + 4), 0);
    // No column between the two markers is violet.
    EXPECT_EQ(markedColumns(first + 6, second - 2), 0);
}
