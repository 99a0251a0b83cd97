// The oscilloscope's acquisition, start-up, trigger, display and knobs.
#include "scope_fixture.h"

#include "fast_clock.h"
#include "podsim/signals.h"

#include <QCoreApplication>
#include <QSignalBlocker>
#include <QFile>
#include <QMenuBar>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <optional>

namespace {

// With nothing plugged in, the window starts in demo mode with Run on, a rising edge (condition
// 3), nine rates and the 1000 K size of 1048576 samples.
TEST_F(Scope, DemoStartUpRunsWithRisingEdgeAndHundredKSizes)
{
    open();
    EXPECT_TRUE(module->DemoMode);
    EXPECT_TRUE(module->RunMode);
    EXPECT_TRUE(module->InitDone);
    EXPECT_EQ(form->PodList->itemText(0), QStringLiteral("Demo"));
    EXPECT_EQ(form->DemoOn->text(), QStringLiteral("No Quelb"));
    EXPECT_EQ(module->TriggerConditions[32], 3);
    EXPECT_EQ(form->RateList->count(), 9);
    EXPECT_EQ(form->SizeList->itemText(0), QStringLiteral(" 100 K"));
    EXPECT_EQ(form->SizeList->currentText(), QStringLiteral(" 1000 K"));
    EXPECT_EQ(module->NumberOfSamples, 1048576);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Quelb QV Oscilloscope"));

    QStringList menus;
    for (QAction *entry : form->menuBar()->actions())
        menus << entry->text();
    EXPECT_EQ(menus, (QStringList{"File", "Setup", "Reference", "Help"}));
}

// An empty logit.txt in the working directory turns logging on; log.txt lines end in CR LF, so
// splitting on LF leaves a CR at the end of each line.
TEST_F(Scope, DebugLogStartsWithTheStartLineWhenTheMarkerIsThere)
{
    QFile marker("logit.txt");
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    open();
    module->Timer4Timer();
    QFile log("log.txt");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = log.readAll().split('\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines[0].endsWith("  Oscilloscope Start\r")) << lines[0].toStdString();
    const QByteArray all = lines.join('\n');
    // Either Timer4's step A is followed by another entry or the handler reaches step C; both show
    // that start-up went through Timer4.
    EXPECT_TRUE(all.contains("  Timer4:A\r\n  ") || all.contains("  Timer4:C\r"));
    EXPECT_TRUE(all.contains("  Acquire_Click:A\r"));
}

// Demo data arrive whole, so the first Timer1 poll ends the capture; the trigger sits at sample
// 524288, the middle of 1048576.
TEST_F(Scope, DemoCaptureEndsAtTheFirstPollAndRunRepeats)
{
    open();
    module->Timer4Timer();
    EXPECT_TRUE(module->Capturing);
    EXPECT_EQ(form->Acquisition.Command1->text(), QStringLiteral("Stop"));
    EXPECT_FALSE(form->Acquisition.Command1->isEnabled());
    module->Timer1Timer();
    EXPECT_FALSE(module->Capturing);
    EXPECT_TRUE(module->DataValid);
    EXPECT_EQ(form->Status->text(), QStringLiteral("Stopped"));
    EXPECT_EQ(module->TriggerSample, 524288);
    // Timer3 gives the acquire button back, enabled and default, before Run's Timer4 starts the
    // next capture.
    module->Timer3Timer();
    EXPECT_TRUE(form->Acquisition.Command1->isEnabled());
    EXPECT_TRUE(form->Acquisition.Command1->isDefault());
    module->Timer4Timer();
    EXPECT_TRUE(module->Capturing);

    // Stop leaves the running capture alone and starts no other.
    module->Command24Click();
    EXPECT_EQ(form->Command24->text(), QStringLiteral("Run"));
    EXPECT_TRUE(module->Capturing);
    // Once the poll ends it, Timer4 with Run off starts nothing.
    module->Timer1Timer();
    module->Timer4Timer();
    EXPECT_FALSE(module->Capturing);
}

// Each forced end reports a running, broken stream; at the twelfth the rate steps once, from 247
// to 167, and the count returns to 0.
TEST_F(Scope, TwelfthBrokenCaptureStepsTheRateDownOnce)
{
    open();
    form->RateList->setCurrentIndex(0);
    module->RateListClick();
    ASSERT_EQ(module->RateCode, 247);
    for (int i = 1; i <= 12; ++i) {
        // These fields make EndCapture see a capture that ran and broke, with no pod.
        module->Capturing = true;
        module->CaptureState.StatusRunning = 1;
        module->CaptureState.StatusBreaks = 1;
        module->EndCapture();
        EXPECT_EQ(module->RateCode, i < 12 ? 247 : 167) << i;
    }
    EXPECT_EQ(module->BrokenCaptureCount, 0);

    // At the slowest rate the count resets without a change.
    form->RateList->setCurrentIndex(8);
    module->RateListClick();
    module->BrokenCaptureCount = 11;
    module->Capturing = true;
    module->CaptureState.StatusRunning = 1;
    module->CaptureState.StatusBreaks = 1;
    module->EndCapture();
    EXPECT_EQ(module->RateCode, 17);
    EXPECT_EQ(module->BrokenCaptureCount, 0);
}

// A 0 V level in Normal mode never triggers, so the capture waits; the hold must end it without
// counting a break and swap Timer4 for the Timer5 settle delay.
TEST_F(Scope, HoldEndsAWaitingCaptureOnlyWithAnEdgeAndRestartsTheSettleDelay)
{
    auto pod = plug();
    pod->setAnalog(0, podsim::dcVolts(0.0));
    open();
    ASSERT_FALSE(module->DemoMode);
    form->NormalMode->setChecked(true);
    module->Acquire_Click();
    ASSERT_TRUE(module->Capturing);
    module->Timer1Timer();
    EXPECT_EQ(form->Status->text(), QStringLiteral("Waiting for Trigger"));

    // The test runs the settle timer's handler itself: on a slow machine
    // its real interval may pass during the hold's wait.
    const QSignalBlocker settle(&form->Timer5);
    module->HoldCaptureForChange();
    EXPECT_FALSE(module->Capturing);
    EXPECT_FALSE(module->Streaming);
    EXPECT_EQ(module->BrokenCaptureCount, 0);
    EXPECT_TRUE(form->Timer5.isActive());
    EXPECT_FALSE(form->Timer4.isActive());
    // Moving the service clock 500 ms on passes the settle time, so the next Timer5 run restarts
    // Timer4 and stops itself.
    services.tickOffset += 500;
    module->Timer5Timer();
    EXPECT_TRUE(form->Timer4.isActive());
    EXPECT_FALSE(form->Timer5.isActive());

    // Without an edge (a digital condition) the hold leaves the capture running.
    module->TriggerConditions[32] = 0;
    module->Acquire_Click();
    form->Timer1.stop();   // no poll ends it during the hold's wait
    module->HoldCaptureForChange();
    EXPECT_TRUE(module->Capturing);
    // The capture left running must still end by polling within pollToEnd's minute.
    EXPECT_TRUE(pollToEnd());
}

// Single turns Run off and starts one capture with Timer6 armed at 500 ms; its time-out swaps the
// waiting capture for a free-running one that ends with the triggered status set.
TEST_F(Scope, AutoTimeoutEndsTheCaptureAndSingleThenFreeRuns)
{
    auto pod = plug();
    pod->setAnalog(0, podsim::dcVolts(0.0));
    open();
    module->Command22Click();   // Single: Run off, one capture
    EXPECT_FALSE(module->RunMode);
    ASSERT_TRUE(module->Capturing);
    EXPECT_TRUE(form->Timer6.isActive());
    EXPECT_EQ(form->Timer6.interval(), 500);
    module->Timer6Timer();
    // The time-out ended the waiting capture and started a free-running one.
    ASSERT_TRUE(module->Capturing);
    EXPECT_FALSE(form->Timer6.isActive());
    // FreeRunNext is false again once the free-running capture has begun.
    EXPECT_FALSE(module->FreeRunNext);
    EXPECT_TRUE(pollToEnd());
    EXPECT_NE(module->CaptureState.StatusTriggered, 0);
}

// Index 1 gives 262144 samples, four 65536 blocks; choosing it ends the waiting capture and stops
// streaming without counting a break.
TEST_F(Scope, SizeChosenMidCaptureEndsItAndRemakesTheBuffers)
{
    auto pod = plug();
    pod->setAnalog(0, podsim::dcVolts(0.0));
    open();
    form->NormalMode->setChecked(true);
    module->Acquire_Click();
    ASSERT_TRUE(module->Capturing);
    form->SizeList->setCurrentIndex(1);
    module->SizeListClick();
    EXPECT_FALSE(module->Capturing);
    EXPECT_FALSE(module->Streaming);
    EXPECT_EQ(module->NumberOfSamples, 262144);
    EXPECT_EQ(module->BrokenCaptureCount, 0);
}

// Exit during a streaming capture stops it, waits at least 500 ms on the service clock, requests
// the end once and leaves Timer4 stopped.
TEST_F(Scope, ExitWhileWaitingStopsTheCaptureWaitsAndEnds)
{
    auto pod = plug();
    pod->setAnalog(0, podsim::dcVolts(0.0));
    open();
    form->NormalMode->setChecked(true);
    module->Acquire_Click();
    ASSERT_TRUE(module->Streaming);
    const uint32_t before = services.tickMs();
    module->EndProgram();
    EXPECT_FALSE(module->Capturing);
    EXPECT_FALSE(module->Streaming);
    EXPECT_GE(services.tickMs() - before, 500u);
    EXPECT_EQ(services.endRequests, 1);
    EXPECT_FALSE(form->Timer4.isActive());
}

// A magenta mark survives refreshes while Persist is on; a hold wipes it once, the redraw after
// that keeps it again, and ClearScreen blackens it.
TEST_F(Scope, PersistPilesUpUntilAChangeOrClear)
{
    open();
    module->Timer4Timer();
    module->Timer1Timer();
    form->Persist->setChecked(true);
    auto &trace = *form->Analog.Wave8;
    const QColor mark(255, 0, 255);
    trace.line(5, 3, 5, 3 + 1, mark);
    module->RefreshDisplay();
    EXPECT_EQ(pixel(5, 3), mark) << "kept under Persist";

    module->HoldCaptureForChange();   // a knob turn
    module->RefreshDisplay();
    EXPECT_NE(pixel(5, 3), mark);
    trace.line(5, 3, 5, 4, mark);
    module->RefreshDisplay();   // the wiped redraw was not kept either
    EXPECT_EQ(pixel(5, 3), mark);

    module->ClearScreenClick();
    EXPECT_EQ(pixel(5, 3), QColor(0, 0, 0));
}

// On a 0 to 3.3 V square at 1 kHz, Auto Setup leaves Run on, finds a fitting time base and 1
// V/div, and sets both the level bar and the offset to 16 in Auto mode.
TEST_F(Scope, AutoSetupFindsTheTimeBaseVoltsAndMiddleOfASquare)
{
    auto pod = plug();
    pod->setAnalog(0, podsim::squareWave(0, 3.3, 1000));
    open();
    services.tickStep = 0;   // the capture's time limit in real time: its poll ends it
    module->Command23Click();
    EXPECT_TRUE(module->RunMode);
    EXPECT_TRUE(form->Timer4.isActive());
    EXPECT_EQ(form->Command24->text(), QStringLiteral("Stop"));
    EXPECT_TRUE(module->TimebaseFits);
    EXPECT_EQ(module->VoltsDivIndex, 1);   // 1 V/div for 3.28 V peak to peak
    EXPECT_EQ(form->VScroll1->value(), 16);
    EXPECT_EQ(form->Ch1Offset->value(), 16);
    EXPECT_TRUE(form->AutoMode->isChecked());
}

// On 1 V DC no period is found, so the time base goes back to index 16, the volts stay unchanged,
// the level bar ends at 10 and Run resumes.
TEST_F(Scope, AutoSetupOnDcGivesTheTimeBaseBackAndRunResumes)
{
    auto pod = plug();
    pod->setAnalog(0, podsim::dcVolts(1.0));
    open();
    services.tickStep = 0;
    const int volts = module->VoltsDivIndex;
    module->Command23Click();
    EXPECT_EQ(module->TimebaseIndex, 16);
    EXPECT_EQ(module->VoltsDivIndex, volts);
    EXPECT_EQ(form->VScroll1->value(), 10);
    EXPECT_TRUE(module->RunMode);
    EXPECT_TRUE(form->Timer4.isActive());
}

// Wide draws three green rows at the middle and thin draws one; a quarter of the width across
// stays clear of the trigger mark.
TEST_F(Scope, ZeroVoltsLiesOnTheMiddleRowWideOrThin)
{
    auto pod = plug();
    pod->setAnalog(0, podsim::dcVolts(0.0));
    open();
    module->FreeRunNext = true;   // DC never triggers: one free-running capture
    module->Acquire_Click();
    ASSERT_TRUE(pollToEnd());
    auto &trace = *form->Analog.Wave8;
    const int x = trace.width() / 4, h = trace.height();   // off the trigger mark
    const auto greenRows = [&] {
        int rows = 0;
        for (int y = h / 2 - 4; y <= h / 2 + 4; ++y)
            rows += pixel(x, y) == QColor(0, 255, 0);
        return rows;
    };
    EXPECT_EQ(greenRows(), 3);
    EXPECT_EQ(pixel(x, h / 2), QColor(0, 255, 0));
    form->Wide->setChecked(false);
    module->RefreshDisplay();
    EXPECT_EQ(greenRows(), 1);

    // A trace wider than the old 2001-column arrays draws to its right edge.
    for (auto *logic : form->Display.Wave)
        logic->resize(2500, logic->height());
    trace.resize(2500, trace.height());
    module->RefreshDisplay();
    EXPECT_EQ(pixel(2400, h / 2), QColor(0, 255, 0));
}

// The knob takes twips, 15 per pixel; the angle runs anticlockwise from the right with y growing
// downward, hence the subtracted sine, on a radius of a third of each side.
TEST_F(Scope, KnobHoldsAndTurnsTheTimeBaseKeepingTheCentre)
{
    open();
    module->Timer4Timer();
    module->Timer1Timer();
    const int32_t centre = module->CenterSample;
    const double before = module->ScaleP;
    auto &knob = *form->Picture3;
    const double w = knob.width() * 15.0, h = knob.height() * 15.0;
    module->TimebaseKnobMouseMove(w, h / 2);   // no press: nothing
    EXPECT_EQ(module->TimebaseIndex, 16);
    module->TimebaseKnobMouseDown();
    // 17.5 sectors of 15° from the right: 1 us/div.
    module->TimebaseKnobMouseMove(w / 2 + w / 3 * std::cos(17.5 * M_PI / 12), h / 2 - h / 3 * std::sin(17.5 * M_PI / 12));
    // Going from index 16 to 17 halves ScaleP, the samples per column, while the centre sample
    // stays within one.
    EXPECT_EQ(module->TimebaseIndex, 17);
    EXPECT_DOUBLE_EQ(module->ScaleP, before / 2);
    EXPECT_NEAR(module->CenterSample, centre, 1);
    EXPECT_TRUE(module->ChangePending || form->Timer5.isActive());
}

// The clock reads only now: holds come at 1000 and 1300; at 1500, 500 ms after the first only,
// Timer5 keeps waiting; at 1800, 500 ms after the second, Timer4 starts and Timer5 stops.
TEST_F(Scope, RunResumesHalfASecondAfterTheLastHold)
{
    open();
    uint32_t now = 1000;
    services.tickStep = 0;
    services.tickSource = [&now] { return now; };
    module->Ch1OffsetChange();
    now += 300;
    module->Ch1OffsetChange();   // a second hold restarts the settle time
    now += 200;                  // 500 ms after the first hold only
    module->Timer5Timer();
    EXPECT_FALSE(form->Timer4.isActive());
    EXPECT_TRUE(form->Timer5.isActive());
    now += 300;
    module->Timer5Timer();
    EXPECT_TRUE(form->Timer4.isActive());
    EXPECT_FALSE(form->Timer5.isActive());
    module->Timer4Timer();
    EXPECT_TRUE(module->Capturing) << "Run resumed";
}

// On 0 V DC in Auto mode the captures alternate: one waits with Timer6 armed and ends on the
// time-out, the next runs free and ends by itself.
TEST_F(Scope, AutoAlternatesWaitingAndFreeRunningCapturesOnDc)
{
    auto pod = plug();
    pod->setAnalog(0, podsim::dcVolts(0.0));
    open();
    std::vector<bool> waited;
    for (int i = 0; i < 4; ++i) {
        module->Timer4Timer();   // Run starts the next capture
        ASSERT_TRUE(module->Capturing) << i;
        waited.push_back(form->Timer6.isActive());
        if (form->Timer6.isActive())
            module->Timer6Timer();   // the Auto time-out ends the waiting one
        else
            ASSERT_TRUE(pollToEnd()) << "a free-running capture ends by itself";
        ASSERT_FALSE(module->Capturing) << i;
    }
    EXPECT_EQ(waited, std::vector<bool>({true, false, true, false}));
}

namespace {
// Single is clicked while a broken capture's end selects the next rate.
class SingleDuringTheRateStep : public ScopeModule {
public:
    using ScopeModule::ScopeModule;
    // Clicks Single right after the rate step, while EndCapture is still running; exchange clears
    // the flag, so later rate clicks add nothing.
    void RateListClick() override
    {
        ScopeModule::RateListClick();
        if (std::exchange(clickSingle, false))
            Command22Click();
    }
    bool clickSingle = false;
};
} // namespace

// With 11 breaks counted, the forced broken end is the twelfth: the rate steps down one to 127,
// Single fires from inside that step, and the log must show EndCapture stopping the capture
// exactly once.
TEST_F(Scope, SingleClickedDuringTheRateStepStopsTheCaptureOnce)
{
    QFile marker("logit.txt");
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    auto pod = plug();
    pod->setAnalog(0, podsim::dcVolts(0.0));
    open<SingleDuringTheRateStep>();
    auto &m = static_cast<SingleDuringTheRateStep &>(*module);
    form->RateList->setCurrentIndex(0);
    // Clicked before the flag is set, so it only selects index 0.
    m.RateListClick();
    form->NormalMode->setChecked(true);
    m.Acquire_Click();
    ASSERT_TRUE(m.Streaming);
    m.BrokenCaptureCount = 11;
    m.CaptureState.StatusRunning = 1;
    m.CaptureState.StatusBreaks = 1;
    // Armed just before EndCapture, so only the rate step inside it clicks Single.
    m.clickSingle = true;
    m.EndCapture();
    EXPECT_FALSE(m.clickSingle);
    EXPECT_EQ(m.RateCode, 127) << "one step slower than 16 Msps";
    EXPECT_FALSE(m.Capturing);
    EXPECT_FALSE(m.Streaming);
    EXPECT_FALSE(m.RunMode);
    QFile log("log.txt");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll().count("EndCapture: StopCapture In"), 1);
}

// The rate search runs during open on a clock 20 times fast; at two bytes per sample, 28e6 bytes
// per second allow 14 Msps, so 12 Msps, code 127, becomes both the highest and the current rate
// and is stored as " 127".
TEST_F(Scope, FirstStartMeasuresTheRateUnderTheHostsCeiling)
{
    podsim::DeviceSpec spec;
    spec.podId = 1;
    sim->plug(spec);
    // Real-time streaming on a clock 20 times fast; the computer takes 28 MB/s,
    // two bytes per sample: 12 Msps passes, 16 Msps does not.
    quelb::testing::FastClock fast(20);
    quelb::setClock(&fast);
    podsim::CaptureModel model;
    model.hostBytesPerSecond = 28e6;
    podsim::setCaptureModel(model);
    open();
    // fast is a local, so the global clock must not keep pointing at it after open.
    quelb::setClock(nullptr);
    EXPECT_EQ(module->MaxRateCode, 127);
    EXPECT_EQ(module->RateCode, 127);
    EXPECT_EQ(QSettings("quelb", "quelbqvscope").value("Startup/MaxRate").toString(), " 127");
    EXPECT_EQ(form->RateList->currentText(), "12 Msps");
    EXPECT_TRUE(module->RunMode);
    EXPECT_TRUE(module->InitDone);
}

// Unusable stored values fall back: an unknown or unreadable rate to code 27, a size rounded down
// to whole 65536-sample blocks, at least one and at most MaxSamples; 300000 becomes 4 × 65536 =
// 262144.
TEST_F(Scope, BadStoredSettingsStartWithTheMixedSignalDefaults)
{
    struct Case {
        const char *rate, *samples;
        uint8_t rateCode;
        int32_t numberOfSamples;
    };
    const Case cases[] = {
        {" 99", " 300000", 27, 262144},    // unknown rate: 2 Msps; whole 65536 blocks
        {"fast", "-7", 27, 65536},         // at least one block
        {" 87", "1e12", 87, -1},           // at most what the library holds
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rate);
        auto pod = plug();
        store("Rate", c.rate);
        store("NumberOfSamples", c.samples);
        open();
        EXPECT_FALSE(module->DemoMode);
        EXPECT_EQ(module->RateCode, c.rateCode);
        EXPECT_EQ(module->NumberOfSamples, c.numberOfSamples < 0 ? module->MaxSamples : c.numberOfSamples);
        EXPECT_EQ(module->NumberOfSamples % 65536, 0);
        // Each case starts fresh: the form goes before the module it was built on, then the pod is
        // closed and unplugged.
        form.reset();
        module.reset();
        ClosePod();
        sim->unplug(pod);
    }
}

