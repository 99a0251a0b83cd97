#include "dvmmodule.h"

#include "analogscale.h"
#include "besideprogram.h"
#include "dvmform.h"
#include "msoform.h"
#include "numbertext.h"
#include "numtext.h"
#include "wait.h"

#include <quelbpod/quelbpod.h>

#include <algorithm>

namespace quelb::dvm {

namespace {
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

void DvmModule::ChooseStartRate()
{
    // A meter always reads at 1 Msps and never runs the speed test; the
    // stored fastest rate still limits the rate list.
    MaxRateCode = StoredRateCode(settings().readNumber(QStringLiteral("MaxRate"), QStringLiteral("0")));
    RateCode = MeterRateCode;
}

void DvmModule::MakeStartBuffer()
{
    // The same buffer size whatever is stored.
    NumberOfSamples = std::min(MeterBufferSamples, MaxSamples);
    MakeSampleBuffer();
}

void DvmModule::StartUpDone()
{
    meterForm().Timer4.start();
}

std::unique_ptr<mso::MsoModule::CaptureHold> DvmModule::HoldForCalibrationCapture(int16_t channel)
{
    // A reading is the engine's capture: the watch, the exit and the other
    // readings see Capturing, and the end of capture calibrates by its channel.
    class ReadingHold : public CaptureHold {
    public:
        explicit ReadingHold(bool &capturing) : capturing_(capturing) { capturing_ = true; }
        ~ReadingHold() override { capturing_ = false; }
        ReadingHold(const ReadingHold &) = delete;
        ReadingHold &operator=(const ReadingHold &) = delete;

    private:
        bool &capturing_;
    };
    ChannelCode = channel;
    return std::make_unique<ReadingHold>(Capturing);
}

int32_t DvmModule::CalibrationSampleCount() const
{
    return ReadingSamples;
}

uint32_t DvmModule::CalibrationCaptureFlags() const
{
    return SpikeFilterFlag;
}

bool DvmModule::BrokenCaptureFailsAverage() const
{
    return false;
}

void DvmModule::EndCalibrationCapture(const capturerun::CaptureStatusValues &status)
{
    msoForm().Mso().Run().EndCapture(status);
}

void DvmModule::WriteDebugLog(const QString &text)
{
    Log.WriteDebugLog(text.toStdString());
}

void DvmModule::showReading(toolkit::PictureBox &box, QString &shown, const QString &text)
{
    shown = text;
    box.clear();
    box.print(text);
}

void DvmModule::Timer4Timer()
{
    WriteDebugLog(QStringLiteral("Timer 4: "));
    // Readings never overlap: a tick while the last one's readings wait, or
    // while a start-up runs, does nothing.
    if (tickRunning_ || toolkit::LongOperation::running())
        return;
    tickRunning_ = true;
    DvmForm &f = meterForm();
    const uint32_t t0 = services().tickMs();
    const std::optional<float> c1 = MeasureChannelAverage(calibration::Ch1Code);
    if (!c1)
        return;   // the program ends: nothing more is shown
    WriteDebugLog(QStringLiteral("Timer 4: ") + QString::fromStdString(numtext::strSingle(*c1)));
    showReading(*f.Dur, DurText, toolkit::numberText(services().tickMs() - t0));
    showReading(*f.CH1, Ch1Text, MeterText(*c1));
    const std::optional<float> c2 = MeasureChannelAverage(calibration::Ch2Code);
    if (!c2)
        return;
    showReading(*f.CH2, Ch2Text, MeterText(*c2));
    tickRunning_ = false;
    if (exportPending_) {
        exportPending_ = false;
        ExportCaptureText();
    }
}

void DvmModule::Timer1Timer()
{
    ACL = toolkit::numberText(GetActualCaptureLength());
    WriteDebugLog(QStringLiteral("Timer 1: ") + ACL);
    msoForm().Mso().Run().Timer1Timer();
}

void DvmModule::Timer1Ending(const capturerun::CaptureStatusValues &status)
{
    WriteDebugLog(status.StatusRunning != 0 ? QStringLiteral("Timer 1: Breaks in Data")
                                            : QStringLiteral("Timer 1: TRunning = False"));
}

void DvmModule::Timer3Timer()
{
    WriteDebugLog(QStringLiteral("Timer 3:"));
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
