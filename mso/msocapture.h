#pragma once
// The mixed-signal capture: the shared capture run with a 16-bit engine (one
// analog channel beside the eight signals, an analog edge or pattern
// trigger, the analog samples corrected with the channel's calibration once
// the capture stopped) and the program as the run's host.
#include "capturerun.h"
#include "captureview.h"
#include "msodisplay.h"

namespace quelb::mso {

class MsoModule;
class MsoForm;

// Samples that hold data after a 16-bit capture: the write position counts
// bytes of the two-byte ring.
int32_t MixedValidSamples(const capturerun::CaptureStatusValues &status, int32_t numberOfSamples);

// The mixed-signal capture of the shown channel (ChannelCode) into the
// module's buffer pair at RateCode, with the trigger patterns as last built
// and the analog trigger given.
capturerun::CaptureRequest MixedSignalRequest(MsoModule &module, uint32_t analogFlags, uint32_t analogLevel);

class MixedSignalEngine final : public capturerun::CaptureEngine {
public:
    explicit MixedSignalEngine(MsoModule &module) : module_(module) {}
    int32_t Start(const capturerun::CaptureRequest &request, uint32_t postTrigger) override;
    int32_t Status(capturerun::CaptureStatusValues &status) override;
    void Stop() override;
    void Demo() override;
    int32_t ValidSamples(const capturerun::CaptureStatusValues &status, int32_t numberOfSamples) override;
    // The analog samples corrected with the channel's calibration.
    void Finish() override;

private:
    MsoModule &module_;
    bool stopped_ = false;   // the stop's "Was ... Now ..." stays until the next start
};

class MsoCaptureView final : public instrument::ModuleCaptureHost {
public:
    MsoCaptureView(MsoModule &module, MsoForm &form);

    capturerun::CaptureRun &Run() { return run_; }
    MsoDisplay &Display() { return display_; }

    capturerun::CaptureRequest PrepareCapture() override;
    void SetCapturing(bool capturing) override;
    void CenterDisplayOn(int32_t sample) override;
    void RefreshDisplay() override;

private:
    MsoModule &mso_;
    MsoForm &msoForm_;
    MsoDisplay display_;
    MixedSignalEngine engine_;
    capturerun::CaptureRun run_;
};

} // namespace quelb::mso
