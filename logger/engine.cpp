/*
 * Implements LoggingEngine, which owns the pod link and the capture buffers. Load opens the first
 * pod found, and InitPodAndCalibration sizes and allocates the buffers and loads the calibration,
 * falling back to demo mode on failure. Each LoggingTick reads the input byte (a sine wave in demo
 * mode), measures both analog channels through SampleAnalogChannel when a pod is live and idle,
 * and shows the results through the host. While a session runs, it also appends a record every
 * SampleIntervalTicks ticks. The ticking_, Capturing and ShuttingDown flags keep ticks and
 * captures from overlapping or going on after ShutDown.
 */
#include "engine.h"

#include "averagedcapture.h"
#include "logfileprocs.h"
#include "numbertext.h"
#include "numtext.h"
#include "wait.h"

#include "quelbpod/quelbpod.h"

#include <chrono>
#include <cmath>
#include <optional>
#include <thread>

namespace quelb::logger {
namespace {

// Converts a raw channel count to volts with RawToVolts and formats it behind a space: 128 becomes
// 0 volts.
QString readingText(float raw)
{
    return QStringLiteral(" ") + QString::fromStdString(numtext::format(logfile::RawToVolts(raw), "##0.00"));
}

} // namespace

LoggingEngine::LoggingEngine(toolkit::Services &services, LoggerHost &host, ViewState &view)
    : services_(services), host_(host), view_(view)
{
}

LoggingEngine::~LoggingEngine()
{
    if (Capturing && !DemoMode)
        StopCapture16();
    if (LogicBuffer)
        DeleteBuffer16(LogicBuffer);
}

void LoggingEngine::Load()
{
    std::array<uint32_t, 255> ids{};
    // A zero count from enumeration skips opening the pod here; otherwise ids[0] is the pod opened
    // and recorded.
    if (EnumeratePodsMirel(ids.data()) == 0)
        DemoMode = true;
    if (!DemoMode) {
        DemoMode = InitializeQVPodMirel(ids[0]) == 0;
        PodNumber = ids[0];
        SetMode(0);
    }
    host_.StartTickTimer();
    InitPodAndCalibration();
    ResetLogState();
    host_.InitDisplayState();
    host_.UpdateMenusAndTitle();
}

void LoggingEngine::InitPodAndCalibration()
{
    std::array<uint32_t, 255> ids{};
    if (EnumeratePodsMirel(ids.data()) == 0)
        DemoMode = true;
    // This second open decides demo mode for the rest of the run.
    DemoMode = InitializeQVPodMirel(ids[0]) == 0;
    RateCode = kLoggerRateCode;
    NumberOfSamples = kPreferredSamples;
    // A third of GetMaxBufferSize, rounded, caps the sample count: a maximum of 1,500,000 gives
    // 500,000, which cuts NumberOfSamples from 655,360 to that.
    MaxSamples = static_cast<int32_t>(numtext::roundHalfEven(GetMaxBufferSize() / 3.0));
    if (MaxSamples < NumberOfSamples)
        NumberOfSamples = MaxSamples;
    LogicBuffer = MakeBuffer16(static_cast<uint32_t>(NumberOfSamples));
    ScopeBuffer = MakeBufferScope(static_cast<uint32_t>(NumberOfSamples));
    // A failed allocation of either buffer also means demo mode, so the calibration is then loaded
    // as in demo mode.
    if (!LogicBuffer || !ScopeBuffer)
        DemoMode = true;
    Calibration = calibration::LoadCalibration(DemoMode);
}

void LoggingEngine::LoggingTick()
{
    // A tick that starts while another waits on its capture does nothing, so
    // no firmware switch reaches the pod under a running capture.
    if (ticking_ || ShuttingDown)
        return;
    ticking_ = true;
    // Clears ticking_ on every way out, the early returns after shutdown begins included.
    struct Done {
        bool &flag;
        ~Done() { flag = false; }
    } done{ticking_};

    if (DemoMode) {
        // The sine of DemoAngle degrees is scaled to 0..254, one degree per tick: 90 gives 254, 0
        // gives 127 and 270 gives 0.
        CurrentByte = static_cast<uint8_t>(
            numtext::roundHalfEven(std::sin(DemoAngle * 3.14159265358979 / 180) * 127 + 127));
        if (++DemoAngle == 360)
            DemoAngle = 0;
    } else {
        uint8_t byte = 0;
        SetMode(0);
        GetSignals(0, 1, &byte);
        CurrentByte = byte;
    }

    // Both readings stay 0 in demo mode or while a capture runs, and those zeros go into the
    // record.
    float ch1 = 0, ch2 = 0;
    if (!DemoMode && !Capturing) {
        SampleAnalogChannel(calibration::Ch1Code);
        ch1 = SampleAnalogChannel(calibration::Ch1Code);
        // The measurement yields to the event loop, where ShutDown may have run; the tick then
        // stops before it touches the display.
        if (ShuttingDown)
            return;
        host_.ShowReading(1, readingText(ch1));
        ch2 = SampleAnalogChannel(calibration::Ch2Code);
        if (ShuttingDown)
            return;
        host_.ShowReading(2, readingText(ch2));
    }
    host_.ShowCurrentValue(CurrentByte);

    if (!Logging)
        return;
    // A record is written on the tick that brings TickCount up to SampleIntervalTicks: with an
    // interval of 3, that is every third tick.
    if (++TickCount < SampleIntervalTicks)
        return;
    if (!AppendLogRecords(services_, host_.Owner(), LogFileName, CurrentByte, ch1, ch2))
        Logging = false;
    ++view_.LoggedSamples;
    TickCount = 0;
    host_.ShowPrompt(QStringLiteral("Logged Samples: ") + toolkit::numberText(view_.LoggedSamples));
    // The reader holds no more records than this: the session stops as if
    // the user had stopped it.
    if (Logging && view_.LoggedSamples >= logfile::kMaxRecords) {
        StopLogSession();
        host_.UpdateMenusAndTitle();
    }
}

float LoggingEngine::SampleAnalogChannel(int16_t channel)
{
    if (DemoMode || ShuttingDown)
        return 0;
    if (Capturing) {
        services_.messageBox(host_.Owner(), QString::fromLatin1(calibration::StopBeforeCalibrating));
        return 0;
    }
    Capturing = true;
    std::array<uint8_t, 8> patterns{};
    // This is the capture's sampling time in whole milliseconds plus one: 65536 / 4000 = 16, so 17
    // ms, and the limit passed below is 17 + 5000 = 5017 ms.
    const uint32_t samplingMs = kCaptureSamples / 4000 + 1;

    calibration::PollSeam seam;
    seam.tickMs = [this] { return services_.tickMs(); };
    seam.yield = toolkit::yieldOnce;
    seam.betweenReads = [] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        toolkit::yieldOnce();
    };
    seam.abandoned = [this] { return ShuttingDown; };
    // A broken or late capture is stopped, calibrated and averaged like a finished one.
    const std::optional<float> mean = calibration::MeasureAveragedCapture(
        {static_cast<uint32_t>(channel), kCaptureFlags, RateCode, patterns.data(), 4, LogicBuffer, ScopeBuffer,
         static_cast<int32_t>(kCaptureSamples), samplingMs + kCaptureGiveUpMs},
        seam, [this, channel](const calibration::PolledCapture &) {
            // The finishing step stops the capture and reads its status. It then applies this
            // channel's calibration to the samples before they are averaged.
            StopCapture16();
            capturerun::CaptureStatusValues status;
            calibration::ReadCaptureStatus(status);
            calibration::CorrectAnalogSamples(calibration::CalibrateScopeArguments(Calibration, channel));
            return true;
        });
    Capturing = false;
    return mean.value_or(0);
}

