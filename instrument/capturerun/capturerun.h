#pragma once
// One capture run of a logic capture window: the Acquire / Stop button, the
// 250 ms status poll with its status label and progress bar, and the end of
// the capture that hands the result to the display. The pod is reached
// through a CaptureEngine, the program's state through a CaptureHost, so the
// run is the same for every program and testable without a pod.
#include "capturerules.h"
#include "picturebox.h"
#include "services.h"
#include "viewstate.h"

#include <QLabel>
#include <QObject>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <array>
#include <cstdint>

namespace quelb::capturerun {

// The settings a capture starts with.
struct CaptureRequest {
    uint8_t rateCode = 0;
    uint32_t clockSelector = 2;
    uint8_t *triggerPatterns = nullptr;
    int32_t triggerSteps = 0;
    uint8_t *buffer = nullptr;
    int32_t numberOfSamples = 0;
    // Mixed-signal captures: the analog buffer, the channel code (3 CH1,
    // 2 CH2), the trigger flags and the analog trigger level as a count.
    uint8_t *scopeBuffer = nullptr;
    uint32_t channelCode = 0;
    uint32_t analogFlags = 0;
    uint32_t analogLevel = 0;
};

// The library's capture calls.
class CaptureEngine {
public:
    virtual ~CaptureEngine() = default;
    virtual int32_t Start(const CaptureRequest &request, uint32_t postTrigger) = 0;
    // Fills the status; returns the pod status byte.
    virtual int32_t Status(CaptureStatusValues &status) = 0;
    // Returns once the capture thread has finished.
    virtual void Stop() = 0;
    // Fills the current buffer with the demo pattern.
    virtual void Demo() = 0;
    // Samples that hold data after a stopped capture (not a demo one).
    virtual int32_t ValidSamples(const CaptureStatusValues &status, int32_t numberOfSamples)
    {
        return ValidSamplesAfter(status, numberOfSamples);
    }
    // Last work on the samples once a capture (demo ones too) has stopped.
    virtual void Finish() {}
};

// What the run needs of its program.
class CaptureHost {
public:
    virtual ~CaptureHost() = default;
    virtual bool DemoMode() const = 0;
    // Builds the trigger patterns and gives the settings of the next capture.
    virtual CaptureRequest PrepareCapture() = 0;
    // Sets Capturing; while it is true the program refuses what would free or
    // replace the buffer the capture writes (buffer size, file, pod).
    virtual void SetCapturing(bool capturing) = 0;
    virtual int32_t NumberOfSamples() const = 0;
    // The result of the last status read (or pod opening).
    virtual int32_t LastResult() const = 0;
    virtual void SetLastResult(int32_t result) = 0;
    virtual void SetDataValid() = 0;
    // The capture-state label: back colour (&HBBGGRR), then caption.
    virtual void SetStatus(uint32_t colour, const QString &caption) = 0;
    // Selects the next slower entry of the rate list, running its Click;
    // nothing when the slowest is selected.
    virtual void SelectSlowerRate() = 0;
    virtual display::ViewState &View() = 0;
    virtual void CenterDisplayOn(int32_t sample) = 0;
    virtual void RefreshDisplay() = 0;
    virtual toolkit::Services &Services() = 0;
    virtual QWidget *Owner() = 0;
};

// The controls of the run in the frame "Acquisition Control" (the status
// label there is the program's: other procedures write it too).
struct AcquisitionControls {
    QPushButton *Command1 = nullptr;
    toolkit::PictureBox *Progress = nullptr;
    QLabel *Label3 = nullptr;
    QScrollBar *TriggerPositionScroll = nullptr;
};
AcquisitionControls BuildAcquisitionControls(QWidget *frame);

// How a program's run behaves where the capture programs differ.
struct CaptureRunStyle {
    int pollMs = 250;
    QString idleCaption = QStringLiteral("Acquire");
    // After a click the button stays disabled this long (0: never), then it
    // becomes the window's default button again.
    int lockMs = 0;
    // The very first poll since the program started only reads the status.
    bool firstPollOnlyReads = false;
};
class CaptureRun : public QObject {
    Q_OBJECT
public:
    CaptureRun(const AcquisitionControls &controls, CaptureHost &host, CaptureEngine &engine,
               const CaptureRunStyle &style = {});

    // Click of Command1: Acquire, or Stop while capturing.
    void Command1Click();
    // One status poll (the timer's event).
    void Timer1Timer();
    void EndCapture();
    // Ends a capture that another poll watched, judged by the status that
    // poll read last (running with a non-zero pod status: a break).
    void EndCapture(const CaptureStatusValues &lastPoll);

    const AcquisitionControls &Controls() const { return controls_; }
    QTimer &Timer1() { return timer_; }
    QTimer &Timer3() { return lockTimer_; }
    bool Capturing() const { return capturing_; }
    // The status values as last read, and their diagnostic texts (" n").
    const CaptureStatusValues &LastStatus() const { return status_; }
    const std::array<QString, 7> &StatusTexts() const { return statusTexts_; }

signals:
    // A poll found the capture stopped or broken, just before it is ended.
    void PollEnding(const CaptureStatusValues &status);

private:
    void readStatus();
    void setStatus(uint32_t colour, const QString &caption);
    void setCapturing(bool capturing);

    AcquisitionControls controls_;
    CaptureHost &host_;
    CaptureEngine &engine_;
    CaptureRunStyle style_;
    QTimer timer_;
    QTimer lockTimer_;
    int64_t polls_ = 0;
    bool capturing_ = false;
    CaptureStatusValues status_;
    std::array<QString, 7> statusTexts_;
    uint32_t statusColour_ = Red;
};

} // namespace quelb::capturerun
