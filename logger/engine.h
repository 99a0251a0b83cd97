#pragma once
// The data logger's engine: start-up with the pod (or demo mode), the
// calibration from the pod's EEPROM, the tick that reads the inputs and
// appends a record every few ticks while a session runs, the session
// commands and the orderly exit. Everything runs on the window thread.
#include "calibration.h"
#include "services.h"
#include "viewrules.h"

#include <QString>
#include <array>
#include <cstdint>

class QWidget;

namespace quelb::logger {

// What the engine asks of the main window.
class LoggerHost {
public:
    virtual ~LoggerHost() = default;
    virtual void ShowCurrentValue(uint8_t byte) = 0;
    // channel 1 or 2: the CH1 or CH2 box.
    virtual void ShowReading(int channel, const QString &text) = 0;
    virtual void ShowPrompt(const QString &text) = 0;
    virtual void HidePrompt() = 0;
    virtual void LoadLogAndShow() = 0;
    virtual void InitDisplayState() = 0;
    virtual void UpdateMenusAndTitle() = 0;
    virtual void StartTickTimer() = 0;
    virtual std::array<QString, 8> SignalNames() const = 0;
    virtual QWidget *Owner() = 0;
};

constexpr uint8_t kLoggerRateCode = 47; // 4 Msps
constexpr int32_t kPreferredSamples = 655360;
constexpr uint32_t kCaptureSamples = 65536;
constexpr uint32_t kCaptureFlags = 0x40; // spike filter, step trigger
constexpr int kTickMs = 300;
// A capture that has not ended this long after its sampling time ends as a broken one.
constexpr uint32_t kCaptureGiveUpMs = 5000;
constexpr char kLogHeader[] = "Quelb Data Log   ";

class LoggingEngine {
public:
    LoggingEngine(toolkit::Services &services, LoggerHost &host, ViewState &view);
    ~LoggingEngine();
    LoggingEngine(const LoggingEngine &) = delete;
    LoggingEngine &operator=(const LoggingEngine &) = delete;

    void Load();
    void InitPodAndCalibration();
    void LoggingTick();
    // 3 = CH1, 2 = CH2: the mean calibrated count of one capture; 0 in demo mode or when refused.
    float SampleAnalogChannel(int16_t channel);
    void ResetLogState();
    void StartLogSession();
    void OpenExistingLog();
    void StopLogSession();
    void ShutDown();

    bool DemoMode = false;
    uint32_t PodNumber = 0;
    uint8_t RateCode = kLoggerRateCode;
    int32_t NumberOfSamples = kPreferredSamples;
    int32_t MaxSamples = 0;
    uint8_t *LogicBuffer = nullptr;
    uint8_t *ScopeBuffer = nullptr;
    calibration::CalibrationValues Calibration;
    bool Capturing = false;
    uint8_t CurrentByte = 0;
    int16_t DemoAngle = 0;
    bool Logging = false;
    QString LogFileName;
    int16_t SampleIntervalTicks = 1;
    int16_t TickCount = 0;
    bool ShuttingDown = false;

private:
    toolkit::Services &services_;
    LoggerHost &host_;
    ViewState &view_;
    bool ticking_ = false;
};

} // namespace quelb::logger
