/*
 * Runs the oscilloscope's repeated acquisition as a set of timers around one capture at a time.
 * Acquire_Click starts a capture on the engine, or its demo, and Timer1 polls the status until the
 * pod stops, reports an error or something ends the capture. EndCapture then reads the final
 * status, puts the cursors back around the new trigger and redraws. Timer4 starts the next capture
 * while Run is on. Timer6 ends an Auto-mode wait and makes the next capture free-running.
 * HoldCaptureForChange pauses Run for a settle time before a setting changes, and Timers 1, 3, 4
 * and 5 share TimerBusy so none runs inside another.
 */
#include "scopemodule.h"

#include "colors.h"
#include "controls.h"
#include "numbertext.h"
#include "scopeform.h"
#include "scoperules.h"
#include "wait.h"

#include <quelbpod/quelbpod.h>

namespace quelb::scope {

using capturerun::Blue;
using capturerun::Cyan;
using capturerun::Green;
using capturerun::Red;
using toolkit::numberText;

// The post-trigger count comes from capturerun. When that count equals the whole capture, it is
// reduced by 65536 samples, so a 200000-sample capture gets 134464 instead of 200000.
uint32_t ScopePostTrigger(int32_t numberOfSamples, int prestorePercent)
{
    uint32_t post = capturerun::PostTriggerSamples(numberOfSamples, prestorePercent);
    if (static_cast<int64_t>(post) == numberOfSamples)
        post = static_cast<uint32_t>(numberOfSamples - 65536);
    return post;
}

// Gives the trigger level bar in counts. It uses channel 1's calibration when ChannelCode is the
// channel 1 code, and channel 2's for any other code.
uint32_t ScopeModule::levelCount() const
{
    const bool ch1 = ChannelCode == calibration::Ch1Code;
    return TriggerLevelCount(scopeForm().VScroll1->value(),
                             ch1 ? Calibration.Ch1VoltsPerCount : Calibration.Ch2VoltsPerCount,
                             ch1 ? Calibration.Ch1ZeroCount : Calibration.Ch2ZeroCount);
}

// Works as a toggle: a click while capturing ends the capture, and otherwise starts one. The
// button stays greyed until Timer3 re-enables it, so a quick second click cannot toggle again at
// once.
void ScopeModule::Acquire_Click()
{
    // A calibration capture is the one pod activity while it runs.
    if (CalibrationCapturing())
        return;
    ScopeForm &f = scopeForm();
    f.Acquisition.Command1->setEnabled(false);
    f.Timer3.start();
    log("Acquire_Click:A");
    ACL = numberText(GetActualCaptureLength());
    if (Capturing) {
        f.Acquisition.Command1->setText(QStringLiteral("Run"));
        f.Timer1.stop();
        log("Acquire_Click:EndCapture In");
        EndCapture();
        log("Acquire_Click:EndCapture Out");
        return;
    }
    log("Acquire_Click:B");
    // The distances are taken from the old trigger before the new capture moves it, so that
    // EndCapture can place the cursors at the same offsets.
    KeepCursorDistances();
    f.Acquisition.Command1->setText(QStringLiteral("Stop"));
    Capturing = true;
    BuildTriggerPatterns();
    statusColour_ = Cyan;
    SetStatus(Cyan, QStringLiteral("Waiting for Trigger"));
    const uint32_t post = ScopePostTrigger(NumberOfSamples, f.Acquisition.TriggerPositionScroll->value());
    if (DemoMode) {
        engine_.Demo();
    } else {
        const bool autoMode = f.AutoMode->isChecked();
        // A capture runs free only in Auto mode, and only right after Timer6 has timed out a wait.
        // That capture starts no timeout, so Timer6 cannot end it early.
        const bool freeRun = autoMode && FreeRunNext;
        if (autoMode) {
            f.Timer6.setInterval(AutoTimeoutMs(RateCode, NumberOfSamples));
            if (!freeRun)
                f.Timer6.start();
        }
        const capturerun::CaptureRequest r =
            mso::MixedSignalRequest(*this, CaptureFlags(TriggerConditions[32], freeRun, SecondsPerDiv), levelCount());
        // Cleared so that only the one capture after a timeout runs free.
        FreeRunNext = false;
        log("Acquire_Click:StartCapture In");
        // Set before Start. DrawScopeTrace reads the buffer only while Streaming is false, so a
        // redraw during the capture leaves the buffer alone.
        Streaming = true;
        engine_.Start(r, post);
        log("Acquire_Click:StartCapture Out");
    }
    f.Acquisition.Progress->clear();
    log("Acquire_Click:C");
    // Timer1 polls from here on; EndCapture stops it.
    f.Timer1.start();
}

// Stores the signed distance from the trigger to each cursor. For example, trigger 5000 and
// CursorX 4800 give 200; if the next trigger is 7000, EndCapture puts CursorX at 6800.
void ScopeModule::KeepCursorDistances()
{
    TriggerToCursorX = display::ToSample(static_cast<double>(TriggerSample) - CursorX);
    TriggerToCursorO = display::ToSample(static_cast<double>(TriggerSample) - CursorO);
}

void ScopeModule::readStatus()
{
    // A nonzero LastResult makes Timer1 end the capture.
    LastResult = engine_.Status(CaptureState);
}

void ScopeModule::pollStatus()
{
    if (DemoMode) {
        demoStatus();
        return;
    }
    log("Timer1:CaptureStatus In");
    readStatus();
    log("Timer1:CaptureStatus Out");
}

void ScopeModule::demoStatus()
{
    CaptureState = capturerun::DemoStatus(NumberOfSamples, scopeForm().Acquisition.TriggerPositionScroll->value());
}

void ScopeModule::showStatusValues()
{
    const bool triggered = CaptureState.StatusTriggered != 0;
    QLabel &lamp = *scopeForm().Light2;
    QPalette p = lamp.palette();
    p.setColor(QPalette::Window, triggered ? QColor(0, 255, 0) : QColor(255, 0, 0));
    lamp.setPalette(p);
}

// Draws a filled bar over this fraction of the width. Timer1 passes StatusFull as a percentage, so
// 40 fills 0.4 of the bar; EndCapture draws it full.
void ScopeModule::drawProgress(double fraction)
{
    toolkit::PictureBox &bar = *scopeForm().Acquisition.Progress;
    bar.box(0, 0, bar.width() * fraction, bar.height(), toolkit::bgrColor(Blue), true);
}

void ScopeModule::EndCapture()
{
    // The rate step below holds first; that hold must not stop this capture again.
    if (inEndCapture_)
        return;
    inEndCapture_ = true;
    ScopeForm &f = scopeForm();
    f.Timer6.stop();
    f.Timer1.stop();
    drawProgress(1.0);
    SetStatus(Red, QStringLiteral("Stopped"));
    ACL = numberText(GetActualCaptureLength());

    // A capture counts as broken when the pod still runs but reports breaks. NextBrokenCount
    // carries the count and says when to move the rate list to its next entry.
    const BrokenCaptureStep step =
        NextBrokenCount(BrokenCaptureCount, CaptureState.StatusRunning != 0 && CaptureState.StatusBreaks != 0);
    BrokenCaptureCount = step.count;
    if (step.stepDown) {
        // The check next > 0 skips the step when no entry is selected (index -1), and the last
        // entry has no next one. Selecting runs RateListClick, whose hold returns at once because
        // inEndCapture_ is set.
        const int next = f.RateList->currentIndex() + 1;
        if (next > 0 && next < f.RateList->count())
            toolkit::selectAndRun(f.RateList, next, [this] { RateListClick(); });
    }

    log("EndCapture: StopCapture In");
    if (!DemoMode)
        engine_.Stop();
    // From here on, DrawScopeTrace may read the buffer again.
    Streaming = false;
    log("EndCapture: StopCapture Out");
    DataValid = true;
    ScreenStart = 0;
    if (DemoMode)
        demoStatus();
    else
        readStatus();
    // The trigger of the capture on screen changes only here: the polls'
    // trigger belongs to a capture that is not drawn yet.
    TriggerSample = CaptureState.TriggerSample;
    showStatusValues();
    ValidSamples = DemoMode ? NumberOfSamples : engine_.ValidSamples(CaptureState, NumberOfSamples);
    engine_.Finish();

    // The kept distances saturate at the 32-bit limits (a view scrolled far
    // past the buffer): the positions are taken in double and saturated too.
    const double trigger = TriggerSample;
    CursorX = display::ToSample(trigger - TriggerToCursorX);
    CursorO = display::ToSample(trigger - TriggerToCursorO);
    // TriggerToCenter keeps the screen centre at a fixed offset from the trigger. Auto Setup sets
    // it to 0, which centres the view on the trigger.
    display::CenterDisplayOn(*this, display::ToSample(trigger - TriggerToCenter), f.Mso().Display().TraceWidth());
    f.Acquisition.Command1->setText(QStringLiteral("Run"));
    // This does nothing while EndingCapture is set. Ends made for a change, a timeout or an Auto
    // click therefore keep the old picture.
    RefreshDisplay();
    Capturing = false;
    f.Timer1.stop();
    // Command23Click waits for this count to change.
    ++endedCaptures_;
    inEndCapture_ = false;
}

// Marks a change as pending, so the next redraw wipes any persisted traces once. It pauses Run by
// stopping Timer4 and restarts Timer5. Timer5 restarts Timer4 once SettleMs have passed since the
// latest hold, so repeated holds keep pushing the resume back.
void ScopeModule::HoldCaptureForChange()
{
    ScopeForm &f = scopeForm();
    ChangePending = true;
    f.Timer4.stop();
    f.Timer5.stop();
    f.Timer5.setInterval(SettleMs);
    f.Timer5.start();
    lastHoldTick_ = services().tickMs();
    // The wait is skipped inside EndCapture, or while another hold is already waiting.
    if (!Capturing || inEndCapture_ || holding_)
        return;
    holding_ = true;
    // Gives a running capture up to 1000 ms of the program's clock to end by itself. If it is
    // still running after that, it is ended without a redraw, but only when TriggerConditions[32]
    // is nonzero.
    toolkit::waitUntil([this] { return !Capturing; }, 1000, [this] { return services().tickMs(); });
    if (TriggerConditions[32] != 0 && Capturing)
        EndCaptureForChange();
    holding_ = false;
}

void ScopeModule::EndCaptureForChange()
{
    // EndingCapture suppresses the redraw. Zeroing the breaks keeps an end made here out of the
    // broken-capture count.
    EndingCapture = true;
    CaptureState.StatusBreaks = 0;
    EndCapture();
    EndingCapture = false;
}

void ScopeModule::Timer1Timer()
{
    log("Timer1:A");
    if (TimerBusy) {
        log("Timer1:B");
        return;
    }
    TimerBusy = true;
    ScopeForm &f = scopeForm();
    pollStatus();
    showStatusValues();
    // The capture ends when the pod no longer runs or the status call failed. Otherwise the tick
    // only updates the status text and the progress bar.
    if (CaptureState.StatusRunning == 0) {
        f.Timer1.stop();
        log("Timer1:TRunning = False");
        EndCapture();
        log("Timer1:EndCpture Out");
    } else if (LastResult != 0) {
        f.Timer1.stop();
        log("ReturnVal <> 0");
        EndCapture();
        log("Timer1:EndCpture Out");
    } else {
        if (CaptureState.StatusTriggered != 0) {
            SetStatus(Green, QStringLiteral("Triggered - Storing Data"));
        } else {
            // The waiting colour is stepped on each tick, from the previous tick's colour.
            statusColour_ = capturerun::NextWaitingColour(statusColour_);
            SetStatus(statusColour_, QStringLiteral("Waiting for Trigger"));
        }
        drawProgress(CaptureState.StatusFull / 100.0);
    }
    TimerBusy = false;
}

void ScopeModule::Timer3Timer()
{
    log("Timer3:A");
    if (TimerBusy)
        return;
    TimerBusy = true;
    log("Timer3:B");
    ScopeForm &f = scopeForm();
    // Fires 1500 ms after Acquire_Click. If TimerBusy was set, the early return leaves this timer
    // running, so it tries again on the next tick.
    f.Timer3.stop();
    f.Acquisition.Command1->setEnabled(true);
    f.Acquisition.Command1->setDefault(true);
    TimerBusy = false;
}

void ScopeModule::Timer4Timer()
{
    log("Timer4:A");
    if (TimerBusy)
        return;
    TimerBusy = true;
    // The run cycle: every 100 ms it starts a capture when Run is on, start-up is done and no
    // capture is running.
    if (RunMode && InitDone) {
        log("Timer4:C");
        if (!Capturing)
            Acquire_Click();
        log("Timer4:D");
    } else {
        log(RunMode ? "Timer4:B2" : "Timer4:B1");
    }
    TimerBusy = false;
}

void ScopeModule::Timer5Timer()
{
    log("Timer5:A");
    if (TimerBusy)
        return;
    TimerBusy = true;
    log("Timer5:B");
    ScopeForm &f = scopeForm();
    // Run resumes once the program's clock has seen the whole settle time
    // since the last hold.
    const uint32_t since = services().tickMs() - lastHoldTick_;
    // Unsigned subtraction keeps the elapsed time right even when the tick counter wraps. If only
    // part of SettleMs has passed, Timer5 restarts for just the remainder.
    if (since < SettleMs) {
        f.Timer5.start(static_cast<int>(SettleMs - since));
    } else {
        f.Timer4.start();
        f.Timer5.stop();
    }
    TimerBusy = false;
}

void ScopeModule::Timer6Timer()
{
    log("Timer6:A");
    // Timer6 does not check TimerBusy. It ends the waiting capture without a redraw and makes the
    // next one free-running. With Run off, it starts that capture itself; with Run on, Timer4
    // starts it.
    FreeRunNext = true;
    if (Capturing) {
        pollStatus();
        EndingCapture = true;
        log("Timer6:EndCapture In");
        EndCapture();
        log("Timer6:EndCapture Out");
        EndingCapture = false;
    }
    scopeForm().Timer6.stop();
    log("Timer6:B");
    if (!RunMode)
        Acquire_Click();
    log("Timer6:C");
}

void ScopeModule::Command24Click()
{
    ScopeForm &f = scopeForm();
    RunMode = !RunMode;
    f.Command24->setText(RunMode ? QStringLiteral("Stop") : QStringLiteral("Run"));
    if (RunMode)
        f.Timer4.start();
    else
        f.Timer4.stop();
}

void ScopeModule::Command22Click()
{
    ScopeForm &f = scopeForm();
    // Single: the hold's Timer5 later restarts Timer4, which does nothing because RunMode is now
    // false. One capture then starts after a one-second delay.
    HoldCaptureForChange();
    f.Command24->setText(QStringLiteral("Run"));
    RunMode = false;
    f.Timer4.stop();
    Delay(1000);
    Acquire_Click();
}

void ScopeModule::Command1Click()
{
    // Acquire_Click toggles. If the hold left a capture running, this click ends it, and Timer4
    // starts the next one.
    HoldCaptureForChange();
    RunMode = true;
    scopeForm().Timer4.start();
    Acquire_Click();
}

void ScopeModule::AutoModeClick()
{
    // Ends a running capture without a redraw. The next Acquire_Click then reads the new Auto or
    // Normal choice.
    if (!Capturing)
        return;
    EndingCapture = true;
    EndCapture();
    EndingCapture = false;
}

} // namespace quelb::scope
