/*
 * Forwards each capture-engine call straight to the pod library's capture functions, unpacking the
 * request and the status struct into the separate arguments those functions take.
 */
#include "libraryengine.h"

#include "quelbpod/quelbpod.h"

namespace quelb::capturerun {

int32_t LibraryCaptureEngine::Start(const CaptureRequest &request, uint32_t postTrigger)
{
    // The sample count is narrowed to uint32_t; every other request field passes as it is, and the
    // library's result is returned unchanged.
    return StartCapture(request.rateCode, request.clockSelector, request.triggerPatterns, request.triggerSteps,
                        request.buffer, static_cast<uint32_t>(request.numberOfSamples), postTrigger);
}

int32_t LibraryCaptureEngine::Status(CaptureStatusValues &s)
{
    return CaptureStatus(&s.StatusBreaks, &s.StatusRunning, &s.StatusTriggered, &s.StatusStart, &s.StatusEnd,
                         &s.TriggerSample, &s.StatusFull);
}

void LibraryCaptureEngine::Stop()
{
    StopCapture();
}

void LibraryCaptureEngine::Demo()
{
    DemoData();
}

} // namespace quelb::capturerun
