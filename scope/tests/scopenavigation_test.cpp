// The oscilloscope's navigation, mostly in demo mode: centring, scrolling,
// the overview and the cursor clicks keep the view's or the cursor's distance
// from the trigger across captures; the cursor strips hold the captures and
// draw inverted hairlines.
#include "analogscale.h"
#include "instameasure.h"
#include "navigation.h"
#include "numtext.h"
#include "scope_fixture.h"

#include "podsim/signals.h"

#include <QTimer>
#include <functional>

using quelb::toolkit::PictureBox;

namespace {

// Each test opens the scope module, sets the zoom and centre through view, and either clicks a
// form button or emits mouse signals on a picture box. It then checks the module's fields: centre,
// distance from the trigger, cursors, hairline flags and drag state. ScopeNavigation provides the
// view, capture and wave8 helpers. ScopeTraces adds a 24 Msps rate and a synthetic clock written
// straight into LogicBuffer. Timer4 and Timer5 are checked as the capture repetition and its
// settle delay, and stopTimers is called after captures so that pending timers do not fire into
// later steps.
class ScopeNavigation : public Scope {
protected:
    void SetUp() override
    {
        Scope::SetUp();
        open();   // no pod: demo mode, 1048576 samples
    }
    // The zoom fields are written and mirrored first, then the view is centred on the sample and
    // redrawn, so the centring already works at the new samples per pixel.
    void view(double samplesPerPixel, int32_t centre)
    {
        module->ScaleP = samplesPerPixel;
        module->SubScale = 0;
        quelb::display::ReadZoomMirrors(*module);
        module->CenterDisplayOn(centre);
        module->RefreshDisplay();
    }
    // One demo capture, started and polled to its end.
    void capture()
    {
        module->Acquire_Click();
        // A single poll ends a demo capture; the assertion stops the test if it does not.
        module->Timer1Timer();
        ASSERT_FALSE(module->Capturing);
        stopTimers();
    }
    PictureBox &wave8() { return *form->Analog.Wave8; }
};

// The image with its column x (or row y) inverted.
QImage invertedColumn(QImage image, int x)
{
    // The OR keeps the pixel opaque, because ~ also flips the alpha byte: opaque white 0xFFFFFFFF
    // becomes 0x00000000, then 0xFF000000, opaque black.
    for (int y = 0; y < image.height(); ++y)
        image.setPixel(x, y, ~image.pixel(x, y) | 0xFF000000u);
    return image;
}
QImage invertedRow(QImage image, int y)
{
    for (int x = 0; x < image.width(); ++x)
        image.setPixel(x, y, ~image.pixel(x, y) | 0xFF000000u);
    return image;
}

} // namespace

// Clicks on the cursor strip while a capture runs: the cursors keep the
// distance from the trigger that the clicks gave them on the capture shown,
// whether that capture goes on past the click's hold (a digital trigger) or
// the hold of the hover the click came in ends it (an analog edge).
TEST_F(Scope, CursorsClickedDuringACaptureKeepTheirDistanceFromTheTrigger)
{
    // This test plugs in a simulated pod, so it runs on the plain Scope fixture rather than in
    // demo mode.
    auto pod = plug();
    open();
    module->SetTimebase(8);   // 1 ms/div at 1 Msps: some 10 samples a column
    form->NormalMode->setChecked(true);
    PictureBox &strip = *form->Display.XWindow;
    // A button-1 press at column 100 sets CursorX and a button-2 press at column 300 sets CursorO;
    // the samples under those columns on the first capture are read before the clicks.
    const auto click = [&strip] {
        emit strip.mouseDown(1, 100, 3);
        emit strip.mouseDown(2, 300, 3);
    };
    // The first pass waits on a digital condition and the second on an analog edge.
    for (const bool edge : {false, true}) {
        SCOPED_TRACE(edge ? "ended by the hover's hold" : "going on past the click's hold");
        module->TriggerConditions[32] = quelb::instrument::TriggerCondition::Rise;
        module->TriggerConditions[0] = quelb::instrument::DontCare;
        pod->setAnalog(0, podsim::sineVolts(2.5, 1000));
        pod->setLine(0, podsim::constantLevel(false));
        form->Acquisition.TriggerPositionScroll->setValue(50);
        module->Acquire_Click();
        ASSERT_TRUE(pollToEnd());
        // These are taken before the next capture, which may change TriggerSample.
        const int32_t shown = module->TriggerSample;
        const int32_t x1 = quelb::display::CursorSampleAt(*module, 100);
        const int32_t x2 = quelb::display::CursorSampleAt(*module, 300);

        // The next capture waits for what does not come; a poll sees it waiting.
        if (edge) {
            // A flat 0 V input gives the rising-edge condition no edge to find.
            pod->setAnalog(0, podsim::dcVolts(0));
        } else {
            module->TriggerConditions[32] = 0;
            module->TriggerConditions[0] = 1;   // line 0 high
            form->Acquisition.TriggerPositionScroll->setValue(20);
        }
        module->Acquire_Click();
        module->Timer1Timer();
        stopTimers();
        ASSERT_TRUE(module->Capturing);
        if (edge) {
            // The click is queued on the event loop instead of emitted, so it arrives during the
            // hold of the hover emitted next; by the assertion that follows, the capture has
            // already ended.
            QTimer::singleShot(0, &strip, click);
            emit strip.mouseMove(0, 200, 3);
        } else {
            // The clicks are emitted while the capture is waiting and do not end it.
            click();
            ASSERT_TRUE(module->Capturing);
            pod->setLine(0, podsim::constantLevel(true));
            ASSERT_TRUE(pollToEnd());
        }
        ASSERT_FALSE(module->Capturing);
        stopTimers();
        // Only the distances from the trigger must match; the sample numbers themselves move with
        // the new capture.
        EXPECT_EQ(module->CursorX - module->TriggerSample, x1 - shown);
        EXPECT_EQ(module->CursorO - module->TriggerSample, x2 - shown);
    }
}

