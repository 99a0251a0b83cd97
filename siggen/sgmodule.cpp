/*
 * Runs the signal generator's window on top of the shared analyzer module. Start-up overrides
 * choose the stored sample count and reset the controls, and the rate and size lists either
 * rescale the sample buffer or rebuild it. Command1Click starts or stops a generation, then
 * Timer1Timer polls the pod until it stops and hands off to EndGenerate. Editing commands change
 * the buffer through the shared EditState helpers, and each ends with RefreshDisplay, which passes
 * the buffer, the rate and the selection band to the waveform display. attachGenerator must run
 * before any handler, since window_ and display_ are dereferenced without checks.
 */
#include "sgmodule.h"

#include "capturesettings.h"
#include "colors.h"
#include "generatorrules.h"
#include "numtext.h"
#include "rescale.h"
#include "sgdialogs.h"
#include "sgform.h"
#include "wait.h"
#include "waveformtools.h"

#include <quelbpod/quelbpod.h>

#include <QApplication>
#include <algorithm>

namespace quelb::siggen {

using capturerun::Blue;
using capturerun::Cyan;
using capturerun::Green;
using capturerun::Red;
using toolkit::bgrColor;
using toolkit::selectAndRun;

namespace {
// Caption of the message boxes shown when a buffer of the chosen size cannot be allocated.
const QString Title = QStringLiteral("Quelb QV Signal Generator");
// In demo mode FillRateList uses this as MaxRateCode, before the listed rates are built from it.
constexpr uint8_t DemoRateCode = 247;

// The hourglass for as long as it lives.
class Hourglass {
public:
    Hourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Hourglass() { QApplication::restoreOverrideCursor(); }
    // Copying is deleted so that each wait cursor that is pushed is popped exactly once; Qt keeps
    // override cursors as a stack.
    Hourglass(const Hourglass &) = delete;
    Hourglass &operator=(const Hourglass &) = delete;
};
} // namespace

SGModule::SGModule(toolkit::Services &services) : WJModule(services, QStringLiteral("quelbwjsg")) {}

SGModule::~SGModule() = default;

void SGModule::attachGenerator(SGForm *form)
{
    window_ = form;
    // The style turns off sample values, captions the cursors "Cursors" and leaves the overview
    // caption empty; display_ stays null until this point, so RefreshDisplay cannot run earlier.
    display::DisplayStyle style;
    style.SampleValues = false;
    style.CursorsCaption = QStringLiteral("Cursors");
    style.CursorsColour = 0;
    style.OverviewCaption.clear();
    display_ = std::make_unique<display::WaveformDisplay>(form->Display, style);
}

uint8_t SGModule::StoredRateCode(double stored) const
{
    // Per the header, only the nine known rates map to a code.
    return numtext::knownRateCode(stored);
}

void SGModule::MakeStartBuffer()
{
    const double stored = settings().readNumber(QStringLiteral("NumberOfSamples"), QStringLiteral("1048576"));
    // The value is rounded half to even, then clamped into 0..MaxSamples before the cast, so a
    // stored number outside the int32 range never reaches static_cast. For example, 1048577.5
    // becomes 1048578 and 1048576.5 becomes 1048576.
    NumberOfSamples = static_cast<int32_t>(std::clamp(numtext::roundHalfEven(stored), 0.0, static_cast<double>(MaxSamples)));
    const Hourglass wait;
    MakeSampleBuffer();
}

void SGModule::ResetStartControls()
{
    // Selection back to sample 0 of signal 0, Select tool on, and start condition 0, which is
    // shown with the DontCare icon.
    SelectionStart = SelectionEnd = 0;
    SelectedChannel = 0;
    SelectTool = true;
    GenerateTrigger = 0;
    window_->TrigSetting[0]->setIcon(window_->DontCare);
}

void SGModule::StartUpDone()
{
    // Command22Click clears SelectTool, so start-up ends on the Zoom-and-Scroll tool even though
    // ResetStartControls set the Select tool.
    ZoomAllClick();
    Command22Click();
}

void SGModule::FillRateList()
{
    if (DemoMode)
        MaxRateCode = DemoRateCode;
    const std::vector<instrument::Rate> listed = instrument::listedRates(DemoMode, MaxRateCode);
    AddRateEntries(listed);
    // The rate is limited after the selection: a rate faster than the list shows no entry.
    SelectRateEntry(listed);
    RateCode = instrument::limitedRateCode(RateCode, MaxRateCode, listed);
}

void SGModule::RateListClick()
{
    const uint8_t code = instrument::rateCodeOfText(window_->RateList->currentText().toStdString());
    // Code 0 means the list text named no rate; choosing the current rate again asks nothing.
    if (code == 0 || code == RateCode)
        return;
    const QString question =
        QStringLiteral("Would you like your current waveform converted to maintain similar timing as shown?") +
        QStringLiteral(" Select Yes to convert this waveform to the new sample rate (Extra samples will be "
                       "discarded).  Select No to change the sample ") +
        QStringLiteral("rate but not scale the samples.");
    const toolkit::MessageAnswer answer = services().messageBox(window_, question, toolkit::MessageButtons::YesNo,
                                                                QStringLiteral("Scale Current Samples?"));
    {
        const Hourglass wait;
        toolkit::yieldOnce();
        // RescaleSamples reads the old RateCode, so the assignment below must come after it.
        // Answering No keeps the samples unchanged, and their shown timing changes with the rate.
        if (answer == toolkit::MessageAnswer::Yes)
            RescaleSamples(LogicBuffer, NumberOfSamples, numtext::rateMsps(RateCode), numtext::rateMsps(code));
        RateCode = code;
    }
    toolkit::yieldOnce();
    RefreshDisplay();
    // The new rate is saved only after the redraw, whichever answer was given.
    settings().writeNumber(QStringLiteral("Rate"), RateCode);
}

void SGModule::SizeListClick()
{
    if (!InitDone)
        return;
    const int index = window_->SizeList->currentIndex();
    // Index -1 means no entry is selected.
    if (index < 0)
        return;
    // Generation stops before RemakeBuffer because the running worker reads the old buffer.
    StopGeneration();
    bool made = false;
    {
        const Hourglass wait;
        made = RemakeBuffer(index);
    }
    if (!made)
        services().messageBox(window_, QStringLiteral("Can not allocate a buffer that big"),
                              toolkit::MessageButtons::Ok, Title);
    // Zoom All runs even when allocation failed, so the view matches whatever buffer is now
    // present.
    ZoomAllClick();
}

void SGModule::PodListClick()
{
    // Before InitDone nothing can be generating, so the stop is skipped.
    if (InitDone)
        StopGeneration();
    WJModule::PodListClick();
}

void SGModule::RateTestMenuClick()
{
    // The speed test runs only after any generation has stopped.
    StopGeneration();
    WJModule::RateTestMenuClick();
}

void SGModule::EndProgram()
{
    // The library's worker reads the buffer: it must end before the program does.
    if (Generating)
        StopCapture();
    WJModule::EndProgram();
}

// ---- generation ----

void SGModule::setStatus(uint32_t colour, const QString &caption)
{
    // Remembered so that Timer1Timer can step NextWaitingColour from the colour shown last.
    statusColour_ = colour;
    SetStatus(colour, caption);
}

void SGModule::StopGeneration()
{
    if (Generating)
        Command1Click();
}

void SGModule::Command1Click()
{
    SGForm &w = *window_;
    // Stop path: the timer is stopped first so no further poll runs, then EndGenerate stops the
    // pod and redraws.
    if (Generating) {
        w.Command1->setText(QStringLiteral("Generate"));
        Generating = false;
        w.Timer1.stop();
        EndGenerate();
        return;
    }
    w.Command1->setText(QStringLiteral("Stop"));
    Generating = true;
    setStatus(Cyan, QStringLiteral("Waiting for Trigger"));
    // Bit 7 follows the CLK Rise box. For example, trigger 2 with rising checked gives 0x82, and
    // unchecked gives 0x02.
    const uint8_t flags = FlagsByte(GenerateTrigger, w.CLKRise->isChecked());
    // Without a buffer nothing is sent; the first poll then ends the run.
    if (LogicBuffer != nullptr) {
        const auto length = static_cast<uint32_t>(NumberOfSamples);
        if (DemoMode)
            DemoData();
        else if (w.TLoop->checkState() == Qt::Checked)
            StartLoopGenerate(RateCode, flags, LogicBuffer, length, 1);
        else
            StartGenerate(RateCode, flags, LogicBuffer, length);
    }
    w.Progress->clear();
    // From here Timer1Timer polls until the pod reports it is not running or the library returns
    // an error.
    w.Timer1.start();
}

void SGModule::readStatus()
{
    if (DemoMode) {
        Status = DemoGenerateStatus(NumberOfSamples);
    } else {
        char breaks = 0, running = 0, triggered = 0, full = 0;
        // A nonzero LastResult ends the run at the next poll.
        LastResult = GenerateStatus(&breaks, &running, &triggered, &full);
        Status.StatusBreaks = static_cast<uint8_t>(breaks);
        Status.StatusRunning = static_cast<uint8_t>(running);
        Status.StatusTriggered = static_cast<uint8_t>(triggered);
        Status.StatusFull = static_cast<uint8_t>(full);
        // Outside demo mode the library reports no positions, so the span is the whole buffer and
        // the trigger sample is 0.
        Status.StatusStart = 0;
        Status.StatusEnd = NumberOfSamples;
        Status.TriggerSample = 0;
    }
    TriggerSample = 0;
    // Order matches StatusTexts: Breaks, Running, Triggered, Start, End, TriggerSample, Full.
    const std::array<int64_t, 7> values = {Status.StatusBreaks, Status.StatusRunning, Status.StatusTriggered,
                                           Status.StatusStart,  Status.StatusEnd,     Status.TriggerSample,
                                           Status.StatusFull};
    for (size_t i = 0; i < values.size(); ++i)
        StatusTexts[i] = QString::number(values[i]);
}

void SGModule::Timer1Timer()
{
    SGForm &w = *window_;
    readStatus();
    // Either condition ends polling, and both go through EndGenerate.
    if (Status.StatusRunning == 0 || LastResult != 0) {
        w.Timer1.stop();
        EndGenerate();
        return;
    }
    if (Status.StatusTriggered != 0)
        setStatus(Green, QStringLiteral("Triggered - Generating Data"));
    else
        setStatus(capturerun::NextWaitingColour(statusColour_), QStringLiteral("Waiting for Trigger"));
    // The bar only grows: earlier boxes stay.
    toolkit::PictureBox &bar = *w.Progress;
    // StatusFull is a percentage of the bar width; for example, a 200-pixel bar at 25 fills the 50
    // leftmost pixels.
    bar.box(0, 0, bar.width() * (Status.StatusFull / 100.0), bar.height(), bgrColor(Blue), true);
}

void SGModule::EndGenerate()
{
    SGForm &w = *window_;
    toolkit::PictureBox &bar = *w.Progress;
    // At the end the bar is drawn full whatever the last percentage was.
    bar.box(0, 0, bar.width(), bar.height(), bgrColor(Blue), true);
    setStatus(Red, QStringLiteral("Stopped"));
    if (!DemoMode)
        StopCapture();
    // The warning uses the status read last while running; it appears only when the pod was still
    // running and reported breaks.
    if (Status.StatusRunning != 0 && Status.StatusBreaks != 0)
        services().messageBox(
            window_,
            QStringLiteral("There was a break in the waveform.  You may want to reduce the sample rate to ensure "
                           "continuous samples.  Click the menu Setup|Sample Rate Test to determine your PC systems "
                           "maximum sample rate available."),
            toolkit::MessageButtons::Ok, QStringLiteral("PC to Pod Connection Failure"),
            toolkit::MessageIcon::Critical);
    DataValid = true;
    // Re-read after the stop so that Status and StatusTexts show the stopped state.
    readStatus();
    w.Command1->setText(QStringLiteral("Generate"));
    Generating = false;
    RefreshDisplay();
}

void SGModule::TrigSettingClick(int)
{
    // The index is ignored. Per the rules tests, the start condition cycles 0, Rise, Fall, High,
    // Low, DontCare and back to 0, and bit 7 is kept, so 0x80 steps to 0x81 through 0x84 and then
    // back to 0x80.
    GenerateTrigger = NextStartCondition(GenerateTrigger);
    window_->TrigSetting[0]->setIcon(window_->TriggerPicture(StartConditionPicture(GenerateTrigger)));
}

void SGModule::CLKRiseClick()
{
    // Only bit 7 changes, so the start condition in bits 0 to 6 survives either click.
    GenerateTrigger |= ClkRiseBit;
}

void SGModule::CLKFallClick()
{
    // ~ promotes to int, so the cast brings the mask back to 8 bits.
    GenerateTrigger &= static_cast<uint8_t>(~ClkRiseBit);
}

// ---- display ----

void SGModule::RefreshDisplay()
{
    display::DisplaySource source;
    source.LogicBuffer = LogicBuffer;
    source.NumberOfSamples = NumberOfSamples;
    source.RateCode = RateCode;
    source.TraceColors = TraceColors;
    // The display calls this with its current view and trace width. For example, at 4 pixels per
    // sample from sample 1000, selection 1002..1004 becomes columns 8..20; -1 as the channel
    // highlights every trace.
    display_->RefreshDisplay(*this, source, [this](const display::ViewState &view, int width) {
        const BandColumns band = SelectionColumns(view, SelectionStart, SelectionEnd, width);
        return display::SelectionBand{static_cast<double>(band.a), static_cast<double>(band.b),
                                      HighlightAllChannels ? -1 : SelectedChannel};
    });
}

void SGModule::Command22Click()
{
    // Every trace shows the horizontal-resize cursor while the Zoom-and-Scroll tool is active.
    for (toolkit::PictureBox *trace : window_->Display.Wave)
        trace->setCursor(Qt::SizeHorCursor);
    SelectTool = false;
}

void SGModule::Command15Click()
{
    // The worker streams from the buffer about to be freed.
    StopGeneration();
    // On failure the message box is shown, and Zoom All still runs.
    if (!MakeSampleBuffer())
        services().messageBox(window_, QStringLiteral("Can not allocate a buffer that big"),
                              toolkit::MessageButtons::Ok, Title);
    ZoomAllClick();
}

void SGModule::Command23Click()
{
    for (toolkit::PictureBox *trace : window_->Display.Wave)
        trace->setCursor(Qt::ArrowCursor);
    SelectTool = true;
}

void SGModule::Command24Click()
{
    // Per the edit tests, the samples are clamped to the buffer and taken in either order, only
    // the selected signal's bit changes, and Undo restores them.
    SetSelectionLevel(*this, NumberOfSamples, true);
    RefreshDisplay();
}

void SGModule::Command25Click()
{
    SetSelectionLevel(*this, NumberOfSamples, false);
    RefreshDisplay();
}

void SGModule::Command29Click()
{
    // Set before the redraw so the band covers all channels; CopySelection also sets it.
    HighlightAllChannels = true;
    RefreshDisplay();
    CopySelection(*this);
}

void SGModule::Command30Click()
{
    Undo();
    RefreshDisplay();
}

void SGModule::Command31Click()
{
    PasteAtSelection(*this, NumberOfSamples);
    // The all-channel highlight lasts for this one redraw only. Paste sets SelectionEnd to start
    // plus the copy length, for example 100 plus 10 gives 110.
    HighlightAllChannels = true;
    RefreshDisplay();
    HighlightAllChannels = false;
}

void SGModule::Command32Click()
{
    // Per the tests, the selection becomes 0..NumberOfSamples-1 and the selected signal is kept.
    SelectEntireWave(*this, NumberOfSamples);
    RefreshDisplay();
}

Clocks &SGModule::ClocksDialog()
{
    // Made once and owned here, so later calls return the same dialog object.
    if (!clocks_)
        clocks_ = std::make_unique<Clocks>(*this);
    return *clocks_;
}

Pulses &SGModule::PulsesDialog()
{
    if (!pulses_)
        pulses_ = std::make_unique<Pulses>(*this);
    return *pulses_;
}

void SGModule::Command26Click()
{
    ClocksDialog().show();
}

void SGModule::Command27Click()
{
    PulsesDialog().show();
}

void SGModule::CreateClockOnSelection(double period, bool invert)
{
    // With no buffer the span is empty, so CreateClock is given no samples.
    const std::span<uint8_t> pattern(LogicBuffer, LogicBuffer != nullptr ? static_cast<size_t>(NumberOfSamples) : 0);
    CreateClock(*this, pattern, period, SamplePeriodSeconds(numtext::rateMsps(RateCode)), invert);
    RefreshDisplay();
}

void SGModule::CreatePulseAtSelection(double duration, int unit, bool high)
{
    // Converts the duration, given in the stated unit, into sample positions from SelectionStart
    // at the current rate.
    const PulseSamples pulse = PulseAt(SelectionStart, duration, unit, numtext::rateMsps(RateCode));
    CreatePulse(*this, pulse.start, pulse.end, pulse.next, high);
    RefreshDisplay();
}

void SGModule::PrintMenuClick()
{
    PrintFormImage();
}

bool SGModule::BufferSearchable() const
{
    return !Capturing;
}

} // namespace quelb::siggen