// Places are in twips, 15 per pixel: at 800 pixels the traces are 800 − 227 wide, the height snaps
// back and the resize starts the Timer5 hold.
TEST_F(Scope, ResizeHoldsKeepsTheHeightAndLaysTheTracesOut)
{
    open();
    form->show();
    QCoreApplication::processEvents();
    const int height = form->height();
    form->resize(800, height + 40);   // 12000 twips wide
    QCoreApplication::processEvents();
    EXPECT_EQ(form->height(), height);
    EXPECT_EQ(form->width(), 800);
    EXPECT_EQ(form->Analog.Wave8->width(), 800 - 3405 / 15);
    EXPECT_EQ(form->Display.Wave[0]->width(), 800 - 3405 / 15);
    EXPECT_EQ(form->Display.XWindow->width(), 800 - 2835 / 15);
    EXPECT_EQ(form->Display.TimeStamp->width(), 800 - 2835 / 15);
    EXPECT_EQ(form->Analog.YWindow->x(), 800 - 540 / 15);
    EXPECT_EQ(form->Ch1Offset->x(), 800 - 780 / 15);
    EXPECT_EQ(form->Command21->x(), 800 - 900 / 15);
    EXPECT_TRUE(form->Timer5.isActive()) << "held";

    // The width stops at 9090 twips, 606 pixels.
    form->resize(300, height);   // narrower than 9090 twips
    QCoreApplication::processEvents();
    EXPECT_EQ(form->width(), 9090 / 15);
    form->hide();
}

