#pragma once
// MsoModule: the mixed-signal oscilloscope's instrument state and
// procedures, built on the logic analyzer's module. What the oscilloscope and
// the voltmeter do their own way (start-up, capture and display settings,
// the redraw) is virtual.
#include "calibration.h"
#include "capturerules.h"
#include "msofile.h"
#include "startuprules.h"
#include "wjmodule.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace quelb::mso {

class MsoForm;

// The state of one knob.
struct KnobState {
    int positions = 0;
    std::array<bool, 24> enabled{};
    double radius = 75;        // pointer dot, twips
    double size = 405;         // twips
    int colour = 0;            // palette entry
    int last = -1;             // position drawn last
    bool dragging = false;
    bool busy = false;
};

class MsoModule : public instrument::WJModule {
public:
    explicit MsoModule(toolkit::Services &services, const QString &programName = QStringLiteral("quelbqvmso"));

    void attach(MsoForm *form);
    MsoForm &msoForm() const { return *mso_; }

    // The analog trace's index among the traces, Wave(8).
    static constexpr int AnalogTraceIndex = 8;

    // ---- state ----
    uint8_t *ScopeBuffer = nullptr;
    calibration::CalibrationValues Calibration;
    int16_t ChannelCode = 0;             // the shown channel (calibration::Ch1Code, Ch2Code); 0 till chosen
    uint32_t ScopeTraceColor = 0xFF00;
    int VoltsDivIndex = 7;
    int TimebaseIndex = 16;
    float VoltsPerDiv = 5;
    float CursorY1 = 0, CursorY2 = 0;
    bool ShowYCursors = false;
    bool ShowXCursors = false;
    bool TriggerLevelChanged = false;
    bool LevelHairlineShown = false;
    int16_t LevelHairlineY = 0;
    bool SuppressRedraw = false;         // a click zoom runs: redraws wait for its end
    float VoltsPerPixel = 0;             // of Wave(8), as the last vertical drag found it
    KnobState VoltsKnob, TimebaseKnob;
    QString ACL;                         // the library's capture length, as last read
    int StartUps = 0;                    // start-ups begun (the watch must not nest them)

    // ---- procedures ----
    void RunSpeedTest() override;
    // Ends the program, stopping a running capture first.
    void EndProgram() override;
    void RefreshDisplay() override;
    void InitVoltsKnob();
    void InitTimebaseKnob();
    void DrawVoltsKnob(int index);
    void DrawTimebaseKnob(int index);
    virtual void SetTimebase(int index);
    void PlayClickSound();
    // The channel's calibration as CalibrateScope takes it.
    calibration::ScopeCorrection ChannelCorrection() const;
    // Before a setting changes: the oscilloscope pauses its repeated
    // captures first; here nothing waits.
    virtual void HoldForChange() {}

    // ---- handlers ----
    void Timer2Timer();          // the pod watch
    void Command20Click();       // the EEPROM dump
    // The shared size list after the hold and the end of a capture a new
    // size must not run beside.
    void SizeListClick() override;
    void InternalCLKClick() override;
    void TrigClick(int index) override;
    virtual void Ch1OffsetChange();
    virtual void VScroll1Change();
    void Command15Click();       // CH1
    void Command19Click();       // CH2
    void Command11Click();       // Y cursors on/off
    void Command6Click();        // centre on Y1
    void Command10Click();       // centre on Y2
    virtual void YWindowMouseDown(int button, double y);
    virtual void YWindowMouseMove(double y);
    // Zoom In and Zoom Out step the seconds/division knob.
    void ZoomInClick() override;
    void ZoomOutClick() override;
    // Navigation of this program (the rest is the logic analyzer's).
    virtual void Command21Click();       // X cursors on/off
    // Places X1 (left button) or X2 and shows the cursors.
    void XWindowMouseDown(int button, double x) override;
    // Knob mouse handlers (x, y in the knob picture's twips); a turn holds
    // for the change first.
    void VoltsKnobMouseDown() { VoltsKnob.dragging = true; }
    void VoltsKnobMouseUp() { VoltsKnob.dragging = false; }
    void VoltsKnobMouseMove(double x, double y);
    void TimebaseKnobMouseDown() { TimebaseKnob.dragging = true; }
    void TimebaseKnobMouseUp() { TimebaseKnob.dragging = false; }
    void TimebaseKnobMouseMove(double x, double y);
    // The mean count of one averaged capture of a channel (3 CH1, 2 CH2):
    // the calibration's, and the voltmeter's reading, told apart by the
    // hooks below. 0 in demo mode or while capturing; none when the program
    // ends during it, or when a broken or late capture gives no average.
    std::optional<float> MeasureChannelAverage(int16_t channel);
    // Setup > "Calibrate": both channels at 0 V and at a known voltage.
    virtual void GainClick();
    // A calibration capture is being polled (no other pod activity meanwhile).
    bool CalibrationCapturing() const { return calibrationCapture_; }
    // A capture of either kind writes the buffers.
    bool CaptureWritesBuffers() const override { return Capturing || calibrationCapture_; }
    // File > "Exort To Text File": the samples between the time cursors.
    virtual void ExportCaptureText();

protected:
    // Keeps other pod activity off the buffers while an averaged capture is
    // polled, until it is destroyed.
    class CaptureHold {
    public:
        virtual ~CaptureHold() = default;
    };
    // The calibration's hold: the controls that would start pod activity
    // are disabled, Capturing stays false.
    virtual std::unique_ptr<CaptureHold> HoldForCalibrationCapture(int16_t channel);
    // The samples of one averaged capture.
    virtual int32_t CalibrationSampleCount() const;
    // The flags an averaged capture starts with (none: no spike filter).
    virtual uint32_t CalibrationCaptureFlags() const { return 0; }
    // A broken or late averaged capture is stopped and gives no average
    // (the calibration counts it as one failed attempt).
    virtual bool BrokenCaptureFailsAverage() const { return true; }
    // Ends an averaged capture that is kept (status as last polled, a late
    // one marked broken).
    virtual void EndCalibrationCapture(const capturerun::CaptureStatusValues &status);
    // The pod watch found a pod on a full-speed port: it counts as gone, with
    // a warning.
    virtual void FullSpeedPodFound();
    // One line of the program's debug log; this program keeps none.
    virtual void WriteDebugLog(const QString &) {}
    // The measurement over a logic trace as the logic analyzer's; over the
    // analog trace (index 8) InstaMeasureAnalog.
    void InstaMeasure(int index, double x) override;
    // Byte mode over Wave(8): ticks in the logic traces, the byte printed in
    // Wave(8). Width, frequency and period have no signal there: nothing.
    void InstaMeasureAnalog(double x);
    // Over Wave(8) the vertical drag first, then the pan over any trace.
    void DragWave(int index, double x, double y) override;
    // Moves the trace position Ch1Offset with the pointer, by whole tenths of
    // a volt and never onto its ends; false when no step was due.
    bool DragTraceVertically(double y);
    // Zooms by the knob keeping the clicked sample under the pointer, with
    // one redraw at the end.
    void ClickZoom(int button, double x) override;

