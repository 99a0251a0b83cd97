#pragma once
// The capture engine of the pod library: a logic capture on the current pod.
#include "capturerun.h"

namespace quelb::capturerun {

class LibraryCaptureEngine final : public CaptureEngine {
public:
    int32_t Start(const CaptureRequest &request, uint32_t postTrigger) override;
    int32_t Status(CaptureStatusValues &status) override;
    void Stop() override;
    void Demo() override;
};

} // namespace quelb::capturerun
