#pragma once
// DvmModule: the voltmeter's instrument state and procedures, built on the
// mixed-signal module. The mixed-signal window runs unseen; the voltmeter
// adds its fixed start-up and the 300 ms meter tick, takes its readings with
// the engine's averaged capture and runs its pod watch, both through the
// hooks below, and writes the analog programs' debug log.
#include "debuglog.h"
#include "msomodule.h"

#include <QString>
#include <cstdint>
#include <memory>

namespace quelb::dvm {

class DvmForm;

// A reading as the meter shows it: one blank, then the volts of a mean
// count with one or two decimals.
QString MeterText(float meanCount);

class DvmModule : public mso::MsoModule {
public:
    // Each reading: 65535 samples at 1 Msps from a 655360-sample buffer pair.
    static constexpr uint8_t MeterRateCode = 17;
    static constexpr int32_t MeterBufferSamples = 655360;
    static constexpr int32_t ReadingSamples = 65535;

    explicit DvmModule(toolkit::Services &services);

    void attach(DvmForm *form) { meter_ = form; }
    DvmForm &meterForm() const { return *meter_; }

    scope::DebugLog Log;
    // What the reading boxes and the hidden duration box show.
    QString Ch1Text, Ch2Text, DurText;

    void EndProgram() override;

    // ---- handlers ----
    void Timer4Timer();              // the meter tick
    void Timer1Timer();              // the hidden Run button's poll
    void Timer1Ending(const capturerun::CaptureStatusValues &status);
    void Timer3Timer();              // the hidden Run button's lock
    void HelpMenuClick();
    void MenuTextClick();

protected:
    // The start-up: 1 Msps and MeterBufferSamples whatever is stored, no
    // speed test; the meter tick starts once it is done.
    void ChooseStartRate() override;
    void MakeStartBuffer() override;
    void StartUpDone() override;
    // A reading (MeasureChannelAverage: the mean calibrated count of one
    // capture) is the engine's capture: Capturing is set and ChannelCode names
    // its channel, so the end of capture calibrates it.
    std::unique_ptr<CaptureHold> HoldForCalibrationCapture(int16_t channel) override;
    // 65535 samples with the spike filter.
    int32_t CalibrationSampleCount() const override;
    uint32_t CalibrationCaptureFlags() const override;
    // A broken or late reading is ended by the end of capture, which reports
    // the break; its mean is shown.
    bool BrokenCaptureFailsAverage() const override;
    void EndCalibrationCapture(const capturerun::CaptureStatusValues &status) override;
    // The watch neither warns of a full-speed port nor changes its record of
    // the pod then.
    void FullSpeedPodFound() override {}
    void WriteDebugLog(const QString &text) override;

private:
    void showReading(toolkit::PictureBox &box, QString &shown, const QString &text);

    DvmForm *meter_ = nullptr;
    bool tickRunning_ = false;       // the meter tick's readings are under way
    bool exportPending_ = false;     // a text export waits for the tick's end
};

} // namespace quelb::dvm