TEST_F(ScopeNavigation, CentringButtonsSetTheDistanceTheNextCaptureKeeps)
{
    capture();
    const int32_t trigger = module->TriggerSample;   // 524288 in demo mode
    view(4, 100000);
    module->CursorX = trigger + 1500;
    module->CursorO = trigger + 2000;
    // Command7 centres on CursorX, Command8 on CursorO and Command9 on the trigger. The distance
    // is the trigger minus the centre, for example 524288 − (524288 + 1500) = −1500.
    for (auto [button, centre, distance] : {std::tuple{form->Command7, trigger + 1500, -1500},
                                            {form->Command8, trigger + 2000, -2000},
                                            {form->Command9, trigger, 0}}) {
        button->click();
        EXPECT_EQ(module->CenterSample, centre);
        EXPECT_EQ(module->TriggerToCenter, distance);
    }
    // With these values Command8 centres on 5000 and gives 3000 − 5000 = −2000, so the distance is
    // taken from the current TriggerSample.
    module->CursorO = 5000;
    module->TriggerSample = 3000;
    form->Command8->click();
    EXPECT_EQ(module->TriggerToCenter, -2000);
    EXPECT_EQ(module->CenterSample, 5000);

    // The new capture restores the demo trigger, and the kept distance of −2000 puts the centre
    // 2000 samples after it.
    capture();
    EXPECT_EQ(module->CenterSample, trigger + 2000);
}

TEST_F(ScopeNavigation, ScrollPressMovesTheDistanceAndTheTicksDoNot)
{
    capture();
    const int32_t trigger = module->TriggerSample;
    view(0.96, trigger);
    module->Command24Click();   // Run off: the press and the ticks start no capture
    const int32_t start = module->ScreenStart;
    // The press moves the view at once, before any tick.
    form->ScrollTimerRight->Press();
    EXPECT_EQ(module->ScreenStart, start + 98);      // (0.96 + 1) × 50
    EXPECT_EQ(module->TriggerToCenter, -98);

    // Twelve ticks of 50 steps, then the step grows: 55 × 1.96 and 61 × 1.96.
    int32_t last = module->ScreenStart;
    std::vector<int32_t> moves;
    for (int tick = 0; tick < 14; ++tick) {
        form->ScrollTimerRight->Tick();
        moves.push_back(module->ScreenStart - last);
        last = module->ScreenStart;
    }
    // The grown steps round to whole samples: 55 × 1.96 = 107.8 gives 108, and 61 × 1.96 = 119.56
    // gives 120.
    std::vector<int32_t> expected(12, 98);
    expected.insert(expected.end(), {108, 120});
    EXPECT_EQ(moves, expected);
    EXPECT_EQ(module->TriggerToCenter, -98);
    form->ScrollTimerRight->Release();
    EXPECT_FALSE(form->ScrollTimerRight->active());

    // The left press moves back by the same 98 samples, so the distance returns to −98 + 98 = 0.
    form->ScrollTimerLeft->Press();
    EXPECT_EQ(module->TriggerToCenter, 0);
    form->ScrollTimerLeft->Release();

    // A single press to the right sets the distance to −98 again, and the next capture puts its
    // centre at the trigger plus 98.
    form->ScrollTimerRight->Press();
    form->ScrollTimerRight->Release();
    capture();
    EXPECT_EQ(module->CenterSample, trigger + 98);
}