// How the user ends the capture that Auto Setup waits for.
enum class UserEnd { AutoOption, AcquireButton, Exit };

// Names each way of ending for messages and test names; the empty string is returned only for a
// value outside the three.
const char *UserEndText(UserEnd end)
{
    switch (end) {
    case UserEnd::AutoOption: return "AutoOption";
    case UserEnd::AcquireButton: return "AcquireButton";
    case UserEnd::Exit: return "Exit";
    }
    return "";
}

// Lets gtest print a parameter by its name rather than as raw bytes.
void PrintTo(UserEnd end, std::ostream *out)
{
    *out << UserEndText(end);
}

// Gives each instantiated test its name suffix, such as Exit.
std::string UserEndName(const testing::TestParamInfo<UserEnd> &info)
{
    return UserEndText(info.param);
}

class ScopeAutoSetupWait : public Scope, public testing::WithParamInterface<UserEnd> {};

// Auto Setup in Normal mode on a DC level that never triggers must keep waiting past the capture's
// time until the user acts; with each way of ending, no rate step and no break is counted.
TEST_P(ScopeAutoSetupWait, NormalModeWaitsPastTheCaptureTimeUntilTheUserEndsIt)
{
    auto pod = plug();
    pod->setAnalog(0, podsim::dcVolts(0.0));   // never reaches the 1 V level
    open();
    form->NormalMode->setChecked(true);
    module->BrokenCaptureCount = 11;   // one broken capture more would lower the rate
    const uint8_t rate = module->RateCode;
    // The clock moves 100 ms at each reading, the user's every millisecond
    // among them, as the wait's turns do.
    services.tickSource = [] { return 0u; };
    services.tickStep = 100;
    // The user acts well after the capture's own time and 5 s from the
    // first turn of the wait; should the wait not end then (the time-base
    // search has not begun), the program's end ends it, and the test fails.
    const uint32_t actAfterMs = 10000, fallbackAfterMs = 60000;
    std::optional<uint32_t> start;
    bool waitedPast = false, acted = false, searching = false, fellBack = false;
    // A precise 1 ms timer stands in for the user; it can fire only while Command23Click processes
    // events.
    QTimer user;
    user.setTimerType(Qt::PreciseTimer);
    QObject::connect(&user, &QTimer::timeout, [&] {
        const uint32_t now = services.tickMs();
        if (!start)
            start = now;
        const uint32_t elapsed = now - *start;
        // Any time-base change marks the search as begun, which withholds the fallback.
        searching = searching || module->TimebaseIndex != 16;
        // The user acted, no search began and 60 s passed: EndProgram ends the wait so the test
        // fails instead of hanging.
        if (acted && !searching && elapsed >= fallbackAfterMs && !fellBack) {
            fellBack = true;
            module->EndProgram();
        }
        // Acts once, 10 s after the first firing.
        if (acted || elapsed < actAfterMs)
            return;
        acted = true;
        // Whether the capture was still waiting when the user acted shows that the wait outlasted
        // the capture's own time.
        waitedPast = module->Capturing && form->Status->text() == QStringLiteral("Waiting for Trigger");
        switch (GetParam()) {
        case UserEnd::AutoOption: form->AutoMode->click(); break;
        case UserEnd::AcquireButton: module->Command1Click(); break;
        case UserEnd::Exit: form->ExitMenu->trigger(); break;
        }
    });
    user.start(1);
    module->Command23Click();
    user.stop();
    EXPECT_TRUE(waitedPast);
    EXPECT_FALSE(fellBack);
    EXPECT_EQ(module->BrokenCaptureCount, 0);
    EXPECT_EQ(module->RateCode, rate);
    EXPECT_EQ(module->TimebaseIndex, 16) << "no period on a DC level";
    // Exit must request the end once and leave nothing running; the other ways leave Run on with
    // Timer4 armed.
    if (GetParam() == UserEnd::Exit) {
        EXPECT_EQ(services.endRequests, 1);
        EXPECT_FALSE(module->Capturing);
        EXPECT_FALSE(form->Timer4.isActive()) << "nothing runs on after the exit";
    } else {
        EXPECT_TRUE(module->RunMode);
        EXPECT_TRUE(form->Timer4.isActive());
    }
}