    toolkit::FileDialogRequest CaptureFileDialog(const QString &title) const override;
    void FillProgramSlots(instrument::CaptureFileSlots &fields) override;
    int32_t WriteCaptureFile(const instrument::CaptureFileSlots &fields, const std::string &path) override;
    // Reads and checks the header: a file this program cannot show changes nothing.
    bool CaptureFileCount(const QString &path, uint32_t &count) override;
    int SizeEntryOfFile(uint32_t count) const override;
    bool ReadCaptureFile(const QString &path, uint32_t &podId) override;
    void RestoreCaptureFile() override;
    // The analog slots of a file (settings 9..13 and the analog trigger mode).
    MsoFileHeader AnalogFileSlots() const;
    // The analog trigger mode of an opened file in this program's codes.
    virtual uint8_t AnalogModeFromFile(uint8_t stored) const { return AnalogModeOfFile(stored); }
    QString SizeEntryText(int entry) const override;
    int TriggerButtonCount() const override;
    void PaintTriggerButton(int index) override;
    // The start-up: the analog state reset, the pod lamp, stored rate codes
    // only of the nine rates, the buffer pair's third of the library's
    // largest buffer and the stored size in whole blocks, no clock buttons,
    // then the calibration, the knobs and CH1 before the start-up is done.
    void BeginStartUp() override;
    void ShowStartPod() override;
    uint8_t StoredRateCode(double stored) const override;
    int32_t MaxSamplesOf(uint32_t maxBufferSize) const override;
    void MakeStartBuffer() override;
    void ResetStartControls() override;
    void FinishStartUp() override;
    // The rates the speed test tries, fastest first.
    virtual std::span<const SpeedStep> SpeedTestSteps() const { return SpeedSteps; }
    bool SpeedTestRunning() const { return speedTestRunning_; }
    // Ends a running capture that a change must not run beside (new buffers,
    // another pod); here the capture keeps running and the change is refused.
    virtual void EndCaptureForChange() {}
    // The pod watch's two changes: a pod that appeared gets the whole
    // start-up again; one that went away leaves the program in demo mode.
    void RestartForNewPod();
    void FallBackToDemo();
    // The box that refuses a measurement while a capture runs.
    void RefuseWhileCapturing();
    // A capture of `count` samples at RateCode is given up after its own
    // duration and 5 s.
    uint32_t CaptureLimitMs(int32_t count) const;
    bool EndRequested() const { return endRequested_; }
    // Makes the buffer pair of NumberOfSamples in place of the old one; a
    // refusal means demo mode.
    bool MakeSampleBuffer() override;
    void FreeBuffers();
    void ShowPodLamp(bool podOpen);
    // Channel 1 (code 3) or 2 (code 2): selecting one clears the analog
    // samples of the other; showing it keeps them.
    void SelectChannel(int channel);
    void ShowChannel(int channel);
    void DrawKnob(bool timebase, int index);
    // Puts a level on the middle row (the trace position bar's Change redraws).
    void CentreOnVolts(float volts);
    // The height of Wave(8) and the trace position as the row mapping takes them.
    int16_t TraceHeight() const;
    float OffsetVolts() const;

private:
    MsoForm *mso_ = nullptr;
    MsoFileHeader fileHeader_;   // the header the last Open checked
    bool calibrationCapture_ = false;   // a calibration capture is being polled
    bool speedTestRunning_ = false;
    bool endRequested_ = false;         // the program ends: stop polling, show nothing
};

} // namespace quelb::mso
