/*
 * Ties the oscilloscope module to its form and display, and handles the events outside the capture
 * cycle. attach must run before anything draws; until then RefreshDisplay does nothing. Most
 * setting handlers call HoldCaptureForChange first, which pauses Run and makes the next redraw
 * wipe persisted traces. Start-up arms the rising-edge trigger and starts Timer4's run cycle. Auto
 * Setup takes one capture, searches the timebases for one that shows a period, then sets the
 * level, offset and volts per division from the trace extremes.
 */
#include "scopemodule.h"

#include "analogscale.h"
#include "numtext.h"
#include "scopeform.h"
#include "scoperules.h"
#include "startuprules.h"
#include "wait.h"

#include <algorithm>
#include <span>

namespace quelb::scope {

namespace {
constexpr uint8_t Rise = instrument::TriggerCondition::Rise;
constexpr uint8_t Fall = instrument::TriggerCondition::Fall;
} // namespace

ScopeModule::ScopeModule(toolkit::Services &services)
    : MsoModule(services, QStringLiteral("quelbqvscope")), Log([&services] { return services.tickMs(); }),
      engine_(*this)
{
}

void ScopeModule::attach(ScopeForm *form)
{
    // After this, RefreshDisplay draws through the new ScopeDisplay.
    scope_ = form;
    display_ = std::make_unique<ScopeDisplay>(form->Mso().Display(), form->Display, form->Analog);
}

// ---------------------------------------------------------------- start-up and exit

void ScopeModule::BeginStartUp()
{
    Log.OpenDebugLog();
    log("Oscilloscope Start");
    BrokenCaptureCount = 0;
    TriggerToCenter = 0;
    EndingCapture = false;
    MsoModule::BeginStartUp();
}

void ScopeModule::StartUpDone()
{
    MsoModule::StartUpDone();
    // Runs after the base start-up. It arms the rising edge, and starting Timer4 begins Run at
    // once.
    TriggerConditions[32] = Rise;
    PaintTriggerButton(32);
    BuildTriggerPatterns();
    FreeRunNext = false;
    RunMode = true;
    TimerBusy = false;
    ScopeForm &f = scopeForm();
    f.Timer1.stop();
    f.Timer3.stop();
    f.Timer5.stop();
    f.Timer6.stop();
    f.Timer4.start();
}

void ScopeModule::EndProgram()
{
    if (Capturing) {
        ScopeForm &f = scopeForm();
        // Timer6 is left out of this list because EndCapture stops it.
        for (QTimer *t : {&f.Timer1, &f.Timer3, &f.Timer4, &f.Timer5})
            t->stop();
        EndCapture();
        Delay(500);
    }
    // Stops a calibration capture too.
    MsoModule::EndProgram();
}

// ---------------------------------------------------------------- trigger and Auto Setup

void ScopeModule::TrigClick(int index)
{
    HoldCaptureForChange();
    if (index < 32) {
        MsoModule::TrigClick(index);
        return;
    }
    // Cycles the edge condition, wrapping from Fall back to Rise. Choosing an edge resets all 32
    // logic conditions to DontCare.
    uint8_t next = static_cast<uint8_t>(TriggerConditions[32] + 1);
    if (next > Fall)
        next = Rise;
    TriggerConditions[32] = next;
    PaintTriggerButton(32);
    std::fill(TriggerConditions.begin(), TriggerConditions.begin() + 32, instrument::DontCare);
    for (int i = 0; i < 32; ++i)
        PaintTriggerButton(i);
}

void ScopeModule::PaintTriggerButton(int index)
{
    if (index < 32) {
        MsoModule::PaintTriggerButton(index);
        return;
    }
    ScopeForm &f = scopeForm();
    f.Trig32->setIcon(f.TriggerPicture(TriggerConditions[32]));
}

void ScopeModule::VScroll1Scroll()
{
    HoldCaptureForChange();
    if (Capturing)
        EndCapture();
    else
        RefreshDisplay();
}

void ScopeModule::VScroll1Change()
{
    QScrollBar &bar = *scopeForm().VScroll1;
    HoldCaptureForChange();
    // The bar is disabled during the change. yieldOnce lets pending events run before the capture
    // ends or the display redraws.
    bar.setEnabled(false);
    toolkit::yieldOnce();
    if (Capturing)
        EndCapture();
    else
        RefreshDisplay();
    bar.setEnabled(true);
}

void ScopeModule::Command23Click()
{
    // A second Auto Setup, or one during a calibration capture, is ignored.
    if (autoSetupRunning_ || CalibrationCapturing())
        return;
    autoSetupRunning_ = true;
    ScopeForm &f = scopeForm();
    const auto resume = [this, &f] {
        f.Command24->setText(QStringLiteral("Stop"));
        RunMode = true;
        f.Timer4.start();
        autoSetupRunning_ = false;
    };
    if (RunMode) {
        f.Command24->setText(QStringLiteral("Run"));
        RunMode = false;
        f.Timer4.stop();
        if (Capturing) {
            CaptureState.StatusBreaks = 0;   // ended here, not by the pod: never broken
            EndCapture();
        }
    }
    HoldCaptureForChange();
    // In Auto mode this capture runs free. In Normal mode it still waits for a trigger.
    FreeRunNext = true;
    Acquire_Click();
    // In Normal mode the capture waits for its trigger as long as it takes;
    // the window stays live, so the user ends it otherwise: a setting change,
    // the Auto option, the acquire button (which may start Run's next capture
    // at once) or the program's end. Waiting for this capture's end, not for
    // no capture at all, sees each of them.
    const uint32_t ends = endedCaptures_;
    if (Capturing)
        toolkit::waitUntil([this, ends] { return endedCaptures_ != ends || EndRequested(); }, -1,
                           [this] { return services().tickMs(); });
    if (EndRequested()) {
        autoSetupRunning_ = false;
        return;
    }

    const int remembered = TimebaseIndex;
    TriggerToCenter = 0;
    bool found = false;
    // Tries timebases from FinestTimebase down to 1. Each trial redraw sets TimebaseFits when a
    // period is found, and the first such timebase is kept.
    for (int i = mso::FinestTimebase; i >= 1 && !found; --i) {
        SetTimebase(i);
        TimebaseFits = false;
        RefreshDisplay();
        found = TimebaseFits;
    }
    if (!found) {
        SetTimebase(remembered);
        RefreshDisplay();
        resume();
        return;
    }
    // The trace's midpoint and span in volts. AutoSetupBar scales the midpoint to the level bar
    // (95) and to the offset bar (100).
    const float vmin = mso::CountToVolts(TraceMinCount), vmax = mso::CountToVolts(TraceMaxCount);
    const double d = vmax - vmin, mid = (vmin + vmax) / 2.0;
    f.VScroll1->setValue(AutoSetupBar(mid, 95));
    if (!f.AutoMode->isChecked()) {
        f.AutoMode->setChecked(true);
        AutoModeClick();
    }
    f.Ch1Offset->setValue(AutoSetupBar(mid, 100));
    VoltsDivIndex = AutoSetupVoltsIndex(d);
    DrawVoltsKnob(VoltsDivIndex);
    RefreshDisplay();
    // resume restarts Run whatever RunMode was before.
    resume();
}

// ---------------------------------------------------------------- lists

QString ScopeModule::SizeEntryText(int entry) const
{
    return QString::fromStdString(scope::SizeEntryText(entry));
}

int ScopeModule::SizeEntryCount() const
{
    int count = 0;
    // Counts whole multiples of 100000 up to MaxSamples; 450000 gives 4.
    while ((count + 1) * 100000.0 <= MaxSamples)
        ++count;
    return count;
}

int ScopeModule::SizeEntryOfSamples(int32_t samples) const
{
    // The inverse mapping: 300000 gives entry 2, and fewer than 100000 gives -1.
    return samples / 100000 - 1;
}

int32_t ScopeModule::SizeEntrySamples(int index) const
{
    return scope::SizeEntrySamples(index);
}

std::span<const mso::SpeedStep> ScopeModule::SpeedTestSteps() const
{
    // Every speed step except the first.
    return std::span(mso::SpeedSteps).subspan(1);
}

void ScopeModule::RateListClick()
{
    HoldCaptureForChange();
    WJModule::RateListClick();
    // SetTimebase recomputes the zoom for the new rate while keeping the knob's seconds per
    // division.
    SetTimebase(TimebaseIndex);
}

void ScopeModule::PodListClick()
{
    if (!InitDone)
        return;
    HoldCaptureForChange();
    // The capture ends without a redraw before the pod is reopened.
    if (Capturing)
        EndCaptureForChange();
    ReopenSelectedPod();
}

void ScopeModule::RateTestMenuClick()
{
    if (DemoMode || SpeedTestRunning())
        return;
    QWidget *owner = &scopeForm();
    // The Speed Test is refused while Run is on or a capture is running.
    if (RunMode || Capturing) {
        services().messageBox(owner,
                              QStringLiteral("Stop the Oscilloscope by pressing the STOP button before running the "
                                             "Speed Test"));
        return;
    }
    if (services().messageBox(owner, QStringLiteral("Do you want to run the Speed Test?"),
                              toolkit::MessageButtons::YesNo, QStringLiteral("Quelb QV Spped Test")) !=
        toolkit::MessageAnswer::Yes)
        return;
    RunSpeedTest();
    FillRateAndSizeLists();
}

// ---------------------------------------------------------------- display

void ScopeModule::RefreshDisplay()
{
    if (display_ == nullptr || SuppressRedraw)
        return;
    display_->RefreshDisplay(*this);
}

void ScopeModule::ClearScreenClick()
{
    scopeForm().Analog.Wave8->clear();
}

void ScopeModule::SetTimebase(int index)
{
    TimebaseIndex = index;
    DrawTimebaseKnob(index);
    if (const std::optional<double> seconds = mso::SecondsPerDivOf(index))
        SecondsPerDiv = *seconds;
    const int w = scopeForm().Analog.Wave8->width();
    const float division = static_cast<float>(w / 10.0);
    // Zoom in samples per pixel. For example, a 500-column trace gives 50-pixel divisions, and
    // 1e-3 s/div at 1e6 samples/s gives 1000 samples per division, so 20 samples per pixel.
    const double zoom = SecondsPerDiv * numtext::samplesPerSecond(RateCode) / division;
    // The centre sample is taken before ScaleP changes, so the view stays centred on it.
    const int32_t keep = display::ToSample(ScaleP * w / 2.0 + ScreenStart);
    // Stored as numtext's text form of the zoom read back.
    ScaleP = numtext::val(numtext::str(zoom));
    SubScale = 0;
    display::ReadZoomMirrors(*this);
    display::CenterDisplayOn(*this, keep, scopeForm().Mso().Display().TraceWidth());
    RefreshDisplay();
}

// ---------------------------------------------------------------- held handlers

void ScopeModule::Ch1OffsetChange()
{
    HoldCaptureForChange();
    RefreshDisplay();
}

void ScopeModule::WaveMouseDownEvent(int index, int button, double x, double y)
{
    HoldCaptureForChange();
    MsoModule::WaveMouseDownEvent(index, button, x, y);
}

void ScopeModule::ResizeHold()
{
    // Resizes hold the capture only after start-up and attach.
    if (InitDone && scope_ != nullptr)
        HoldCaptureForChange();
}

} // namespace quelb::scope