TEST_F(ScopeNavigation, ScrollTicksThatWouldLeaveThe32BitRangeChangeNothing)
{
    form->RateList->setCurrentIndex(0);   // 24 Msps
    module->RateListClick();
    module->SetTimebase(quelb::mso::WidestTimebase);   // 2 s/div: some 700,000 samples a column
    ASSERT_GT(module->ScaleP, 500000);
    // The first 100 ticks grow the step up to where a move would overflow; the 30 ticks after them
    // are the ones checked.
    form->ScrollTimerRight->Press();
    for (int tick = 0; tick < 100; ++tick)
        form->ScrollTimerRight->Tick();
    const int32_t start = module->ScreenStart;
    const int step = form->ScrollTimerRight->step();
    for (int tick = 0; tick < 30; ++tick)
        form->ScrollTimerRight->Tick();
    // From a step of some 3000 on, each tick would carry the start past 2^31.
    EXPECT_GT(step, 2000);
    EXPECT_LT(step, 65536);
    // Refused ticks neither grow the step nor move the start, and the timer keeps running.
    EXPECT_EQ(form->ScrollTimerRight->step(), step);
    EXPECT_EQ(form->ScrollTimerRight->interval(), 2);
    EXPECT_EQ(module->ScreenStart, start);
    EXPECT_EQ(module->CenterSample, module->NumberOfSamples);
    EXPECT_TRUE(form->ScrollTimerRight->active());
    form->ScrollTimerRight->Release();
}

TEST_F(ScopeNavigation, OverviewPressKeepsTheShiftTheDragDoesNot)
{
    view(4, 100000);
    PictureBox &bar = *form->Display.Overview;
    const double width = bar.width();
    const int32_t before = module->ScreenStart;
    // A press at half the width centres on sample 524288, and the jump from the earlier
    // ScreenStart is added to the distance.
    emit bar.mouseDown(1, width / 2, 3);
    EXPECT_EQ(module->CenterSample, 1048576 / 2);
    EXPECT_EQ(module->TriggerToCenter, before - module->ScreenStart);
    const int32_t distance = module->TriggerToCenter;
    // Dragging to a quarter of the width moves the centre to 262144 but leaves the distance
    // unchanged.
    emit bar.mouseMove(1, width / 4, 3);
    EXPECT_EQ(module->CenterSample, 1048576 / 4);
    EXPECT_EQ(module->TriggerToCenter, distance);

    // Leaving the bar, or another button, ends the drag.
    const std::vector<std::tuple<int, double, double>> endings{
        {1, width / 4, -1}, {1, width / 4, bar.height() + 1.0}, {1, -1, 3}, {1, width + 1, 3}, {3, width / 4, 3}};
    for (auto [button, x, y] : endings) {
        emit bar.mouseDown(1, width / 4, 3);
        emit bar.mouseMove(button, x, y);
        EXPECT_FALSE(module->OverviewDragging);
        // A later move with button 1 must not move the centre, because the drag has already ended.
        emit bar.mouseMove(1, width / 2, 3);
        EXPECT_EQ(module->CenterSample, 1048576 / 4);
    }
}

TEST_F(ScopeNavigation, TwoHoversLeaveOneHairlineOnEveryTrace)
{
    view(4, 100000);
    const QImage analog = wave8().image().copy();
    const QImage logic = form->Display.Wave[3]->image().copy();
    // Drawing the second hover inverts column 100 back, since inverting twice restores it, so only
    // column 200 stays inverted on both the analog and the logic trace.
    emit form->Display.XWindow->mouseMove(0, 100, 5);
    emit form->Display.XWindow->mouseMove(0, 200, 5);
    EXPECT_EQ(wave8().image(), invertedColumn(analog, 200));
    EXPECT_EQ(form->Display.Wave[3]->image(), invertedColumn(logic, 200));
    EXPECT_EQ(module->HairlineX, 200);

    // The level hairline is checked on the analog trace only, where it combines with the column
    // inverted above.
    emit form->Analog.YWindow->mouseMove(0, 3, 40);
    emit form->Analog.YWindow->mouseMove(0, 3, 60);
    EXPECT_EQ(wave8().image(), invertedRow(invertedColumn(analog, 200), 60));
    EXPECT_EQ(module->LevelHairlineY, 60);

    // A redraw replaces the images, so neither hairline counts as shown afterwards.
    module->RefreshDisplay();
    EXPECT_FALSE(module->HairlineShown);
    EXPECT_FALSE(module->LevelHairlineShown);
}