void LoggingEngine::ResetLogState()
{
    LogFileName.clear();
    SampleIntervalTicks = 1;
}

void LoggingEngine::StartLogSession()
{
    const auto create = [this](const QString &path) {
        return CreateLogFile(services_, host_.Owner(), path, QString::fromLatin1(kLogHeader), host_.SignalNames());
    };
    // Logging starts only after the file is named and created; a cancel or a failure leaves the
    // session state unchanged.
    if (!AskAndCreateLog(services_, host_.Owner(), 3, LogFileName, create))
        return;
    host_.ShowPrompt(QStringLiteral("Starting Logging Session"));
    Logging = true;
    view_.LoggedSamples = 0;
}

void LoggingEngine::OpenExistingLog()
{
    LogFileName = AskLogFileName(services_, host_.Owner(), 3, LogNamePurpose::Open);
    if (LogFileName.isEmpty()) {
        services_.beep();
        return;
    }
    host_.LoadLogAndShow();
}

void LoggingEngine::StopLogSession()
{
    host_.HidePrompt();
    Logging = false;
    host_.LoadLogAndShow();
}

void LoggingEngine::ShutDown()
{
    // The capture is stopped before ShuttingDown is set; the flag then makes any tick or
    // measurement still under way return early.
    if (Capturing && !DemoMode)
        StopCapture16();
    ShuttingDown = true;
    services_.endProgram();
}

} // namespace quelb::logger
