/*
 * Sets up and reconfigures the instrument: lists and opens a pod, falling back to demo mode;
 * chooses the sample rate from the stored setting, a speed test or a default; allocates the sample
 * buffer; and fills the rate and size lists and the trigger buttons. InitializeInstrument runs
 * these steps in order while holding a long operation, and sets InitDone last so the list click
 * handlers ignore the selections made during start-up. The handlers share RateCode, MaxRateCode,
 * NumberOfSamples, LogicBuffer, DemoMode and TriggerConditions, and persist rate and size through
 * settings_. Capturing and long operations block pod changes, speed tests and buffer remakes.
 */
#include "wjmodule.h"

#include "captureview.h"
#include "colors.h"
#include "form1.h"
#include "numbertext.h"
#include "wait.h"

#include <quelbpod/quelbpod.h>

#include <algorithm>

namespace quelb::instrument {

using toolkit::numberText;
using toolkit::restoreSelection;
using toolkit::selectAndRun;

namespace {
// Passed through bgrColor, so the low byte is the red component.
constexpr uint32_t Red = 0xFF;
constexpr int PodIdListSize = 257;
// 2^20 samples, the size every start-up asks for.
constexpr int32_t StartSamples = 1048576;
constexpr uint8_t DemoRateCode = 247;
constexpr uint8_t DefaultRateCode = 27; // 2 Msps
} // namespace

WJModule::WJModule(toolkit::Services &services, const QString &programName)
    : services_(services), settings_(programName)
{
}

void WJModule::PrintOutput(const QString &line)
{
    OutputLog << line;
    form_->Output->print(line);
}

void WJModule::SetStatus(uint32_t colour, const QString &caption)
{
    toolkit::setBackColor(form_->Status, toolkit::bgrColor(colour));
    form_->Status->setText(caption);
}

void WJModule::Delay(int ms)
{
    toolkit::waitMs(ms, [this] { return services_.tickMs(); });
}

void WJModule::OpenPod(uint32_t id)
{
    // The library returns nonzero when the pod opens; zero switches to demo mode.
    LastResult = InitializeQVPodMirel(id);
    PrintOutput(LastResult != 0 ? QStringLiteral("InitOK") : QStringLiteral("InitFailed"));
    DemoMode = LastResult == 0;
}

uint32_t WJModule::ListPods()
{
    uint32_t ids[PodIdListSize] = {};
    // Clamping keeps the loop inside ids and treats a negative count as no pods.
    const int32_t pods = std::clamp<int32_t>(EnumeratePodsMirel(ids), 0, PodIdListSize);
    form_->PodList->clear();
    // With no pods, the only entry is Demo; ids[0] stays zero and is what OpenPod receives.
    if (pods == 0) {
        form_->PodList->addItem(QStringLiteral("Demo"));
        DemoMode = true;
    }
    for (int i = 0; i < pods; ++i)
        form_->PodList->addItem(numberText(ids[i]));
    podListIndex_ = 0;
    // This runs PodListClick, which returns at once during start-up because InitDone is still
    // false.
    selectAndRun(form_->PodList, 0, [this] { PodListClick(); });
    return ids[0];
}

void WJModule::InitializeInstrument()
{
    // Events that arrive while the start-up yields must not start a speed
    // test, a pod watch's change or a second start-up.
    const toolkit::LongOperation startUp;
    if (!startUp.started())
        return;
    TraceColors = SignalColours;
    InitDone = false;
    HairlineShown = false;
    TimeReference = 0;
    BeginStartUp();

    // The pod is opened before the rate is chosen, since RunSpeedTest depends on DemoMode.
    OpenPod(ListPods());
    ShowStartPod();
    DataValid = false;

    ChooseStartRate();
    MaxSamples = MaxSamplesOf(GetMaxBufferSize());
    MakeStartBuffer();
    PrintOutput(QStringLiteral("BufferAllocated"));

    // The first 256 conditions become don't care. With 4 steps, TriggerButtonCount is the smaller
    // of 32 and the number of buttons.
    std::fill(TriggerConditions.begin(), TriggerConditions.begin() + 256, DontCare);
    TriggerSteps = 4;
    ResetStartControls();
    CursorO = 0;
    CursorX = 0;

    FillRateAndSizeLists();
    FinishStartUp();
    InitDone = true;
    StartUpDone();
}

void WJModule::ChooseStartRate()
{
    // A missing setting reads as "0". If MaxRate is unknown, the speed test fills in both codes;
    // if Rate is still 0 after that, DefaultRateCode is used.
    RateCode = StoredRateCode(settings_.readNumber(QStringLiteral("Rate"), QStringLiteral("0")));
    MaxRateCode = StoredRateCode(settings_.readNumber(QStringLiteral("MaxRate"), QStringLiteral("0")));
    if (MaxRateCode == 0) {
        RunSpeedTest();
        RateCode = MaxRateCode;
    }
    if (RateCode == 0)
        RateCode = DefaultRateCode;
}

uint8_t WJModule::StoredRateCode(double stored) const
{
    return storedRateCode(stored);
}

int32_t WJModule::MaxSamplesOf(uint32_t maxBufferSize) const
{
    return usableMaxSamples(maxBufferSize);
}

void WJModule::MakeStartBuffer()
{
    // The stored size is not read: every start-up begins with one million samples.
    NumberOfSamples = std::min(StartSamples, MaxSamples);
    MakeSampleBuffer();
}

void WJModule::ResetStartControls()
{
    form_->TRIGValid->setEnabled(false);
    form_->CLKEdge->setEnabled(false);
    form_->TRIGValid->setIcon(form_->DontCare);
    form_->CLKEdge->setIcon(form_->Rise);
    TrigValidMode = 0;
    ClockEdgeMode = 0;
}

bool WJModule::MakeSampleBuffer()
{
    // The old buffer is freed before a new one is made.
    if (LogicBuffer != nullptr)
        DeleteBuffer(LogicBuffer);
    // The library makes an empty buffer, which no program can use.
    LogicBuffer = NumberOfSamples > 0 ? MakeBuffer(static_cast<uint32_t>(NumberOfSamples)) : nullptr;
    // LogicBufferSamples is the real length of the buffer, and 0 when there is none.
    LogicBufferSamples = LogicBuffer ? NumberOfSamples : 0;
    return BufferMade(LogicBuffer);
}

bool WJModule::BufferMade(const uint8_t *buffer)
{
    // A failed allocation is reported and the module falls back to demo mode.
    if (buffer == nullptr) {
        PrintOutput(QStringLiteral("Failed to Allocate Memory"));
        DemoMode = true;
    }
    return buffer != nullptr;
}

void WJModule::RunSpeedTest()
{
    // In demo mode there is no pod to test, so both codes take the demo rate.
    if (DemoMode) {
        MaxRateCode = RateCode = DemoRateCode;
        return;
    }
    SetStatus(Red, QStringLiteral("Running Speed Test"));
    // Yields once so the red status can be painted before the speed test blocks.
    toolkit::yieldOnce();
    // The result is clamped into a byte, and both codes are stored so later start-ups skip the
    // test.
    MaxRateCode = RateCode = static_cast<uint8_t>(std::clamp<int32_t>(SpeedTest(), 0, 255));
    settings_.writeNumber(QStringLiteral("MaxRate"), MaxRateCode);
    settings_.writeNumber(QStringLiteral("Rate"), RateCode);
    FillRateAndSizeLists();
    SetStatus(Red, QStringLiteral("Stopped"));
}

void WJModule::RateTestMenuClick()
{
    // A speed test is a pod activity of its own: never beside a capture or
    // inside another long operation.
    const toolkit::LongOperation test;
    // started() is false when another long operation already holds the program.
    if (!test.started() || Capturing)
        return;
    RunSpeedTest();
    FillRateAndSizeLists();
}

void WJModule::PodListClick()
{
    // Selections made by ListPods and SelectPodEntries before start-up has finished are ignored.
    if (!InitDone)
        return;
    if (Capturing) {
        // The capture streams from the pod in use: keep it.
        restoreSelection(form_->PodList, podListIndex_);
        return;
    }
    ReopenSelectedPod();
}

void WJModule::ReopenSelectedPod()
{
    podListIndex_ = form_->PodList->currentIndex();
    ClosePod();
    OpenPod(SelectedPodId());
}

uint32_t WJModule::SelectedPodId() const
{
    return podIdOfEntry(form_->PodList->currentText().toStdString());
}

bool WJModule::SelectPodEntries(uint32_t id)
{
    QComboBox *list = form_->PodList;
    bool selected = false;
    // Selects every entry whose id matches, running PodListClick for each, and reports whether
    // there was any match.
    for (int i = 0; i < list->count(); ++i) {
        if (podIdOfEntry(list->itemText(i).toStdString()) != id)
            continue;
        toolkit::selectAndRun(list, i, [this] { PodListClick(); });
        selected = true;
    }
    return selected;
}

void WJModule::EndProgram()
{
    // The library must not go on streaming into a buffer while the program ends.
    if (Capturing) {
        StopCapture();
        Capturing = false;
    }
    services_.endProgram();
}

void WJModule::FillRateAndSizeLists()
{
    form_->RateList->clear();
    form_->SizeList->clear();
    FillRateList();

    // Entries are numbered from 1, so entry n reads "n Million Samples".
    for (int entry = 1; entry <= SizeEntryCount(); ++entry)
        form_->SizeList->addItem(SizeEntryText(entry));
    // Selects the entry for the current size, which runs SizeListClick through the handler.
    selectAndRun(form_->SizeList, SizeEntryOfSamples(NumberOfSamples), [this] { SizeListClick(); });

    for (int index = 0; index < TriggerButtonCount(); ++index)
        PaintTriggerButton(index);
    BuildTriggerPatterns();
}

void WJModule::FillRateList()
{
    const std::vector<Rate> listed = listedRates(DemoMode, MaxRateCode);
    AddRateEntries(listed);
    // The code is brought to a listed rate no faster than the maximum before it is selected. If no
    // listed rate matches, index -1 leaves nothing selected.
    RateCode = limitedRateCode(RateCode, MaxRateCode, listed);
    SelectRateEntry(listed);
}

void WJModule::AddRateEntries(std::span<const Rate> rates)
{
    for (const Rate &rate : rates)
        form_->RateList->addItem(QString::fromLatin1(rate.text.data(), static_cast<int>(rate.text.size())));
}

void WJModule::SelectRateEntry(std::span<const Rate> rates)
{
    const auto selected = std::find_if(rates.begin(), rates.end(), [this](const Rate &r) { return r.code == RateCode; });
    selectAndRun(form_->RateList, selected == rates.end() ? -1 : static_cast<int>(selected - rates.begin()),
                 [this] { RateListClick(); });
}

QString WJModule::SizeEntryText(int entry) const
{
    return numberText(entry) + QStringLiteral(" Million Samples");
}

int WJModule::SizeEntryCount() const
{
    return sizeEntryCount(MaxSamples);
}

int WJModule::SizeEntryOfSamples(int32_t samples) const
{
    return sizeEntryOf(samples);
}

int WJModule::TriggerButtonCount() const
{
    return std::min<int>(TriggerSteps * 8, static_cast<int>(form_->Trig.size()));
}

void WJModule::PaintTriggerButton(int index)
{
    form_->Trig[index]->setIcon(form_->TriggerPicture(TriggerConditions[index]));
}

void WJModule::BuildTriggerPatterns()
{
    instrument::BuildTriggerPatterns(TriggerConditions, TriggerSteps, TriggerPatterns);
}

void WJModule::RateListClick()
{
    const uint8_t code = rateCodeOfText(form_->RateList->currentText().toStdString());
    // A code of 0 means the text names no rate; the previous code is kept and written again.
    if (code != 0)
        RateCode = code;
    settings_.writeNumber(QStringLiteral("Rate"), RateCode);
}

void WJModule::SizeListClick()
{
    // An Open and the start-up make the buffers through here while they hold
    // their long operation; only a capture writing the buffers keeps them.
    if (CaptureWritesBuffers()) {
        restoreSelection(form_->SizeList, SizeEntryOfSamples(NumberOfSamples));
        return;
    }
    const int index = form_->SizeList->currentIndex();
    // The index is -1 when the list is empty or nothing is selected, and then the buffer is left
    // alone.
    if (index >= 0)
        RemakeBuffer(index);
}

int32_t WJModule::SizeEntrySamples(int index) const
{
    return sizeEntrySamples(index);
}

bool WJModule::RemakeBuffer(int index)
{
    // The old capture is lost with the old buffer, so the data is marked invalid and the traces
    // are cleared.
    DataValid = false;
    for (toolkit::PictureBox *trace : form_->Display.Wave)
        trace->clear();
    NumberOfSamples = SizeEntrySamples(index);
    const bool made = MakeSampleBuffer();
    // The size is stored even when the allocation failed.
    settings_.writeNumber(QStringLiteral("NumberOfSamples"), NumberOfSamples);
    PrintOutput(QStringLiteral("BufferAllocated"));
    return made;
}

void WJModule::InternalCLKClick()
{
    form_->RateList->setEnabled(true);
    // Measurements are reset to Off and all options are enabled again; the external clock leaves
    // the options as they were.
    form_->InstaOff->setChecked(true);
    for (QAbstractButton *option : {form_->InstaOff, form_->InstaWidth, form_->InstaFreq, form_->InstaPeriod,
                                    form_->InstaByte})
        option->setEnabled(true);
    for (QPushButton *origin : {form_->Command12, form_->Command13, form_->Command14})
        origin->setEnabled(true);
    form_->TRIGValid->setEnabled(false);
    form_->CLKEdge->setEnabled(false);
    RefreshDisplay();
}

void WJModule::ExternalCLKClick()
{
    form_->RateList->setEnabled(false);
    // Without the sample clock times have no origin.
    for (QPushButton *origin : {form_->Command12, form_->Command13, form_->Command14})
        origin->setEnabled(false);
    form_->TRIGValid->setEnabled(true);
    form_->CLKEdge->setEnabled(true);
    RefreshDisplay();
}

void WJModule::RefreshDisplay()
{
    form_->Parts().RefreshDisplay();
}

void WJModule::CLKEdgeClick()
{
    // Toggles between 0 (rising edge) and 1 (falling edge).
    ClockEdgeMode = ClockEdgeMode + 1 > 1 ? 0 : ClockEdgeMode + 1;
    form_->CLKEdge->setIcon(ClockEdgeMode == 0 ? form_->Rise : form_->Fall);
}

void WJModule::TRIGValidClick()
{
    // Cycles through 0, 1, 2 and back to 0.
    TrigValidMode = TrigValidMode + 1 > 2 ? 0 : TrigValidMode + 1;
    form_->TRIGValid->setIcon(form_->TriggerPicture(TrigValidMode));
}

void WJModule::TrigClick(int index)
{
    // Advances this button's condition to the next one and repaints only that button.
    TriggerConditions[index] = nextTriggerCondition(TriggerConditions[index]);
    PaintTriggerButton(index);
}

void WJModule::Command6Click()
{
    // The same reset as at start-up, followed by a repaint of the visible buttons and a rebuild of
    // the trigger patterns.
    std::fill(TriggerConditions.begin(), TriggerConditions.begin() + 256, DontCare);
    for (int index = 0; index < TriggerButtonCount(); ++index)
        PaintTriggerButton(index);
    BuildTriggerPatterns();
}

} // namespace quelb::instrument
