/*
 * Implements the mixed-signal oscilloscope's module on top of the logic analyzer's: the analog
 * buffer, the analog trigger, the channel and cursor controls, and the two knobs. The start-up
 * overrides reset the analog state, light the pod lamp and make the stored-size buffers.
 * FinishStartUp then loads the calibration, draws both knobs and selects CH1. Timer2Timer
 * enumerates pods and on a change either reruns the start-up or drops to demo mode. Knob drags
 * become knob positions; DrawKnob draws them and SetTimebase recomputes ScaleP and re-centres the
 * view. Most handlers end in RefreshDisplay, which does nothing before attach or while
 * SuppressRedraw is set.
 */
#include "msomodule.h"

#include "analogrenderers.h"
#include "analogscale.h"
#include "capturesettings.h"
#include "colors.h"
#include "controls.h"
#include "msoform.h"
#include "numbertext.h"
#include "numtext.h"
#include "startuprules.h"
#include "wait.h"

#include <quelbpod/quelbpod.h>

#include <QCoreApplication>
#include <algorithm>
#include <array>

namespace quelb::mso {

using toolkit::numberText;
using toolkit::selectAndRun;

namespace {
constexpr uint32_t Red = 0xFF;
constexpr uint8_t DemoRateCode = 167;     // 16 Msps
// The last entry of the rate-code table; the speed test falls back to it when no step passes.
constexpr uint8_t SlowestRateCode = numtext::kRateCodes.back(); // 1 Msps

// The knob position under a point of the knob picture (twips).
int KnobPositionUnder(const toolkit::PictureBox &knob, double x, double y, int positions)
{
    // The picture's size is turned from pixels into twips so it is in the same unit as x and y.
    return KnobPositionAt(x, y, knob.width() * toolkit::TwipsPerPixel, knob.height() * toolkit::TwipsPerPixel,
                          positions);
}

// A knob of `positions` stops, usable where the scale has a setting, a
// third of its picture's width in size.
template <typename Setting>
KnobState MakeKnob(int positions, Setting settingOf, const toolkit::PictureBox &picture, int colour)
{
    KnobState knob;
    knob.positions = positions;
    // One flag per stop, set only where the scale has a setting; positions must not exceed the 24
    // entries of enabled.
    for (int i = 0; i < positions; ++i)
        knob.enabled[static_cast<size_t>(i)] = settingOf(i).has_value();
    // A third of the width in twips, rounded half to even: a picture 1215 twips wide gives a size
    // of 405.
    knob.size = numtext::roundHalfEven(picture.width() * toolkit::TwipsPerPixel / 3.0);
    knob.colour = colour;
    return knob;
}

int16_t toInt16(double value)
{
    // Rounds half to even, then clamps to the int16 range: 2.5 gives 2 and 40000.4 gives 32767.
    return static_cast<int16_t>(std::clamp(numtext::roundHalfEven(value), -32768.0, 32767.0));
}
} // namespace

MsoModule::MsoModule(toolkit::Services &services, const QString &programName)
    : WJModule(services, programName)
{
    ScaleP = 0;
    FractionalZoom = true;
}

void MsoModule::attach(MsoForm *form)
{
    // The base attaches first, then the typed pointer is kept; until then mso_ is null and
    // RefreshDisplay returns at once.
    WJModule::attach(form);
    mso_ = form;
}

void MsoModule::ShowPodLamp(bool podOpen)
{
    MsoForm &f = msoForm();
    toolkit::setBackColor(f.Light, toolkit::bgrColor(podOpen ? 0xFF00 : 0xFF));
    f.Light->setBackColor(toolkit::bgrColor(podOpen ? 0xFF00 : 0xFF));
    f.DemoOn->setText(podOpen ? QStringLiteral("Quelb OK") : QStringLiteral("No Quelb"));
    f.DemoOn->setStyleSheet(podOpen ? QStringLiteral("color: black") : QStringLiteral("color: #ff0000"));
}

bool MsoModule::MakeSampleBuffer()
{
    FreeBuffers();
    // If this allocation fails, LogicBufferSamples stays 0, so readers see no samples.
    LogicBuffer = MakeBuffer16(static_cast<uint32_t>(NumberOfSamples));
    // Two bytes per sample while capturing; once a capture has stopped (or a
    // file or demo data filled it) the logic bytes are the first
    // NumberOfSamples bytes, which is what the secondary windows read.
    LogicBufferSamples = LogicBuffer ? NumberOfSamples : 0;
    // Tested before the scope buffer is made, so both allocations are tried even when the first
    // fails; the result is true only if both buffers exist.
    const bool logicMade = BufferMade(LogicBuffer);
    ScopeBuffer = MakeBufferScope(static_cast<uint32_t>(NumberOfSamples));
    return BufferMade(ScopeBuffer) && logicMade;
}

void MsoModule::FreeBuffers()
{
    // The 16-bit buffer's free also frees the library's current analog
    // buffer; freeing ours by name as well covers a pair made only in part.
    DeleteBuffer16(LogicBuffer);
    DeleteBuffer(ScopeBuffer);
    // Nulled after the frees so that a later FreeBuffers or MakeSampleBuffer sees no buffers.
    LogicBuffer = nullptr;
    LogicBufferSamples = 0;
    ScopeBuffer = nullptr;
}

void MsoModule::BeginStartUp()
{
    // Timer2Timer stays idle while this count is 0, so a pod found before the first start-up
    // cannot start a second one.
    ++StartUps;
    // LevelHairlineShown is cleared so that the first hairline on the fresh trace is not drawn as
    // an erase of an old one.
    SuppressRedraw = LevelHairlineShown = false;
    ShowXCursors = ShowYCursors = TriggerLevelChanged = false;
    // The switch names what a click does: the cursors start hidden.
    msoForm().Command21->setText(QStringLiteral("On"));
}

void MsoModule::ShowStartPod()
{
    ShowPodLamp(!DemoMode);
}

uint8_t MsoModule::StoredRateCode(double stored) const
{
    return numtext::knownRateCode(stored);
}

int32_t MsoModule::MaxSamplesOf(uint32_t maxBufferSize) const
{
    return MsoMaxSamples(maxBufferSize);
}

void MsoModule::MakeStartBuffer()
{
    // The stored count, or 1048576 if none is stored, checked by StoredSampleCount against
    // MaxSamples.
    NumberOfSamples = StoredSampleCount(
        settings().readNumber(QStringLiteral("NumberOfSamples"), QStringLiteral("1048576")), MaxSamples);
    MakeSampleBuffer();
}

void MsoModule::ResetStartControls()
{
    TrigValidMode = 0;
    ClockEdgeMode = 0;
}

void MsoModule::FinishStartUp()
{
    Calibration = calibration::LoadCalibration(DemoMode);
    InitVoltsKnob();
    DrawVoltsKnob(VoltsDivIndex);
    InitTimebaseKnob();
    SetTimebase(TimebaseIndex);
    // ChannelCode is still 0 here, so SelectChannel does not return early: it clears the analog
    // data and shows CH1.
    Command15Click();
    toolkit::yieldOnce();
    RefreshDisplay();
}

void MsoModule::RunSpeedTest()
{
    // Demo mode skips the test and takes the demo rate as both the current rate and the maximum.
    if (DemoMode) {
        MaxRateCode = RateCode = DemoRateCode;
        return;
    }
    // One test at a time, and none beside a calibration capture.
    if (speedTestRunning_ || CalibrationCapturing())
        return;
    speedTestRunning_ = true;
    // The test streams from the pod: nothing may replace the pod or the buffers meanwhile.
    MsoForm &f = msoForm();
    // These stay disabled until the test ends, so no pod or size change can swap the pod or
    // buffers during it.
    f.RateTestMenu->setEnabled(false);
    f.SizeList->setEnabled(false);
    f.PodList->setEnabled(false);
    SetStatus(Red, QStringLiteral("Running Speed Test"));
    toolkit::yieldOnce();
    SetStatus(Red, QStringLiteral("Running Speed Test"));
    MaxRateCode = 0;
    // Stops at the first step whose TestIt16 returns that step's own code; that code becomes
    // MaxRateCode.
    for (const SpeedStep &step : SpeedTestSteps()) {
        f.Status->setText(QString::fromLatin1(step.caption));
        toolkit::yieldOnce();
        if (TestIt16(step.code) == step.code) {
            MaxRateCode = step.code;
            break;
        }
    }
    if (MaxRateCode == 0)
        MaxRateCode = SlowestRateCode;
    settings().writeNumber(QStringLiteral("MaxRate"), MaxRateCode);
    settings().writeNumber(QStringLiteral("Rate"), RateCode);
    f.RateTestMenu->setEnabled(true);
    f.SizeList->setEnabled(true);
    f.PodList->setEnabled(true);
    FillRateAndSizeLists();
    SetStatus(Red, QStringLiteral("Finished"));
    speedTestRunning_ = false;
}

void MsoModule::EndProgram()
{
    // Set first, so that polling loops see the program ending before the capture is stopped.
    endRequested_ = true;
    if (calibrationCapture_)
        StopCapture16();
    if (Capturing) {
        capturerun::CaptureRun &run = msoForm().Mso().Run();
        // The capture timer is stopped before EndCapture, so no further tick can poll the ended
        // capture; the 500 ms delay follows before the program ends.
        run.Timer1().stop();
        run.EndCapture();
        Delay(500);
    }
    services().endProgram();
}

void MsoModule::RefreshDisplay()
{
    if (SuppressRedraw || mso_ == nullptr)
        return;
    msoForm().Mso().Display().RefreshDisplay(*this);
}

calibration::ScopeCorrection MsoModule::ChannelCorrection() const
{
    return calibration::CalibrateScopeArguments(Calibration, ChannelCode);
}

void MsoModule::Timer2Timer()
{
    WriteDebugLog(QStringLiteral("Timer 2:"));
    // One owner of pod activity: a start-up, speed test, capture or reading
    // in progress keeps the watch out, and so does the Load's start-up not
    // yet run (a pod found before it would get a second start-up and buffers).
    if (StartUps == 0 || Capturing || toolkit::LongOperation::running())
        return;
    const bool was = InitDone;
    // -1 means a pod on a full-speed port; any other count sets InitDone to whether a pod is
    // present.
    const int32_t n = NewEnumeratePods(nullptr);
    WriteDebugLog(QStringLiteral("Timer 2: Number of Pods") + numberText(n));
    if (n == -1)
        FullSpeedPodFound();
    else
        InitDone = n > 0;
    // Only a change acts: false to true reruns the start-up, true to false falls back to demo. For
    // example, was true and n == -1 clears InitDone after the warning, so the program drops to
    // demo mode.
    if (!was && InitDone) {
        WriteDebugLog(QStringLiteral("Timer 2: Init New Pod"));
        RestartForNewPod();
    } else if (was && !InitDone) {
        FallBackToDemo();
    }
}

void MsoModule::FullSpeedPodFound()
{
    // Cleared so that Timer2Timer treats a full-speed pod as no pod.
    InitDone = false;
    services().messageBox(&msoForm(), QStringLiteral("Quelb QV detected on a USB Full-Speed port.  It will only "
                                                     "work on a USB 2.0 High Speed port."));
}

void MsoModule::RestartForNewPod()
{
    // The old buffers are freed before InitializeInstrument, which runs the start-up again for the
    // new pod.
    FreeBuffers();
    InitializeInstrument();
}

void MsoModule::FallBackToDemo()
{
    PrintOutput(QStringLiteral("InitFailed"));
    ShowPodLamp(false);
    DemoMode = true;
    DataValid = false;
    msoForm().PodList->clear();
    msoForm().PodList->addItem(QStringLiteral("Demo"));
    // The list now holds only "Demo"; selecting it and running PodListClick puts the program in
    // demo mode through the usual pod path.
    selectAndRun(msoForm().PodList, 0, [this] { PodListClick(); });
}

void MsoModule::Command20Click()
{
    // Eight rows of 16 bytes cover EEPROM addresses 0 to 127; each byte is printed in hex followed
    // by a space.
    for (uint32_t row = 0; row < 8; ++row) {
        std::array<uint8_t, 256> bytes{};
        ReadEEPROM(16 * row, 16, bytes.data());
        QString line;
        for (int i = 0; i < 16; ++i)
            line += QString::fromStdString(numtext::hex(bytes[static_cast<size_t>(i)])) + QLatin1Char(' ');
        PrintOutput(line);
    }
}

void MsoModule::SizeListClick()
{
    // The hold runs first, and a running capture ends, before the base handler changes the size.
    HoldForChange();
    if (Capturing)
        EndCaptureForChange();
    WJModule::SizeListClick();
}

void MsoModule::InternalCLKClick()
{
    msoForm().RateList->setEnabled(true);
    RefreshDisplay();
}

void MsoModule::TrigClick(int index)
{
    // Indexes 0 to 31 are logic triggers; index 32 is the analog edge trigger, button Trig32.
    if (index < 32) {
        WJModule::TrigClick(index);
        return;
    }
    TriggerConditions[32] = NextAnalogTrigger(TriggerConditions[32]);
    PaintTriggerButton(32);
    // A non-zero analog edge trigger resets all 32 logic conditions to DontCare and repaints their
    // buttons.
    if (TriggerConditions[32] != 0) {
        std::fill(TriggerConditions.begin(), TriggerConditions.begin() + 32, instrument::DontCare);
        for (int i = 0; i < 32; ++i)
            PaintTriggerButton(i);
    }
}

QString MsoModule::SizeEntryText(int entry) const
{
    return numberText(entry) + QStringLiteral(" M");
}

int MsoModule::TriggerButtonCount() const
{
    return 33;
}

void MsoModule::PaintTriggerButton(int index)
{
    if (index < 32) {
        WJModule::PaintTriggerButton(index);
        return;
    }
    MsoForm &f = msoForm();
    const uint8_t mode = TriggerConditions[32];
    // Mode 1 shows the Rise icon, mode 2 Fall, and any other value DontCare.
    f.Trig32->setIcon(mode == 1 ? f.Rise : (mode == 2 ? f.Fall : f.DontCare));
}

int16_t MsoModule::TraceHeight() const
{
    return toInt16(msoForm().Analog.Wave8->height());
}

float MsoModule::OffsetVolts() const
{
    // The bar counts tenths of a volt: a value of 25 gives 2.5 V.
    return static_cast<float>(msoForm().Ch1Offset->value() / 10.0);
}

void MsoModule::Ch1OffsetChange()
{
    RefreshDisplay();
}

void MsoModule::VScroll1Change()
{
    TriggerLevelChanged = true;
    RefreshDisplay();
}

void MsoModule::SelectChannel(int channel)
{
    // Choosing the channel already shown does nothing and keeps its samples.
    if (ChannelCode == (channel == 1 ? calibration::Ch1Code : calibration::Ch2Code))
        return;
    ClearScopeData();
    ShowChannel(channel);
}

void MsoModule::ShowChannel(int channel)
{
    const bool ch1 = channel == 1;
    // CH2 takes the colour value this file names Red; CH1 takes the value that also marks an open
    // pod on the lamp.
    ScopeTraceColor = ch1 ? 0xFF00 : 0xFF;
    ChannelCode = ch1 ? calibration::Ch1Code : calibration::Ch2Code;
    MsoForm &f = msoForm();
    f.SignalLabel8->setText(ch1 ? QStringLiteral("CH 1") : QStringLiteral("CH 2"));
    toolkit::setBackColor(f.SignalLabel8, toolkit::bgrColor(ScopeTraceColor));
    RefreshDisplay();
}

void MsoModule::Command15Click()
{
    SelectChannel(1);
}

void MsoModule::Command19Click()
{
    SelectChannel(2);
}

void MsoModule::Command11Click()
{
    ShowYCursors = !ShowYCursors;
    // The button names what the next click does: "Off" while the cursors are shown.
    msoForm().Command11->setText(ShowYCursors ? QStringLiteral("Off") : QStringLiteral("On"));
    RefreshDisplay();
}

void MsoModule::CentreOnVolts(float volts)
{
    // The bar holds -10 V to 10 V: a cursor further out centres as far as it goes.
    msoForm().Ch1Offset->setValue(static_cast<int>(std::clamp(numtext::roundHalfEven(volts * 10.0), -100.0, 100.0)));
}

void MsoModule::Command6Click()
{
    CentreOnVolts(CursorY1);
}

void MsoModule::Command10Click()
{
    CentreOnVolts(CursorY2);
}

void MsoModule::YWindowMouseDown(int button, double y)
{
    ShowYCursors = true;
    msoForm().Command11->setText(QStringLiteral("Off"));
    // The row is rounded and turned into volts with the current volts/division, offset and trace
    // height. Bit 1 of button, the left button, sets Y1; any other button sets Y2.
    const auto row = static_cast<int32_t>(numtext::roundHalfEven(y));
    const float volts = ScreenYToVolts(row, VoltsPerDiv, OffsetVolts(), TraceHeight(), VerticalDivisions);
    if (button & 1)
        CursorY1 = volts;
    else
        CursorY2 = volts;
    RefreshDisplay();
}

void MsoModule::YWindowMouseMove(double y)
{
    toolkit::PictureBox &trace = *msoForm().Analog.Wave8;
    const int16_t row = toInt16(y);
    // Invert mode makes a second line on the same row erase the first. The previous hairline is
    // redrawn to remove it, then the new one is drawn and its row kept.
    trace.setDrawMode(toolkit::PictureBox::DrawMode::Invert);
    trace.setPenWidth(1);
    trace.setDotted(false);
    if (LevelHairlineShown)
        trace.line(0, LevelHairlineY, trace.width(), LevelHairlineY, Qt::white);
    trace.line(0, row, trace.width(), row, Qt::white);
    trace.setDrawMode(toolkit::PictureBox::DrawMode::Copy);
    LevelHairlineY = row;
    LevelHairlineShown = true;
}

void MsoModule::InitVoltsKnob()
{
    VoltsKnob = MakeKnob(VoltsKnobPositions, VoltsPerDivOf, *msoForm().Picture1, 10);
    VoltsDivIndex = 7;
}

void MsoModule::InitTimebaseKnob()
{
    TimebaseKnob = MakeKnob(TimebaseKnobPositions, SecondsPerDivOf, *msoForm().Picture3, 9);
    TimebaseIndex = 16;
}

void MsoModule::PlayClickSound()
{
    // The click sounds only when a pod is present.
    if (InitDone)
        services().playSound(QCoreApplication::applicationDirPath() + QStringLiteral("/click.wav"));
}

void MsoModule::DrawKnob(bool timebase, int index)
{
    KnobState &knob = timebase ? TimebaseKnob : VoltsKnob;
    // An index outside the knob or on a disabled stop is ignored: no drawing, and no index
    // changes.
    if (index < 0 || index >= knob.positions || !knob.enabled[static_cast<size_t>(index)])
        return;
    PlayClickSound();
    MsoForm &f = msoForm();
    const KnobRenderer renderer{knob.positions, knob.size, knob.radius, knob.colour};
    toolkit::PictureBox &picture = timebase ? *f.Picture3 : *f.Picture1;
    // Ticks are drawn at offset 0, then at 0.5 after 50 ms. Only the timebase knob redraws its
    // ring, Picture4, before the pointer.
    renderer.DrawTicks(picture, 0);
    Delay(50);
    renderer.DrawTicks(picture, 0.5);
    if (timebase)
        renderer.DrawRing(*f.Picture4, knob.enabled);
    renderer.DrawPointer(picture, index);
    knob.last = index;
    (timebase ? TimebaseIndex : VoltsDivIndex) = index;
}

void MsoModule::DrawVoltsKnob(int index)
{
    DrawKnob(false, index);
    // Read from VoltsDivIndex, which DrawKnob leaves unchanged for a rejected index, so
    // VoltsPerDiv stays consistent with the knob.
    if (auto volts = VoltsPerDivOf(VoltsDivIndex))
        VoltsPerDiv = *volts;
}

void MsoModule::DrawTimebaseKnob(int index)
{
    DrawKnob(true, index);
}

void MsoModule::SetTimebase(int index)
{
    const std::optional<double> secondsPerDiv = SecondsPerDivOf(index);
    if (!secondsPerDiv)
        return;
    TimebaseIndex = index;
    DrawTimebaseKnob(index);
    const int w = msoForm().Mso().Display().TraceWidth();
    ScaleP = SamplesPerPixelOf(*secondsPerDiv, RateCode, msoForm().Analog.Wave8->width());
    SubScale = 0;
    // The sample at the middle of the trace is worked out under the old zoom, before the mirrors
    // are read again. For example, w 800, 2 samples per pixel and ScreenStart 1000 give 1800,
    // which CenterDisplayOn keeps in the middle.
    const int32_t centre = display::ToSample(w / 2.0 * FractionalSamplesPerPixel + ScreenStart);
    display::ReadZoomMirrors(*this);
    display::CenterDisplayOn(*this, centre, w);
    RefreshDisplay();
}

void MsoModule::ZoomInClick()
{
    // No next index at the end of the scale: the click does nothing.
    if (const std::optional<int> next = ZoomInIndex(TimebaseIndex))
        SetTimebase(*next);
}

void MsoModule::ZoomOutClick()
{
    if (const std::optional<int> next = ZoomOutIndex(TimebaseIndex))
        SetTimebase(*next);
}

void MsoModule::VoltsKnobMouseMove(double x, double y)
{
    if (!VoltsKnob.dragging || VoltsKnob.busy)
        return;
    // busy keeps a move that arrives while one is being handled from starting another. Redrawing
    // happens only when the position under the pointer changes.
    VoltsKnob.busy = true;
    const int index = KnobPositionUnder(*msoForm().Picture1, x, y, VoltsKnob.positions);
    if (index != VoltsKnob.last) {
        HoldForChange();
        DrawVoltsKnob(index);
        RefreshDisplay();
    }
    VoltsKnob.busy = false;
}

void MsoModule::TimebaseKnobMouseMove(double x, double y)
{
    if (!TimebaseKnob.dragging || TimebaseKnob.busy)
        return;
    TimebaseKnob.busy = true;
    const int index = KnobPositionUnder(*msoForm().Picture3, x, y, TimebaseKnob.positions);
    // The timebase knob also skips disabled stops here, before the hold and SetTimebase.
    if (TimebaseKnob.enabled[static_cast<size_t>(index)] && index != TimebaseKnob.last) {
        HoldForChange();
        SetTimebase(index);
    }
    TimebaseKnob.busy = false;
}

} // namespace quelb::mso