INSTANTIATE_TEST_SUITE_P(Ends, ScopeAutoSetupWait,
                         testing::Values(UserEnd::AutoOption, UserEnd::AcquireButton, UserEnd::Exit), UserEndName);

// Run's capture is marked as last polled on a broken stream with 11 breaks counted; Auto Setup
// ending it must not step the rate, and it clears the count.
TEST_F(Scope, AutoSetupEndingRunsCaptureNeverCountsItBroken)
{
    auto pod = plug();
    pod->setAnalog(0, podsim::squareWave(0, 3.3, 1000));
    store("Rate", " 27");   // 2 Msps: a slower rate is there to step down to
    open();
    services.tickStep = 0;
    module->Acquire_Click();   // Run's capture, last polled on a broken stream
    module->CaptureState.StatusRunning = 1;
    module->CaptureState.StatusBreaks = 1;
    module->BrokenCaptureCount = 11;
    const uint8_t rate = module->RateCode;
    module->Command23Click();
    EXPECT_EQ(module->RateCode, rate);
    EXPECT_EQ(module->BrokenCaptureCount, 0);
    EXPECT_TRUE(module->TimebaseFits);
}

// With 8388608 demo samples, each spp value is set directly, the zoom is read back and sample 0 is
// put in the middle column; a min of 256 marks an empty column, so the first filled column must
// fall at (0 − ScreenStart) / spp, within one.
TEST_F(Scope, ASlowViewIsReducedAtTheRulersScale)
{
    store("NumberOfSamples", " 8388608");
    open();   // demo
    module->Acquire_Click();
    module->Timer1Timer();
    ASSERT_TRUE(module->DataValid);
    ASSERT_GE(module->NumberOfSamples, 8000000);
    const int w = form->Mso().Display().TraceWidth();
    // Below and beyond the 613,566 samples per column the library's zoom
    // argument holds.
    for (const double spp : {500000.0, 700000.0, 1500000.0}) {
        module->ScaleP = spp;
        quelb::display::ReadZoomMirrors(*module);
        quelb::display::CenterDisplayOn(*module, 0, w);   // the first sample in the middle column
        module->RefreshDisplay();
        const auto &lows = module->LiveColumns.min;
        const auto first = std::find_if(lows.begin(), lows.begin() + w, [](int32_t c) { return c != 256; });
        ASSERT_NE(first, lows.begin() + w) << spp;
        EXPECT_NEAR(first - lows.begin(), (0.0 - module->ScreenStart) / spp, 1.0) << spp;
        // Searching back from the trace's last column finds the last filled one, which must lie 0
        // to 3.5 columns short of where the buffer's end falls.
        const auto last = std::find_if(std::make_reverse_iterator(lows.begin() + w), lows.rend(),
                                       [](int32_t c) { return c != 256; });
        // The library leaves out up to the last three columns' worth.
        EXPECT_NEAR(lows.rend() - last - 1, (module->NumberOfSamples - module->ScreenStart) / spp - 1.75, 1.75)
            << spp;
    }
}

