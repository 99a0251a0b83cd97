// The oscilloscope's acquisition, start-up, trigger, display and knobs.
#include "scope_fixture.h"

#include <QFile>
#include <cmath>

namespace {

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
}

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
    EXPECT_TRUE(all.contains("  Timer4:A\r\n  ") || all.contains("  Timer4:C\r"));
    EXPECT_TRUE(all.contains("  Acquire_Click:A\r"));
}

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
    module->Timer3Timer();
    EXPECT_TRUE(form->Acquisition.Command1->isEnabled());
    EXPECT_TRUE(form->Acquisition.Command1->isDefault());
    module->Timer4Timer();
    EXPECT_TRUE(module->Capturing);

    // Stop leaves the running capture alone and starts no other.
    module->Command24Click();
    EXPECT_EQ(form->Command24->text(), QStringLiteral("Run"));
    EXPECT_TRUE(module->Capturing);
    module->Timer1Timer();
    module->Timer4Timer();
    EXPECT_FALSE(module->Capturing);
}

TEST_F(Scope, TwelfthBrokenCaptureStepsTheRateDownOnce)
{
    open();
    form->RateList->setCurrentIndex(0);
    module->RateListClick();
    ASSERT_EQ(module->RateCode, 247);
    for (int i = 1; i <= 12; ++i) {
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

    module->HoldCaptureForChange();
    EXPECT_FALSE(module->Capturing);
    EXPECT_FALSE(module->Streaming);
    EXPECT_EQ(module->BrokenCaptureCount, 0);
    EXPECT_TRUE(form->Timer5.isActive());
    EXPECT_FALSE(form->Timer4.isActive());
    module->Timer5Timer();
    EXPECT_TRUE(form->Timer4.isActive());
    EXPECT_FALSE(form->Timer5.isActive());

    // Without an edge (a digital condition) the hold leaves the capture running.
    module->TriggerConditions[32] = 0;
    module->Acquire_Click();
    form->Timer1.stop();   // no poll ends it during the hold's wait
    module->HoldCaptureForChange();
    EXPECT_TRUE(module->Capturing);
    EXPECT_TRUE(pollToEnd());
}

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
    EXPECT_FALSE(module->FreeRunNext);
    EXPECT_TRUE(pollToEnd());
    EXPECT_NE(module->CaptureState.StatusTriggered, 0);
}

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

TEST_F(Scope, AutoSetupFindsTheTimeBaseVoltsAndMiddleOfASquare)
{
    auto pod = plug();
    pod->setAnalog(0, podsim::squareWave(0, 3.3, 1000));
    open();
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

TEST_F(Scope, AutoSetupOnDcGivesTheTimeBaseBackAndRunResumes)
{
    auto pod = plug();
    pod->setAnalog(0, podsim::dcVolts(1.0));
    open();
    const int volts = module->VoltsDivIndex;
    module->Command23Click();
    EXPECT_EQ(module->TimebaseIndex, 16);
    EXPECT_EQ(module->VoltsDivIndex, volts);
    EXPECT_EQ(form->VScroll1->value(), 10);
    EXPECT_TRUE(module->RunMode);
    EXPECT_TRUE(form->Timer4.isActive());
}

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
    EXPECT_EQ(module->TimebaseIndex, 17);
    EXPECT_DOUBLE_EQ(module->ScaleP, before / 2);
    EXPECT_NEAR(module->CenterSample, centre, 1);
    EXPECT_TRUE(module->ChangePending || form->Timer5.isActive());
}

} // namespace
