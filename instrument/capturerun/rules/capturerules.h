#pragma once
// The rules of one capture run as plain functions: how much of the buffer
// follows the trigger, which capture image the clock options pick, the
// status a demo capture reports and how much of the buffer holds data.
#include <cstdint>

namespace quelb::capturerun {

// The capture status as the library reports it (CaptureStatusValues).
struct CaptureStatusValues {
    uint8_t StatusBreaks = 0;     // the pod's status byte; non-zero once the stream broke
    uint8_t StatusRunning = 0;
    uint8_t StatusTriggered = 0;
    int32_t StatusStart = 0;      // oldest position of the ring; non-zero once it wrapped
    int32_t StatusEnd = 0;        // write position
    int32_t TriggerSample = 0;
    uint8_t StatusFull = 0;       // percent of the post-trigger part stored
};

// Samples stored after the trigger: the part of the buffer right of the
// trigger position (percent before it) plus one block, in whole blocks of 65536.
uint32_t PostTriggerSamples(int32_t numberOfSamples, int triggerPosition);

// 2 for the internal clock; the external clock images 4..9 by sample edge
// (0 rising, 1 falling) and TRIG qualifier (0 don't care, 1 high, 2 low).
uint32_t ClockSelector(bool internalClock, uint8_t clockEdgeMode, uint8_t trigValidMode);

// A demo capture: finished, triggered at the trigger position, full.
CaptureStatusValues DemoStatus(int32_t numberOfSamples, int triggerPosition);

// Samples that hold data after a capture: the whole buffer once the ring
// wrapped or was filled exactly, else up to the write position.
int32_t ValidSamplesAfter(const CaptureStatusValues &status, int32_t numberOfSamples);

// While waiting for the trigger the status blinks: cyan turns blue, anything
// else turns cyan (&HBBGGRR colours).
constexpr uint32_t Red = 0xFF, Cyan = 0xFFFF00, Blue = 0xFF0000, Green = 0xFF00;
uint32_t NextWaitingColour(uint32_t colour);

} // namespace quelb::capturerun