// At 2 s/div, right scrolls push the trigger-to-centre distance until it stops at INT32_MIN with
// the centre held at the buffer's end, and the next capture keeps the view there.
TEST_F(Scope, ScrollingFarPastTheEndKeepsTheViewThereOverTheNextCapture)
{
    open();   // demo, 16 Msps
    module->SetTimebase(22);   // 2 s/div
    module->Acquire_Click();
    module->Timer1Timer();
    // Each ">" adds some 50 columns of samples to the kept distance while the
    // redraw pulls the view back to the buffer's end: the distance saturates.
    for (int i = 0; i < 5000 && module->TriggerToCenter != std::numeric_limits<int32_t>::min(); ++i)
        module->ScrollPress(1);
    ASSERT_EQ(module->TriggerToCenter, std::numeric_limits<int32_t>::min());
    ASSERT_EQ(module->CenterSample, module->NumberOfSamples);
    module->Acquire_Click();
    module->Timer1Timer();
    EXPECT_EQ(module->CenterSample, module->NumberOfSamples);
}

// At 1 Msps and 1 µs/div, a 100 kHz, 2.5 V sine is captured twice, the second 0.4 µs later; the
// rising 0 V trigger must put the crossing of row h/2 − 6 on the same column within one, while a
// whole-sample shift would move it many pixels.
TEST_F(Scope, TwoTriggerPhasesOfOneSineLandOnTheSameColumns)
{
    auto pod = plug();   // 1 Msps
    open();
    module->SetTimebase(17);   // 1 us/div: many pixels per sample
    module->DrawVoltsKnob(1);  // 1 V/div
    form->VScroll1->setValue(0);   // trigger level 0 V, rising
    auto &trace = *form->Analog.Wave8;
    const int w = trace.width(), row = trace.height() / 2 - 6;
    // The column where the trace first crosses `row` going left from the trigger.
    const auto crossing = [&] {
        // Scans leftward through the middle fifth of the trace and returns -1 when the row has no
        // green pixel.
        for (int x = w / 2 + w / 10; x > w / 2 - w / 10; --x)
            if (pixel(x, row) == QColor(0, 255, 0))
                return x;
        return -1;
    };
    std::vector<int> columns;
    for (double phase : {0.0, 0.4e-6}) {   // 0.4 of a sample later
        pod->setAnalog(0, podsim::analogFunction(
                              [phase](double t) { return 2.5 * std::sin(2 * M_PI * 1e5 * (t + phase)); }));
        module->Acquire_Click();
        ASSERT_TRUE(pollToEnd());
        columns.push_back(crossing());
    }
    ASSERT_GE(columns[0], 0);
    EXPECT_NEAR(columns[1], columns[0], 1);
}

} // namespace