TEST_F(ScopeNavigation, PointerOnTheStripsAndTheOverviewHoldsTheCapturesCentringAndScrollingDoNot)
{
    // Each action is paired with whether it should hold the captures. A press on the overview
    // holds, but a drag move on it does not; presses and hovers on the strips hold; the centring
    // buttons and a scroll press do not.
    const std::vector<std::pair<std::function<void()>, bool>> handlers{
        {[&] { emit form->Display.Overview->mouseDown(1, 10, 3); }, true},
        {[&] { emit form->Display.Overview->mouseMove(1, 20, 3); }, false},
        {[&] { emit form->Display.XWindow->mouseDown(1, 10, 3); }, true},
        {[&] { emit form->Display.XWindow->mouseMove(0, 10, 3); }, true},
        {[&] { emit form->Analog.YWindow->mouseDown(2, 3, 10); }, true},
        {[&] { emit form->Analog.YWindow->mouseMove(0, 3, 10); }, true},
        {[&] { form->Command7->click(); }, false},
        {[&] { form->Command9->click(); }, false},
        {[&] { form->ScrollTimerLeft->Press(); form->ScrollTimerLeft->Release(); }, false},
    };
    for (size_t i = 0; i < handlers.size(); ++i) {
        stopTimers();
        // Timer4 is started as if the captures were repeating, so the check can see whether the
        // action stopped it.
        form->Timer4.start();
        handlers[i].first();
        // A hold stops the repetition and starts its settle delay.
        EXPECT_EQ(form->Timer5.isActive(), handlers[i].second) << i;
        EXPECT_EQ(form->Timer4.isActive(), !handlers[i].second) << i;
    }
    stopTimers();
}

TEST_F(ScopeNavigation, XCursorSwitchHoldsAndAPressInTheStripShowsTheCursors)
{
    view(4, 100000);
    // Cursors are switched off first so that the button reads "On" before the press.
    if (module->ShowXCursors)
        form->Command21->click();
    ASSERT_EQ(form->Command21->text(), "On");
    form->Timer4.start();
    // Column 50 at 4 samples per pixel is 200 samples after ScreenStart; placing the cursor also
    // switches the cursors on.
    emit form->Display.XWindow->mouseDown(2, 50, 3);
    EXPECT_EQ(module->CursorO, module->ScreenStart + 200);
    EXPECT_TRUE(module->ShowXCursors);
    EXPECT_EQ(form->Command21->text(), "Off");
    stopTimers();
    form->Timer4.start();
    // The switch itself holds the captures, just as the strips do.
    form->Command21->click();
    EXPECT_FALSE(module->ShowXCursors);
    EXPECT_TRUE(form->Timer5.isActive());
    EXPECT_FALSE(form->Timer4.isActive());
}

namespace {

// Demo mode with a capture whose line 0 is a 1 MHz clock at 24 Msps (12
// samples high, 12 low) and whose other lines are low.
class ScopeTraces : public ScopeNavigation {
protected:
    void SetUp() override
    {
        ScopeNavigation::SetUp();
        capture();
        form->RateList->setCurrentIndex(0);
        module->RateListClick();
        // The rate is changed after the capture, so the buffers keep their length while
        // measurements use the new rate.
        ASSERT_EQ(module->RateCode, 247);
        // k / 12 alternates every twelve samples: 500016 / 12 = 41668 is even, so that sample is
        // high, and 500004 / 12 = 41667 is odd, so that sample is low.
        for (int32_t k = 0; k < module->NumberOfSamples; ++k)
            module->LogicBuffer[k] = (k / 12) % 2 == 0 ? 0x01 : 0x00;
        stopTimers();
    }
    PictureBox &wave(int i) { return *form->Display.Wave[static_cast<size_t>(i)]; }
    bool black(int trace, double x, int row) { return wave(trace).image().pixelColor(static_cast<int>(x), row) == Qt::black; }
    // The row is half the height plus 3, rounded half to even; a height of 40 gives 23.
    int midRow(int trace) { return static_cast<int>(quelb::numtext::roundHalfEven(wave(trace).height() / 2.0 + 3)); }
};

double numberIn(const QString &text)
{
    // The first space-separated token is read, so "500.00 ns" gives 500.
    return text.split(' ', Qt::SkipEmptyParts).first().toDouble();
}

} // namespace

