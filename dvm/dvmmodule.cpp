#include "dvmmodule.h"

#include "analogscale.h"
#include "besideprogram.h"
#include "dvmform.h"
#include "msoform.h"
#include "numtext.h"
#include "startuprules.h"
#include "wait.h"

#include <quelbpod/quelbpod.h>

#include <algorithm>

namespace quelb::dvm {

namespace {
QString number(double value)
{
    return QString::fromStdString(numtext::str(value));
}

// Samples after the trigger of a reading: 65535 / 100 x 100 + 65536 in
// whole blocks of 65536.
constexpr uint32_t ReadingPostTrigger = 65536;
constexpr uint32_t SpikeFilterFlag = 64;
} // namespace

QString MeterText(float meanCount)
{
    return QStringLiteral(" ") + QString::fromStdString(numtext::format(mso::LevelToVolts(meanCount), "##0.0#"));
}

DvmModule::DvmModule(toolkit::Services &services)
    : MsoModule(services, QStringLiteral("quelbqvdvm")), Log([&services] { return services.tickMs(); })
{
}

void DvmModule::ChooseRateAndSize()
{
    // The stored values are read, but a meter always reads at 1 Msps from
    // the same buffer size, and never runs the speed test.
    RateCode = mso::StoredMsoRateCode(settings().readNumber(QStringLiteral("Rate"), QStringLiteral("0")));
    MaxRateCode = mso::StoredMsoRateCode(settings().readNumber(QStringLiteral("MaxRate"), QStringLiteral("0")));
    RateCode = MeterRateCode;
    settings().readNumber(QStringLiteral("NumberOfSamples"), QStringLiteral("1048576"));
    MaxSamples = mso::MsoMaxSamples(GetMaxBufferSize());
    NumberOfSamples = std::min(MeterBufferSamples, MaxSamples);
}

void DvmModule::InitializeInstrument()
{
    MsoModule::InitializeInstrument();
    meterForm().Timer4.start();
}

std::optional<float> DvmModule::MeasureChannelAverage(int16_t channel)
{
    if (DemoMode)
        return 0.0f;
    if (Capturing) {
        RefuseWhileCapturing();
        return 0.0f;
    }
    Capturing = true;
    std::fill(TriggerConditions.begin(), TriggerConditions.end(), instrument::DontCare);
    BuildTriggerPatterns();
    ChannelText = channel == 3 ? QStringLiteral("3") : QStringLiteral("2");
    log(QStringLiteral("StartCaptur16"));
    LastResult = StartCapture16Bit(channel, SpikeFilterFlag, 0, RateCode, 2, TriggerPatterns.data(), TriggerSteps,
                                   LogicBuffer, ScopeBuffer, ReadingSamples, ReadingPostTrigger);

    const PolledCapture polled = PollCapture(CaptureLimitMs(ReadingSamples), [this] { log("CapturStatus"); });
    if (polled.end == PollEnd::Exit)
        return std::nullopt;   // the exit ended the capture; the program ends
    capturerun::CaptureStatusValues last = polled.last;
    if (polled.end == PollEnd::TimedOut) {
        // A pod that stopped streaming: ended as a broken capture.
        last.StatusRunning = 1;
        last.StatusBreaks = std::max<uint8_t>(last.StatusBreaks, 1);
    } else {
        log(last.StatusRunning != 0 ? QStringLiteral("ReturnVal <> 0") : QStringLiteral("TRunning = False"));
    }
    msoForm().Mso().Run().EndCapture(last);

    double sum = 0;
    for (int32_t i = 0; i < ReadingSamples; ++i)
        sum += ScopeData(i);
    Capturing = false;
    return static_cast<float>(sum / ReadingSamples);
}

void DvmModule::showReading(toolkit::PictureBox &box, QString &shown, const QString &text)
{
    shown = text;
    box.clear();
    box.print(text);
}

void DvmModule::Timer4Timer()
{
    log(QStringLiteral("Timer 4: "));
    // Readings never overlap: a tick while the last one's readings wait, or
    // while a start-up runs, does nothing.
    if (tickRunning_ || toolkit::LongOperation::running())
        return;
    tickRunning_ = true;
    DvmForm &f = meterForm();
    const uint32_t t0 = services().tickMs();
    const std::optional<float> c1 = MeasureChannelAverage(3);
    if (!c1)
        return;   // the program ends: nothing more is shown
    log(QStringLiteral("Timer 4: ") + QString::fromStdString(numtext::strSingle(*c1)));
    showReading(*f.Dur, DurText, number(services().tickMs() - t0));
    showReading(*f.CH1, Ch1Text, MeterText(*c1));
    const std::optional<float> c2 = MeasureChannelAverage(2);
    if (!c2)
        return;
    showReading(*f.CH2, Ch2Text, MeterText(*c2));
    tickRunning_ = false;
    if (exportPending_) {
        exportPending_ = false;
        ExportCaptureText();
    }
}

void DvmModule::Timer2Timer()
{
    log(QStringLiteral("Timer 2:"));
    // One owner of pod activity: a reading or a start-up keeps the watch out.
    if (Capturing || toolkit::LongOperation::running())
        return;
    const bool was = InitDone;
    const int32_t n = NewEnumeratePods(nullptr);
    log(QStringLiteral("Timer 2: Number of Pods") + number(n));
    if (n == 0)
        InitDone = false;
    else if (n > 0)
        InitDone = true;
    if (!was && InitDone) {
        log(QStringLiteral("Timer 2: Init New Pod"));
        RestartForNewPod();
    } else if (was && !InitDone) {
        FallBackToDemo();
    }
}

void DvmModule::Timer1Timer()
{
    ACL = number(GetActualCaptureLength());
    log(QStringLiteral("Timer 1: ") + ACL);
    msoForm().Mso().Run().Timer1Timer();
}

void DvmModule::Timer1Ending(const capturerun::CaptureStatusValues &status)
{
    log(status.StatusRunning != 0 ? QStringLiteral("Timer 1: Breaks in Data") : QStringLiteral("Timer 1: TRunning = False"));
}

void DvmModule::Timer3Timer()
{
    log(QStringLiteral("Timer 3:"));
}

void DvmModule::EndProgram()
{
    meterForm().Timer4.stop();
    msoForm().Timer2.stop();
    MsoModule::EndProgram();
}

void DvmModule::HelpMenuClick()
{
    toolkit::OpenBesideProgram(services(), QString::fromLatin1(toolkit::ManualFileName));
}

void DvmModule::MenuTextClick()
{
    // The buffers hold the last reading only between ticks.
    if (tickRunning_) {
        exportPending_ = true;
        return;
    }
    ExportCaptureText();
}

} // namespace quelb::dvm
