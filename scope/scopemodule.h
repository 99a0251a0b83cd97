#pragma once
// ScopeModule: the oscilloscope's instrument state and procedures, built on
// the mixed-signal module. The acquisition cycle is its own: repeated,
// single and Auto captures of one analog channel, with a hold before every
// settings change that pauses the repetition and ends a waiting capture.
#include "capturerules.h"
#include "debuglog.h"
#include "scopedisplay.h"
#include "msocapture.h"
#include "msomodule.h"
#include "reference.h"

#include <QString>
#include <cstdint>
#include <memory>

namespace quelb::scope {

class ScopeForm;

// Samples after the trigger: the shared amount, but never the whole buffer.
uint32_t ScopePostTrigger(int32_t numberOfSamples, int prestorePercent);

class ScopeModule : public mso::MsoModule {
public:
    explicit ScopeModule(toolkit::Services &services);

    void attach(ScopeForm *form);
    ScopeForm &scopeForm() const { return *scope_; }

    DebugLog Log;

    // ---- acquisition state ----
    bool RunMode = false;
    bool FreeRunNext = false;
    bool TimerBusy = false;
    bool ChangePending = false;
    bool EndingCapture = false;
    int BrokenCaptureCount = 0;
    int32_t TriggerToCursorX = 0, TriggerToCursorO = 0, TriggerToCenter = 0;
    capturerun::CaptureStatusValues CaptureState;
    int32_t ValidSamples = 0;
    bool Streaming = false;   // the library writes the buffers (started, not yet stopped)
    // Set by the trace drawing for Auto Setup.
    bool TimebaseFits = false;
    double SecondsPerDiv = 2e-6;
    uint8_t TraceMinCount = 255, TraceMaxCount = 0;

    // ---- acquisition cycle (scopecapture.cpp) ----
    void Acquire_Click();
    void EndCapture();
    void HoldCaptureForChange();
    void HoldForChange() override { HoldCaptureForChange(); }
    void Timer1Timer();
    void Timer3Timer();
    void Timer4Timer();
    void Timer5Timer();
    void Timer6Timer();
    void Command24Click();   // Run / Stop
    void Command22Click();   // Single
    void Command1Click();    // the hidden acquire button (Enter)
    void AutoModeClick();

    // ---- exit ----
    void EndProgram() override;

    // ---- trigger and Auto Setup ----
    void TrigClick(int index) override;
    void VScroll1Change() override;
    void VScroll1Scroll();
    void Command23Click();   // Auto Setup

    // ---- lists ----
    void RateListClick() override;
    void PodListClick() override;
    void RateTestMenuClick() override;

    // ---- display ----
    void RefreshDisplay() override;
    void ClearScreenClick();

    // ---- capture files ----
    void SaveCaptureFile() override;
    void OpenCaptureFile() override;
    void ExportCaptureText() override;

    // ---- reference waveform ----
    ReferenceColumns LiveColumns;   // the columns as drawn last (beyond its width: no sample)
    ReferenceColumns RefColumns;    // RefColumnMin, RefColumnMax
    void SaveRefClick();
    void ShowRefClick();

    // ---- held handlers ----
    void Ch1OffsetChange() override;
    void WaveMouseDownEvent(int index, int button, double x, double y) override;
    void ResizeHold();

    void SetTimebase(int index) override;

    // ---- calibration ----
    double CalReferenceVolts = 9.2;   // the calibration source, as last typed
    void GainClick() override;
    void PlayCompleteSound();

    // ---- navigation: what the view keeps from capture to capture ----
    int OverviewButton = 0;   // the button of the press that started an overview drag
    // X1, X2 and T also keep the centre's distance from the trigger.
    void CenterOnClick(int32_t sample) override;
    // The press keeps the view's shift; the drag that follows does not.
    void OverviewMouseDown(int button, double x) override;
    void OverviewMouseMove(int button, double x, double y) override;
    void ScrollPress(int direction) override;
    void XWindowMouseDown(int button, double x) override;
    void XWindowMouseMove(double x) override;
    void YWindowMouseDown(int button, double y) override;
    void YWindowMouseMove(double y) override;
    void Command21Click() override;
    // The move over a trace: ends the drag when the pointer leaves the
    // analog trace's area or the buttons change; measures, then drags.
    void WaveMouseMoveEvent(int index, int button, double x, double y) override;

protected:
    // The start-up opens the debug log and clears the capture counts first,
    // and ends with the rising analog trigger and only the Run timer going.
    void BeginStartUp() override;
    void StartUpDone() override;
    // A held trace holds the captures, then drags.
    void DragWave(int index, double x, double y) override;
    // The pan keeps the view's distance from the trigger.
    bool DragPan(double x) override;
    // The release of an undragged press zooms around the centre of the view.
    void ClickZoom(int button, double x) override;
    // 24 Msps is never tested.
    std::span<const mso::SpeedStep> SpeedTestSteps() const override;
    QString SizeEntryText(int entry) const override;
    int SizeEntryCount() const override;
    int SizeEntryOfSamples(int32_t samples) const override;
    int32_t SizeEntrySamples(int index) const override;
    // A forced end, never counted as broken, that redraws nothing meanwhile.
    void EndCaptureForChange() override;
    void PaintTriggerButton(int index) override;
    int32_t CalibrationSampleCount() const override;
    void EndCalibrationCapture(const capturerun::CaptureStatusValues &status) override;
    int SizeEntryOfFile(uint32_t count) const override;
    uint8_t AnalogModeFromFile(uint8_t stored) const override;

private:
    void log(const char *text) { Log.WriteDebugLog(text); }
    // The cursors' distances from the trigger of the capture on screen, which
    // the end of the next capture places them at.
    void KeepCursorDistances();
    void readStatus();
    // The status as a poll reads it (demo values in demo mode).
    void pollStatus();
    void showStatusValues();
    void demoStatus();
    void drawProgress(double fraction);
    uint32_t levelCount() const;

    ScopeForm *scope_ = nullptr;
    std::unique_ptr<ScopeDisplay> display_;
    mso::MixedSignalEngine engine_;
    bool inEndCapture_ = false;     // a capture is stopped exactly once
    bool holding_ = false;          // a hold's wait is running
    bool autoSetupRunning_ = false;
    uint32_t endedCaptures_ = 0;    // counts the ends, so a wait sees its capture's end
    static constexpr uint32_t SettleMs = 500;   // after the last hold, before Run resumes
    uint32_t lastHoldTick_ = 0;
    uint32_t statusColour_ = 0;
};

} // namespace quelb::scope