TEST_F(ScopeTraces, OneMegahertzClockMeasuresItsWidthPeriodAndFrequency)
{
    view(0.96, 500000);
    const int32_t high = 500016;                         // 500004 .. 500015 low, 500016 .. 500027 high
    ASSERT_EQ(module->LogicBuffer[high], 1);
    // The column lies five samples into the high run, so the measurement starts inside the pulse.
    const double x = quelb::display::ColumnOf(*module, high + 5);
    const int w = form->Mso().Display().TraceWidth();
    using quelb::display::MeasureMode;
    const auto text = [&](MeasureMode mode) {
        return quelb::display::MeasurePulse(*module, module->RateCode, module->NumberOfSamples, 0, x, w, mode).text;
    };
    EXPECT_TRUE(text(MeasureMode::Width).endsWith(" ns"));
    // Twelve samples at 24 Msps take 500 ns, and twenty-four take 1000 ns, which is 1 MHz.
    EXPECT_NEAR(numberIn(text(MeasureMode::Width)), 500, 0.01);
    EXPECT_TRUE(text(MeasureMode::Period).endsWith(" ns"));
    EXPECT_NEAR(numberIn(text(MeasureMode::Period)), 1000, 0.02);
    EXPECT_TRUE(text(MeasureMode::Frequency).endsWith(" Hz"));
    EXPECT_NEAR(numberIn(text(MeasureMode::Frequency)), 1e6, 20);

    // Through the trace: the arrow spans the high run for the width, the
    // whole period for the period.
    const int row = midRow(0);
    const double runStart = quelb::display::ColumnOf(*module, high);
    form->InstaWidth->setChecked(true);
    emit wave(0).mouseMove(0, x, 10);
    // For the width, the arrow covers the high run (high .. high + 11), so sample high + 16 in the
    // low run stays clear. For the period it reaches high + 16, but not high + 28, which lies past
    // the period's end at high + 23.
    EXPECT_TRUE(black(0, runStart + 2, row));
    EXPECT_TRUE(black(0, quelb::display::ColumnOf(*module, high + 10), row));
    EXPECT_FALSE(black(0, quelb::display::ColumnOf(*module, high + 16), row));
    form->InstaPeriod->setChecked(true);
    emit wave(0).mouseMove(0, x, 10);
    EXPECT_TRUE(black(0, quelb::display::ColumnOf(*module, high + 16), row));
    EXPECT_FALSE(black(0, quelb::display::ColumnOf(*module, high + 28), row));

    // A line that never changes has no pulse to measure.
    module->RefreshDisplay();
    const QImage plain = wave(1).image().copy();
    form->InstaWidth->setChecked(true);
    emit wave(1).mouseMove(0, x, 10);
    EXPECT_EQ(wave(1).image(), plain);
}

TEST_F(ScopeTraces, ByteTicksEveryLogicTraceAndNothingIsReadWhileTheBuffersFill)
{
    view(0.96, 500000);
    const double x = 200;
    const int32_t sample = quelb::display::MeasureSampleAt(*module, x);
    module->LogicBuffer[sample] = 0x3C;
    EXPECT_EQ(quelb::display::ByteAt(*module, module->NumberOfSamples, x), 0x3C);
    form->InstaByte->setChecked(true);
    emit wave(2).mouseMove(0, x, 10);
    // The tick is drawn at column x on all eight traces, whatever each trace's bit is.
    for (int trace = 0; trace < 8; ++trace) {
        EXPECT_TRUE(black(trace, x, 0)) << trace;
        EXPECT_TRUE(black(trace, x, 20)) << trace;
    }

    module->RefreshDisplay();
    const QImage plain = wave(2).image().copy();
    // While Streaming is set, a hover draws nothing.
    module->Streaming = true;
    emit wave(2).mouseMove(0, x, 10);
    EXPECT_EQ(wave(2).image(), plain);
    module->Streaming = false;
}

