/*
 * Runs a mixed-signal capture, eight logic signals and one analog channel, into the module's
 * paired buffers through the shared capture run. The view rebuilds the trigger patterns and forms
 * the request from the module's settings; the engine starts, polls and stops the pod's 16-bit
 * capture while keeping the module's length text in ACL current, and after the stop the analog
 * samples are corrected with the shown channel's calibration. While a capture runs, the view
 * disables the controls that would replace the buffers or start other pod activity.
 */
#include "msocapture.h"

#include "analogscale.h"
#include "averagedcapture.h"
#include "controls.h"
#include "msoform.h"
#include "msomodule.h"
#include "numbertext.h"

#include <quelbpod/quelbpod.h>

#include <algorithm>

namespace quelb::mso {

using capturerun::CaptureStatusValues;

int32_t MixedValidSamples(const CaptureStatusValues &status, int32_t numberOfSamples)
{
    // A capture still at its start, or triggered without an end position, filled the whole buffer;
    // otherwise the byte position is halved and clamped, so an end of 5000 bytes gives 2500
    // samples, capped at numberOfSamples.
    if (status.StatusStart != 0 || (status.StatusTriggered == 1 && status.StatusEnd == 0))
        return numberOfSamples;
    return std::clamp(status.StatusEnd / 2, 0, numberOfSamples);
}

namespace {
QString lengthText()
{
    return toolkit::numberText(GetActualCaptureLength());
}
} // namespace

capturerun::CaptureRequest MixedSignalRequest(MsoModule &module, uint32_t analogFlags, uint32_t analogLevel)
{
    capturerun::CaptureRequest r;
    r.rateCode = module.RateCode;
    r.triggerPatterns = module.TriggerPatterns.data();
    r.triggerSteps = module.TriggerSteps;
    r.buffer = module.LogicBuffer;
    r.scopeBuffer = module.ScopeBuffer;
    r.numberOfSamples = module.NumberOfSamples;
    r.channelCode = static_cast<uint32_t>(module.ChannelCode);
    r.analogFlags = analogFlags;
    r.analogLevel = analogLevel;
    return r;
}

int32_t MixedSignalEngine::Start(const capturerun::CaptureRequest &r, uint32_t postTrigger)
{
    module_.ACL = lengthText();
    stopped_ = false;
    return StartCapture16Bit(r.channelCode, r.analogFlags, r.analogLevel, r.rateCode, 2, r.triggerPatterns,
                             r.triggerSteps, r.buffer, r.scopeBuffer, static_cast<uint32_t>(r.numberOfSamples),
                             postTrigger);
}

int32_t MixedSignalEngine::Status(CaptureStatusValues &s)
{
    // After a stop the "Was ... Now ..." text stays until the next start clears stopped_.
    if (!stopped_)
        module_.ACL = lengthText();
    return calibration::ReadCaptureStatus(s);
}

void MixedSignalEngine::Stop()
{
    // The length is read on both sides of the stop, so the text shows how far the stop moved it.
    const QString before = lengthText();
    StopCapture16();
    stopped_ = true;
    module_.ACL = QStringLiteral("Was ") + before + QStringLiteral("Now ") + lengthText();
}

void MixedSignalEngine::Demo()
{
    DemoData16();
}

int32_t MixedSignalEngine::ValidSamples(const CaptureStatusValues &status, int32_t numberOfSamples)
{
    return MixedValidSamples(status, numberOfSamples);
}

void MixedSignalEngine::Finish()
{
    calibration::CorrectAnalogSamples(module_.ChannelCorrection());
}

// run_ is declared after display_ and engine_, so the engine it is handed already exists when it
// is built.
MsoCaptureView::MsoCaptureView(MsoModule &module, MsoForm &form)
    : ModuleCaptureHost(module, form), mso_(module), msoForm_(form), display_(form.Display, form.Analog),
      engine_(module),
      run_(form.Acquisition, *this, engine_, capturerun::CaptureRunStyle{100, QStringLiteral("Run"), 1500, true})
{
}

capturerun::CaptureRequest MsoCaptureView::PrepareCapture()
{
    mso_.BuildTriggerPatterns();
    // Entry 32 of the trigger conditions is OR'd into the analog flags, and the level comes from
    // the trigger scroll bar's position.
    return MixedSignalRequest(mso_, 64u | mso_.TriggerConditions[32], TriggerLevelCount(msoForm_.VScroll1->value()));
}

void MsoCaptureView::SetCapturing(bool capturing)
{
    mso_.Capturing = capturing;
    // What would free or replace the buffers the capture writes, or start
    // another pod activity, waits for its end.
    msoForm_.SizeList->setEnabled(!capturing);
    msoForm_.PodList->setEnabled(!capturing);
    msoForm_.RateTestMenu->setEnabled(!capturing);
}

void MsoCaptureView::CenterDisplayOn(int32_t sample)
{
    display::CenterDisplayOn(mso_, sample, display_.TraceWidth());
}

void MsoCaptureView::RefreshDisplay()
{
    mso_.RefreshDisplay();
}

} // namespace quelb::mso
