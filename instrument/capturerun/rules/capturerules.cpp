/*
 * Implements the capture-run rules as stateless functions; every derived count goes through
 * half-to-even rounding, so a value such as 104857.6 rounds the same way in each rule.
 */
#include "capturerules.h"

#include "numtext.h"

namespace quelb::capturerun {

namespace {
int64_t rounded(double value)
{
    return static_cast<int64_t>(numtext::roundHalfEven(value));
}
} // namespace

uint32_t PostTriggerSamples(int32_t numberOfSamples, int triggerPosition)
{
    // Example: 1048576 samples at trigger 10 gives 943718.4 + 65536 = 1009254.4, which rounds to
    // 1009254 and then masks down to 15 blocks, 983040.
    const double samples = numberOfSamples / 100.0 * (100 - triggerPosition) + 65536;
    return static_cast<uint32_t>(rounded(samples)) & 0xFFFF0000u;
}

uint32_t ClockSelector(bool internalClock, uint8_t clockEdgeMode, uint8_t trigValidMode)
{
    if (internalClock)
        return 2;
    // Example: falling edge (1) with TRIG low (2) gives 4 + 1 + 4 = 9.
    return 4u + clockEdgeMode + 2u * trigValidMode;
}

CaptureStatusValues DemoStatus(int32_t numberOfSamples, int triggerPosition)
{
    CaptureStatusValues status;
    status.StatusBreaks = 0;
    status.StatusRunning = 0;
    status.StatusTriggered = 255;
    status.StatusStart = 0;
    status.StatusEnd = numberOfSamples;
    status.TriggerSample = static_cast<int32_t>(rounded(triggerPosition / 100.0 * numberOfSamples));
    status.StatusFull = 100;
    return status;
}

int32_t ValidSamplesAfter(const CaptureStatusValues &status, int32_t numberOfSamples)
{
    // A triggered ring that filled exactly reports end 0, so that case is read as full rather than
    // empty.
    if (status.StatusStart != 0 || (status.StatusTriggered == 1 && status.StatusEnd == 0))
        return numberOfSamples;
    return status.StatusEnd;
}

uint32_t NextWaitingColour(uint32_t colour)
{
    return colour == Cyan ? Blue : Cyan;
}

} // namespace quelb::capturerun