TEST_F(ScopeTraces, DraggingPansKeepingTheTriggerDistanceAndMovesTheTracePosition)
{
    view(0.96, 500000);
    const int32_t trigger = module->TriggerSample;
    const int32_t centre = module->CenterSample;
    const int timebase = module->TimebaseIndex;
    emit wave8().mouseDown(1, 300, 80);
    emit wave8().mouseMove(1, 301, 80);            // 0.96 samples: nothing yet
    EXPECT_EQ(module->CenterSample, centre);
    EXPECT_FALSE(module->WaveDragged);
    EXPECT_TRUE(form->Timer5.isActive()) << "a held trace holds the captures";
    // Three columns are 3 × 0.96 = 2.88 samples, which rounds to 3; dragging right moves the
    // centre 3 samples back.
    emit wave8().mouseMove(1, 303, 80);            // 2.88 samples: the traces follow the pointer
    EXPECT_EQ(module->CenterSample, centre - 3);
    EXPECT_EQ(module->TriggerToCenter, 3);
    EXPECT_TRUE(module->WaveDragged);
    emit wave8().mouseUp(1, 303, 80);
    EXPECT_EQ(module->TimebaseIndex, timebase) << "no click zoom after a drag";
    capture();
    // After the capture, the kept distance of 3 puts the centre 3 samples before the trigger.
    EXPECT_EQ(module->CenterSample, trigger - 3);

    // Vertically, one division at 1 V/div is one volt; the bar's ends are never reached.
    wave8().resize(wave8().width(), 160);
    module->DrawVoltsKnob(1);
    for (auto [offset, rows, after] :
         {std::tuple{0, 20, -10}, {89, -20, 99}, {99, -20, 99}, {-89, 20, -99}, {-99, 20, -99}}) {
        form->Ch1Offset->setValue(offset);
        emit wave8().mouseDown(1, 300, 80);
        emit wave8().mouseMove(1, 300, 80 - rows);
        EXPECT_EQ(form->Ch1Offset->value(), after) << offset << " moved " << rows << " rows up";
        emit wave8().mouseUp(4, 300, 80 - rows);
    }
}

TEST_F(ScopeTraces, LeavingTheAnalogTracesAreaOrChangingButtonsEndsTheDrag)
{
    view(4, 500000);
    const double width = wave8().width(), height = wave8().height();
    // Over a logic trace the analog trace's area bounds the drag.
    emit wave(3).mouseDown(1, 300, 10);
    // Ten columns at 4 samples per pixel are 40 samples. The pointer's y is measured against the
    // analog trace's height, so it is still inside the area.
    emit wave(3).mouseMove(1, 310, height - 1);
    EXPECT_EQ(module->CenterSample, 500000 - 40);
    emit wave(3).mouseUp(1, 310, height - 1);

    for (auto [button, x, y] : {std::tuple{1, 300.0, height + 1}, {1, 300.0, -1.0}, {1, width + 1, 10.0},
                                {1, -1.0, 10.0}, {3, 300.0, 10.0}}) {
        const int32_t before = module->CenterSample;
        emit wave(3).mouseDown(1, 300, 10);
        // Each move either leaves the area or switches to button 3; the later button-1 move must
        // then change nothing, and the press state must be cleared.
        emit wave(3).mouseMove(button, x, y);
        emit wave(3).mouseMove(1, 320, 10);
        EXPECT_EQ(module->CenterSample, before) << x << "," << y << " buttons " << button;
        EXPECT_FALSE(module->WaveMouseDown);
    }
}

TEST_F(ScopeTraces, AClickZoomsAroundTheCentreOfTheView)
{
    module->SetTimebase(16);
    module->CenterOnClick(500000);
    // The click at column 20 is far from the centre, yet the centre stays within one sample of
    // 500000: button 1 steps the timebase from 16 to 17 around the view's centre, and button 2
    // steps it back.
    emit wave8().mouseDown(1, 20, 80);
    emit wave8().mouseUp(1, 20, 80);
    EXPECT_EQ(module->TimebaseIndex, 17);
    EXPECT_NEAR(module->CenterSample, 500000, 1);
    emit wave8().mouseDown(2, 20, 80);
    emit wave8().mouseUp(2, 20, 80);
    EXPECT_EQ(module->TimebaseIndex, 16);
    EXPECT_NEAR(module->CenterSample, 500000, 1);
}
