#pragma once
// The logic analyzer's capture run and waveform display, wired to its
// instrument module and main window: the module is the run's program and
// the view's state, the window holds the controls and pictures.
#include "capturerun.h"
#include "libraryengine.h"
#include "waveformdisplay.h"

namespace quelb::instrument {

class Form1;
class WJModule;

// A program's module and main window as the host of a capture run: what
// every capture program answers the same way. A program adds how a capture
// is prepared, what a running capture locks, the centring and the redraw.
class ModuleCaptureHost : public capturerun::CaptureHost {
public:
    ModuleCaptureHost(WJModule &module, Form1 &form) : module_(module), form_(form) {}

    bool DemoMode() const override;
    int32_t NumberOfSamples() const override;
    int32_t LastResult() const override;
    void SetLastResult(int32_t result) override;
    void SetDataValid() override;
    void SetStatus(uint32_t colour, const QString &caption) override;
    void SelectSlowerRate() override;
    display::ViewState &View() override;
    toolkit::Services &Services() override;
    QWidget *Owner() override;

protected:
    WJModule &module_;
    Form1 &form_;
};

class CaptureView final : public ModuleCaptureHost {
public:
    CaptureView(WJModule &module, Form1 &form);

    capturerun::CaptureRun &Run() { return run_; }
    display::WaveformDisplay &Display() { return display_; }

    capturerun::CaptureRequest PrepareCapture() override;
    void SetCapturing(bool capturing) override;
    void CenterDisplayOn(int32_t sample) override;
    void RefreshDisplay() override;

private:
    display::WaveformDisplay display_;
    capturerun::LibraryCaptureEngine engine_;
    capturerun::CaptureRun run_;
};

} // namespace quelb::instrument
