// ScopeModule: Setup > "Calibrate" (and the hidden Label63): both channels'
// zero counts at 0 V, then their volts per count at a source of known voltage,
// each step retried up to five times and stored in the pod as it is accepted.
#include "scopeform.h"
#include "scopemodule.h"

#include "numbertext.h"
#include "numtext.h"
#include "scoperules.h"

#include "wait.h"

#include <QCoreApplication>
#include <functional>

namespace quelb::scope {

namespace {

// A number as the setting and the input box show it: no leading blank.
QString plain(double value)
{
    return toolkit::numberText(value).trimmed();
}

} // namespace

int32_t ScopeModule::CalibrationSampleCount() const
{
    return NumberOfSamples;
}

void ScopeModule::EndCalibrationCapture(const capturerun::CaptureStatusValues &status)
{
    // The capture is drawn like any other; it was polled, not broken.
    CaptureState = status;
    EndCapture();
}

void ScopeModule::PlayCompleteSound()
{
    if (InitDone)
        services().playSound(QCoreApplication::applicationDirPath() + QStringLiteral("/complete.wav"));
}

void ScopeModule::GainClick()
{
    if (DemoMode)
        return;
    QWidget *owner = &scopeForm();
    if (RunMode || Capturing) {
        RefuseWhileCapturing();
        return;
    }
    // A click during a measurement's wait starts no second dialogue.
    const toolkit::LongOperation calibrating;
    if (!calibrating.started())
        return;
    const QString volts = QStringLiteral("GlobalCalValue");
    CalReferenceVolts = settings().readNumber(volts, QStringLiteral("9.20"));
    if (services().messageBox(owner, QStringLiteral("Do you want to calibrate the Oscilloscope?"),
                              toolkit::MessageButtons::YesNoDefaultNo,
                              QStringLiteral("Quelb QV Calibration")) != toolkit::MessageAnswer::Yes)
        return;
    Calibration = calibration::CalibrationValues{};
    services().messageBox(owner, QStringLiteral("Connect CH1 and CH2 to GND and press OK"));

    // A step measures until its value is kept, at most five times; a
    // measurement that failed (broken, too slow) counts as an attempt.
    const auto step = [this](const std::function<bool()> &attempt, bool pauseAfter) {
        const auto pause = [this] { Delay(100); };
        return calibration::RetryCalibrationStep(
            attempt, {[this] { return EndRequested(); }, pause, pauseAfter ? pause : std::function<void()>{}});
    };
    const auto failed = [this, owner](const char *channel) {
        if (!EndRequested())
            services().messageBox(owner, QString::fromLatin1(channel) + QStringLiteral(" Failed Calibration."));
    };
    const auto &channels = calibration::CalibratedChannels;

    float zero[2] = {};
    for (int c = 0; c < 2; ++c) {
        const bool kept = step(
            [&] {
                const std::optional<float> z = MeasureChannelAverage(channels[c].code);
                if (!z || !CalibrationZeroAccepted(*z))
                    return false;
                zero[c] = *z;
                calibration::WriteCalibrationValue(channels[c].zeroCount, zero[c]);
                return true;
            },
            c == 0);
        if (!kept)
            return failed(channels[c].name);
    }

    const QString answer = services().inputBox(
        owner,
        QStringLiteral("Connect CH1 and CH2 to a single 9V source.  Then enter the actual Voltage input (via "
                       "multimeter) here"),
        QString(), plain(CalReferenceVolts));
    float gain[2] = {};
    for (int c = 0; c < 2; ++c) {
        const bool kept = step(
            [&] {
                const std::optional<float> reading = MeasureChannelAverage(channels[c].code);
                const double r = numtext::val(answer.toStdString());
                if (c == 0) {
                    // The typed voltage is kept whatever the attempt gives.
                    CalReferenceVolts = r;
                    settings().writeText(volts, plain(r));
                }
                const std::optional<float> g = reading ? CalibrationGain(r, *reading, zero[c]) : std::nullopt;
                if (!g)
                    return false;
                gain[c] = *g;
                calibration::WriteCalibrationValue(channels[c].voltsPerCount, gain[c]);
                return true;
            },
            c == 0);
        if (!kept)
            return failed(channels[c].name);
    }
    Calibration.Ch1ZeroCount = zero[0];
    Calibration.Ch2ZeroCount = zero[1];
    Calibration.Ch1VoltsPerCount = gain[0];
    Calibration.Ch2VoltsPerCount = gain[1];
    PlayCompleteSound();
}

} // namespace quelb::scope
