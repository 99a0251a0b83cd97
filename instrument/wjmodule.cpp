#include "wjmodule.h"

#include "captureview.h"
#include "colors.h"
#include "form1.h"
#include "numtext.h"
#include "wait.h"

#include <quelbpod/quelbpod.h>

#include <QSignalBlocker>
#include <algorithm>

namespace quelb::instrument {

using toolkit::selectAndRun;

namespace {
constexpr uint32_t Red = 0xFF;
constexpr int PodIdListSize = 257;
constexpr int32_t StartSamples = 1048576;
constexpr uint8_t DemoRateCode = 247;
constexpr uint8_t DefaultRateCode = 27; // 2 Msps

QString numberText(double value)
{
    return QString::fromStdString(numtext::str(value));
}

// Puts a list back on an entry without running its Click.
void restoreSelection(QComboBox *list, int index)
{
    const QSignalBlocker blocker(list);
    list->setCurrentIndex(index);
}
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
    LastResult = InitializeQVPodMirel(id);
    PrintOutput(LastResult != 0 ? QStringLiteral("InitOK") : QStringLiteral("InitFailed"));
    DemoMode = LastResult == 0;
}

uint32_t WJModule::ListPods()
{
    uint32_t ids[PodIdListSize] = {};
    const int32_t pods = std::clamp<int32_t>(EnumeratePodsMirel(ids), 0, PodIdListSize);
    form_->PodList->clear();
    if (pods == 0) {
        form_->PodList->addItem(QStringLiteral("Demo"));
        DemoMode = true;
    }
    for (int i = 0; i < pods; ++i)
        form_->PodList->addItem(numberText(ids[i]));
    podListIndex_ = 0;
    selectAndRun(form_->PodList, 0, [this] { PodListClick(); });
    return ids[0];
}

void WJModule::InitializeInstrument()
{
    // Events that arrive while the start-up yields must not start a speed test.
    const toolkit::LongOperation startUp;
    TraceColors = SignalColours;
    InitDone = false;
    HairlineShown = false;
    TimeReference = 0;

    OpenPod(ListPods());
    DataValid = false;

    RateCode = storedRateCode(settings_.readNumber(QStringLiteral("Rate"), QStringLiteral("0")));
    MaxRateCode = storedRateCode(settings_.readNumber(QStringLiteral("MaxRate"), QStringLiteral("0")));
    if (MaxRateCode == 0) {
        RunSpeedTest();
        RateCode = MaxRateCode;
    }
    if (RateCode == 0)
        RateCode = DefaultRateCode;

    NumberOfSamples = StartSamples;
    MaxSamples = usableMaxSamples(GetMaxBufferSize());
    NumberOfSamples = std::min(NumberOfSamples, MaxSamples);
    LogicBuffer = MakeBuffer(static_cast<uint32_t>(NumberOfSamples));
    LogicBufferSamples = LogicBuffer ? NumberOfSamples : 0;
    if (LogicBuffer == nullptr) {
        PrintOutput(QStringLiteral("Failed to Allocate Memory"));
        DemoMode = true;
    }
    PrintOutput(QStringLiteral("BufferAllocated"));

    std::fill(TriggerConditions.begin(), TriggerConditions.begin() + 256, DontCare);
    TriggerSteps = 4;
    form_->TRIGValid->setEnabled(false);
    form_->CLKEdge->setEnabled(false);
    form_->TRIGValid->setIcon(form_->DontCare);
    form_->CLKEdge->setIcon(form_->Rise);
    TrigValidMode = 0;
    ClockEdgeMode = 0;
    CursorO = 0;
    CursorX = 0;

    FillRateAndSizeLists();
    InitDone = true;
}

void WJModule::RunSpeedTest()
{
    if (DemoMode) {
        MaxRateCode = RateCode = DemoRateCode;
        return;
    }
    SetStatus(Red, QStringLiteral("Running Speed Test"));
    toolkit::yieldOnce();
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
    if (!test.started() || Capturing)
        return;
    RunSpeedTest();
    FillRateAndSizeLists();
}

void WJModule::PodListClick()
{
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
    const double id = numtext::roundHalfEven(numtext::val(form_->PodList->currentText().toStdString()));
    OpenPod(id >= 0 && id <= 0xFFFFFFFF ? static_cast<uint32_t>(id) : 0);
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

    for (int entry = 1; entry <= SizeEntryCount(); ++entry)
        form_->SizeList->addItem(SizeEntryText(entry));
    selectAndRun(form_->SizeList, SizeEntryOfSamples(NumberOfSamples), [this] { SizeListClick(); });

    for (int index = 0; index < TriggerButtonCount(); ++index)
        PaintTriggerButton(index);
    BuildTriggerPatterns();
}

void WJModule::FillRateList()
{
    const std::vector<Rate> listed = listedRates(DemoMode, MaxRateCode);
    for (const Rate &rate : listed)
        form_->RateList->addItem(QString::fromLatin1(rate.text.data(), static_cast<int>(rate.text.size())));
    RateCode = limitedRateCode(RateCode, MaxRateCode, listed);
    const auto selected = std::find_if(listed.begin(), listed.end(), [this](const Rate &r) { return r.code == RateCode; });
    selectAndRun(form_->RateList, selected == listed.end() ? -1 : static_cast<int>(selected - listed.begin()),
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
    if (code != 0)
        RateCode = code;
    settings_.writeNumber(QStringLiteral("Rate"), RateCode);
}

void WJModule::SizeListClick()
{
    if (Capturing) {
        // The library is streaming into the buffer this would free.
        restoreSelection(form_->SizeList, sizeEntryOf(NumberOfSamples));
        return;
    }
    const int index = form_->SizeList->currentIndex();
    if (index >= 0)
        RemakeBuffer(index);
}

bool WJModule::RemakeBuffer(int index)
{
    DataValid = false;
    NumberOfSamples = sizeEntrySamples(index);
    if (LogicBuffer != nullptr)
        DeleteBuffer(LogicBuffer);
    LogicBuffer = MakeBuffer(static_cast<uint32_t>(NumberOfSamples));
    LogicBufferSamples = LogicBuffer ? NumberOfSamples : 0;
    if (LogicBuffer == nullptr) {
        PrintOutput(QStringLiteral("Failed to Allocate Memory"));
        DemoMode = true;
    }
    settings_.writeNumber(QStringLiteral("NumberOfSamples"), NumberOfSamples);
    PrintOutput(QStringLiteral("BufferAllocated"));
    return LogicBuffer != nullptr;
}

void WJModule::InternalCLKClick()
{
    form_->RateList->setEnabled(true);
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
    ClockEdgeMode = ClockEdgeMode + 1 > 1 ? 0 : ClockEdgeMode + 1;
    form_->CLKEdge->setIcon(ClockEdgeMode == 0 ? form_->Rise : form_->Fall);
}

void WJModule::TRIGValidClick()
{
    TrigValidMode = TrigValidMode + 1 > 2 ? 0 : TrigValidMode + 1;
    form_->TRIGValid->setIcon(form_->TriggerPicture(TrigValidMode));
}

void WJModule::TrigClick(int index)
{
    TriggerConditions[index] = nextTriggerCondition(TriggerConditions[index]);
    PaintTriggerButton(index);
}

void WJModule::Command6Click()
{
    std::fill(TriggerConditions.begin(), TriggerConditions.begin() + 256, DontCare);
    for (int index = 0; index < TriggerButtonCount(); ++index)
        PaintTriggerButton(index);
    BuildTriggerPatterns();
}

} // namespace quelb::instrument
