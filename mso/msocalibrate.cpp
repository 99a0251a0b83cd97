// MsoModule: the Calibrate command and the averaged capture it and the
// voltmeter's readings take.
#include "msoform.h"
#include "msomodule.h"

#include "averagedcapture.h"
#include "numtext.h"
#include "timetext.h"
#include "wait.h"

#include <quelbpod/quelbpod.h>

#include <QAction>
#include <algorithm>
#include <memory>
#include <vector>

namespace quelb::mso {

namespace {

// A value as the messages show it: a single's general form, no leading blank.
QString shown(float v)
{
    return QString::fromStdString(numtext::strSingle(v)).trimmed();
}

// Holds the controls that would start other pod activity, free the buffers
// or read them half-written off while a calibration capture runs.
class ControlsHeld {
public:
    // Each control's enabled state is recorded before it is disabled, and the destructor restores
    // the recorded state, so a control that was already disabled stays disabled; widgets and
    // actions both go through the QObject enabled property.
    explicit ControlsHeld(MsoForm &f)
    {
        for (QWidget *w : {static_cast<QWidget *>(f.PodList), static_cast<QWidget *>(f.SizeList),
                           static_cast<QWidget *>(f.Command16), static_cast<QWidget *>(f.Command18)})
            hold(w);
        for (QAction *a : {f.RateTestMenu, f.SaveAsMenu, f.OpenMenu, f.MenuText})
            hold(a);
    }
    ~ControlsHeld()
    {
        for (auto &[object, enabled] : held_)
            object->setProperty("enabled", enabled);
    }
    ControlsHeld(const ControlsHeld &) = delete;
    ControlsHeld &operator=(const ControlsHeld &) = delete;

private:
    void hold(QObject *object)
    {
        held_.emplace_back(object, object->property("enabled").toBool());
        object->setProperty("enabled", false);
    }
    std::vector<std::pair<QObject *, bool>> held_;
};

} // namespace

int32_t MsoModule::CalibrationSampleCount() const
{
    // At most 1065535 samples, or the chosen buffer size when that is smaller.
    return std::min(1065535, NumberOfSamples);
}

void MsoModule::EndCalibrationCapture(const capturerun::CaptureStatusValues &)
{
    msoForm().Mso().Run().EndCapture();
}

void MsoModule::RefuseWhileCapturing()
{
    services().messageBox(&msoForm(), QString::fromLatin1(calibration::StopBeforeCalibrating));
}

uint32_t MsoModule::CaptureLimitMs(int32_t count) const
{
    // Samples times nanoseconds per sample, divided by a million, is the capture's length in
    // milliseconds, plus 5000 ms of margin; 1000000 samples at 20 ns each give 20000 + 5000 =
    // 25000 ms.
    return static_cast<uint32_t>(count * display::NsPerSample(RateCode) / 1e6) + 5000;
}

// The hold keeps the controls disabled and calibrationCapture_ set for as long as the caller keeps
// it; on destruction the flag is cleared in the destructor body first, then held_ restores the
// controls.
std::unique_ptr<MsoModule::CaptureHold> MsoModule::HoldForCalibrationCapture(int16_t)
{
    class CalibrationHold : public CaptureHold {
    public:
        CalibrationHold(MsoForm &form, bool &polling) : held_(form), polling_(polling) { polling_ = true; }
        ~CalibrationHold() override { polling_ = false; }
        CalibrationHold(const CalibrationHold &) = delete;
        CalibrationHold &operator=(const CalibrationHold &) = delete;

    private:
        const ControlsHeld held_;
        bool &polling_;
    };
    return std::make_unique<CalibrationHold>(msoForm(), calibrationCapture_);
}

// Demo mode and a running capture both answer 0 rather than no value, so a retrying caller takes
// it as a result and stops.
std::optional<float> MsoModule::MeasureChannelAverage(int16_t channel)
{
    if (DemoMode)
        return 0.0f;
    if (Capturing) {
        RefuseWhileCapturing();
        return 0.0f;
    }
    const std::unique_ptr<CaptureHold> hold = HoldForCalibrationCapture(channel);
    // Every trigger condition becomes DontCare before the patterns are rebuilt, so the calibration
    // capture does not use the user's trigger settings.
    std::fill(TriggerConditions.begin(), TriggerConditions.end(), instrument::DontCare);
    BuildTriggerPatterns();
    const int32_t count = CalibrationSampleCount();
    WriteDebugLog(QStringLiteral("StartCaptur16"));

    // The seam gives the polling loop its clock, its yields, the check that the program's exit
    // abandoned the capture, and where to log and store each status result.
    calibration::PollSeam seam;
    seam.tickMs = [this] { return services().tickMs(); };
    seam.yield = toolkit::yieldOnce;
    seam.betweenReads = toolkit::yieldBriefly;
    seam.abandoned = [this] { return endRequested_; };   // the exit stopped the capture
    seam.beforeRead = [this] { WriteDebugLog(QStringLiteral("CapturStatus")); };
    seam.result = [this](int32_t result) { LastResult = result; };
    // Runs when polling ends: a capture whose stream broke is stopped and reported failed when
    // BrokenCaptureFailsAverage says so; any other capture, a timed-out one included, is ended
    // through the run and reported successful.
    const auto end = [this](const calibration::PolledCapture &polled) {
        const capturerun::CaptureStatusValues &last = polled.last;
        if (polled.end != calibration::PollEnd::TimedOut)
            WriteDebugLog(last.StatusRunning != 0 ? QStringLiteral("ReturnVal <> 0")
                                                  : QStringLiteral("TRunning = False"));
        if (last.StatusBreaks != 0 && BrokenCaptureFailsAverage()) {
            StopCapture16();
            return false;
        }
        EndCalibrationCapture(last);
        return true;
    };
    return calibration::MeasureAveragedCapture({static_cast<uint32_t>(channel), CalibrationCaptureFlags(), RateCode,
                                                TriggerPatterns.data(), TriggerSteps, LogicBuffer, ScopeBuffer, count,
                                                CaptureLimitMs(count)},
                                               seam, end);
}

// Both zero counts are measured first with the inputs grounded, then both gains against a voltage
// the user reads off a meter; each value goes to the EEPROM as soon as it is known, while
// Calibration receives the final four only after every step.
void MsoModule::GainClick()
{
    if (DemoMode)
        return;
    if (Capturing) {
        RefuseWhileCapturing();
        return;
    }
    const toolkit::LongOperation calibration;
    if (!calibration.started())
        return;
    // The calibration captures are read as raw converter counts.
    const calibration::CalibrationValues before = Calibration;
    Calibration = calibration::CalibrationValues{};
    MsoForm *owner = &msoForm();
    auto failed = [&] {
        if (!endRequested_)
            services().messageBox(owner, QStringLiteral("Calibration capture failed"));
    };
    // A loaded computer may break one capture's stream: the channel is
    // measured again, the dialogue ends only when every attempt failed.
    auto measure = [this](int16_t channel) {
        std::optional<float> average;
        // No pauses between attempts, and the retry stops once the program's exit is requested;
        // average holds the last attempt's result, empty when every attempt failed.
        calibration::RetryCalibrationStep([&] { return (average = MeasureChannelAverage(channel)).has_value(); },
                                          {[this] { return endRequested_; }, {}, {}});
        return average;
    };
    const auto &channels = calibration::CalibratedChannels;

    float zero[2] = {};
    for (int c = 0; c < 2; ++c) {
        services().messageBox(owner, QStringLiteral("Connect %1 to GND and press OK").arg(channels[c].name));
        const std::optional<float> z = measure(channels[c].code);
        if (!z)
            return failed();
        zero[c] = *z;
        calibration::WriteCalibrationValue(channels[c].zeroCount, zero[c]);
        services().messageBox(owner, QStringLiteral("%1 Offset ").arg(channels[c].name) + shown(zero[c]));
    }

    float gain[2] = {before.Ch1VoltsPerCount, before.Ch2VoltsPerCount};
    // The first channel's entered voltage, in its shown form, is handed to the second channel's
    // input box.
    QString lastVolts;
    for (int c = 0; c < 2; ++c) {
        services().messageBox(owner, QStringLiteral("Connect %1 to 9V source and press OK.").arg(channels[c].name));
        const std::optional<float> m = measure(channels[c].code);
        if (!m)
            return failed();
        const QString entered = services().inputBox(owner, QStringLiteral("Enter the actual Voltage input (via multimeter)"),
                                                    QString(), lastVolts);
        const float volts = static_cast<float>(numtext::val(entered.toStdString()));
        lastVolts = shown(volts);
        // Volts per count above zero: with 9 V entered, a reading of 243.3 counts and a zero of
        // 127.3, g is 9 / 116, about 0.0776.
        const float g = volts / (*m - zero[c]);
        // A gain the EEPROM cannot hold (equal readings, negative, too large)
        // is not written; the channel keeps the gain it had before.
        if (calibration::EncodeCalibrationValue(g)) {
            calibration::WriteCalibrationValue(channels[c].voltsPerCount, g);
            gain[c] = g;
        }
        QString text = QStringLiteral("%1 Slope ").arg(channels[c].name) + shown(g);
        if (c == 0)
            text += QStringLiteral(" Count ") + shown(*m);
        services().messageBox(owner, text);
    }
    // The zero counts are taken as measured; the gains as decided above.
    Calibration.Ch1ZeroCount = zero[0];
    Calibration.Ch2ZeroCount = zero[1];
    Calibration.Ch1VoltsPerCount = gain[0];
    Calibration.Ch2VoltsPerCount = gain[1];
}

} // namespace quelb::mso
