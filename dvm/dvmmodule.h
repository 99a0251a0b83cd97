#pragma once
// DvmModule: the voltmeter's instrument state and procedures, built on the
// mixed-signal module. The mixed-signal window runs unseen; the voltmeter
// adds its fixed start-up, the averaged channel reading, the 300 ms meter
// tick and a pod watch with log lines, all written to the analog programs'
// debug log.
#include "debuglog.h"
#include "msomodule.h"

#include <QString>
#include <cstdint>
#include <optional>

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

    void InitializeInstrument() override;
    // The mean calibrated count of one 65535-sample capture of a channel (3
    // CH1, 2 CH2); 0 in demo mode or while another capture runs; none when
    // the program ends during it.
    std::optional<float> MeasureChannelAverage(int16_t channel) override;
    void EndProgram() override;

    // ---- handlers ----
    void Timer4Timer();              // the meter tick
    void Timer2Timer() override;     // the pod watch
    void Timer1Timer();              // the hidden Run button's poll
    void Timer1Ending(const capturerun::CaptureStatusValues &status);
    void Timer3Timer();              // the hidden Run button's lock
    void HelpMenuClick();
    void MenuTextClick();

protected:
    void ChooseRateAndSize() override;

private:
    void log(const QString &text) { Log.WriteDebugLog(text.toStdString()); }
    void showReading(toolkit::PictureBox &box, QString &shown, const QString &text);

    DvmForm *meter_ = nullptr;
    bool tickRunning_ = false;       // the meter tick's readings are under way
    bool exportPending_ = false;     // a text export waits for the tick's end
};

} // namespace quelb::dvm
