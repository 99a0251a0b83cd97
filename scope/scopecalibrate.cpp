// ScopeModule: Setup > "Calibrate" (and the hidden Label63): both channels'
// zero counts at 0 V, then their volts per count at a source of known voltage,
// each step retried up to five times and stored in the pod as it is accepted.
#include "scopeform.h"
#include "scopemodule.h"

#include "numtext.h"
#include "scoperules.h"

#include "wait.h"

#include <QCoreApplication>
#include <functional>

namespace quelb::scope {

namespace {

constexpr int Attempts = 5;

// A number as the setting and the input box show it: no leading blank.
QString plain(double value)
{
    return QString::fromStdString(numtext::str(value)).trimmed();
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
        for (int i = 0; i < Attempts; ++i) {
            if (EndRequested())
                return false;
            if (attempt()) {
                if (pauseAfter)
                    Delay(100);
                return true;
            }
            Delay(100);
        }
        return false;
    };
    const auto failed = [this, owner](const char *channel) {
        if (!EndRequested())
            services().messageBox(owner, QString::fromLatin1(channel) + QStringLiteral(" Failed Calibration."));
    };

    float zero[2] = {};
    const int16_t codes[2] = {3, 2};
    const calibration::EepromCalibrationMap zeroSlot[2] = {calibration::EepromCalibrationMap::Ch1ZeroCount,
                                                           calibration::EepromCalibrationMap::Ch2ZeroCount};
    const char *names[2] = {"CH1", "CH2"};
    for (int c = 0; c < 2; ++c) {
        const bool kept = step(
            [&] {
                const std::optional<float> z = MeasureChannelAverage(codes[c]);
                if (!z || !CalibrationZeroAccepted(*z))
                    return false;
                zero[c] = *z;
                calibration::WriteCalibrationValue(zeroSlot[c], zero[c]);
                return true;
            },
            c == 0);
        if (!kept)
            return failed(names[c]);
    }

    const QString answer = services().inputBox(
        owner,
        QStringLiteral("Connect CH1 and CH2 to a single 9V source.  Then enter the actual Voltage input (via "
                       "multimeter) here"),
        QString(), plain(CalReferenceVolts));
    float gain[2] = {};
    const calibration::EepromCalibrationMap gainSlot[2] = {calibration::EepromCalibrationMap::Ch1VoltsPerCount,
                                                           calibration::EepromCalibrationMap::Ch2VoltsPerCount};
    for (int c = 0; c < 2; ++c) {
        const bool kept = step(
            [&] {
                const std::optional<float> reading = MeasureChannelAverage(codes[c]);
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
                calibration::WriteCalibrationValue(gainSlot[c], gain[c]);
                return true;
            },
            c == 0);
        if (!kept)
            return failed(names[c]);
    }
    Calibration.Ch1ZeroCount = zero[0];
    Calibration.Ch2ZeroCount = zero[1];
    Calibration.Ch1VoltsPerCount = gain[0];
    Calibration.Ch2VoltsPerCount = gain[1];
    PlayCompleteSound();
}

} // namespace quelb::scope