namespace {

// A control's rectangle in the client area's pixels.
QRect onClient(const QWidget *control, const QWidget *client)
{
    // mapTo carries the control's origin through its parents into the client's coordinates.
    return {control->mapTo(client, QPoint()), control->size()};
}

// The client area is 8505 twips, 567 pixels, high; each listed control must lie wholly inside it
// with no two overlapping, and the mixed-signal controls must start below its bottom row.
TEST_F(Scope, OwnControlsInViewApartAndTheLogicAndFileControlsBelowIt)
{
    open();
    form->show();
    QCoreApplication::processEvents();
    const QWidget *client = form->centralWidget();
    const QRect view = client->rect();
    ASSERT_EQ(view.height(), 8505 / 15);

    // What the user sees and clicks: wholly in view, none over another.
    std::vector<const QWidget *> shown = {
        form->Command24, form->Command22, form->AutoMode, form->NormalMode, form->Light2,
        form->Acquisition.Label3, form->Acquisition.TriggerPositionScroll, form->SizeList, form->RateList,
        form->Persist, form->ClearScreen, form->Wide, form->Vectors, form->Command23,
        form->Command7, form->Command8, form->Command9, form->Command12, form->Command13, form->Command14,
        form->Label8, form->Display.XtoOCaption, form->Display.XtoOValue, form->Analog.FreqX,
        form->Display.XWindow, form->Command11, form->Command21, form->Analog.Wave8, form->Analog.YWindow,
        form->VScroll1, form->Ch1Offset, form->Label63};
    for (const QWidget *control : shown)
        EXPECT_TRUE(view.contains(onClient(control, client))) << control->metaObject()->className();
    // Each pair is checked once, i before j.
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j)
            EXPECT_FALSE(onClient(shown[i], client).intersects(onClient(shown[j], client))) << i << " over " << j;
    EXPECT_EQ(form->Command12->text(), QStringLiteral("T"));
    EXPECT_EQ(form->Command13->text(), QStringLiteral("X1"));
    EXPECT_EQ(form->Command14->text(), QStringLiteral("X2"));
    EXPECT_EQ(form->Display.XtoOCaption->text(), QStringLiteral("dX=X2-X1"));

    // The mixed-signal parts this window does not show lie wholly below it.
    std::vector<const QWidget *> outOfView = {form->Acquisition.Command1, form->Status, form->Acquisition.Progress,
                                              form->InstaMeasure, form->FileControl, form->Label7};
    // Adds all 8 logic traces and signal labels and all 32 trigger buttons.
    for (int i = 0; i < 8; ++i) {
        outOfView.push_back(form->Display.Wave[static_cast<size_t>(i)]);
        outOfView.push_back(form->SignalLabel[static_cast<size_t>(i)]);
    }
    for (int i = 0; i < 32; ++i)
        outOfView.push_back(form->Trig[static_cast<size_t>(i)]);
    for (const QWidget *control : outOfView)
        EXPECT_GT(onClient(control, client).top(), view.bottom()) << control->metaObject()->className();
}

} // namespace
