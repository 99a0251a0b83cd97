/*
 * Runs the capture the analog programs average a channel with. MeasureAveragedCapture starts it
 * through the pod library, then PollCapture reads its status through the caller's PollSeam until
 * it stops, fails, times out or is abandoned. The caller's end hook then stops and corrects it,
 * and AnalogMean averages its samples. The seam's hooks are the poll's only contact with the clock
 * and the window.
 */
#include "averagedcapture.h"

#include <quelbpod/quelbpod.h>

#include <algorithm>

namespace quelb::calibration {

uint32_t AveragedPostTrigger(int32_t count)
{
    // One block is added, then the low 16 bits are cleared: 65535 gives 131071 and then 65536,
    // while 65536 gives 131072.
    return (static_cast<uint32_t>(count) + 65536u) & 0xFFFF0000u;
}

int32_t ReadCaptureStatus(capturerun::CaptureStatusValues &status)
{
    return CaptureStatus(&status.StatusBreaks, &status.StatusRunning, &status.StatusTriggered, &status.StatusStart,
                         &status.StatusEnd, &status.TriggerSample, &status.StatusFull);
}

namespace {

PolledCapture PollCapture(uint32_t limitMs, const PollSeam &seam)
{
    PolledCapture polled;
    seam.yield();
    const auto ended = [&] {
        if (seam.abandoned())
            return true;
        if (seam.beforeRead)
            seam.beforeRead();
        // Each read starts from nothing: a failed one leaves no earlier values.
        polled.last = {};
        polled.result = ReadCaptureStatus(polled.last);
        if (seam.result)
            seam.result(polled.result);
        // A running flag of 0 or any non-zero status ends the poll.
        return polled.last.StatusRunning == 0 || polled.result != 0;
    };
    const uint32_t start = seam.tickMs();
    bool stopped = true;
    while (!ended()) {
        // Unsigned subtraction keeps the elapsed time right across a wrap of the tick counter.
        if (seam.tickMs() - start >= limitMs) {
            // One more read after the limit: a capture that stopped just then still counts as
            // stopped, with no pause before it.
            stopped = ended();
            break;
        }
        seam.betweenReads();
    }
    if (seam.abandoned()) {
        polled.end = PollEnd::Abandoned;
    } else if (!stopped) {
        // A pod that stopped streaming: its capture counts as a broken one.
        polled.end = PollEnd::TimedOut;
        polled.last.StatusRunning = 1;
        // Raised to at least 1, keeping any larger count already read.
        polled.last.StatusBreaks = std::max<uint8_t>(polled.last.StatusBreaks, 1);
    }
    return polled;
}

float AnalogMean(int32_t count)
{
    double sum = 0;   // exact: at most 255 a sample
    for (int32_t i = 0; i < count; ++i)
        sum += ScopeData(i);
    return static_cast<float>(sum / count);
}

} // namespace

void CorrectAnalogSamples(const ScopeCorrection &correction)
{
    while (CalibrateScope(correction.offset, correction.gain) == -1) {
    }
}

std::optional<float> MeasureAveragedCapture(const AveragedCapture &capture, const PollSeam &seam,
                                            const std::function<bool(const PolledCapture &)> &end)
{
    // The start's result goes to the result hook before the first poll read, so the hook sees it
    // first.
    const int32_t started = StartCapture16Bit(capture.channelCode, capture.flags, 0, capture.rateCode, 2,
                                              capture.triggerPatterns, capture.triggerSteps, capture.logicBuffer,
                                              capture.scopeBuffer, static_cast<uint32_t>(capture.count),
                                              AveragedPostTrigger(capture.count));
    if (seam.result)
        seam.result(started);
    const PolledCapture polled = PollCapture(capture.limitMs, seam);
    // An abandoned capture is neither passed to `end` nor stopped here; it is left to the caller.
    if (polled.end == PollEnd::Abandoned || !end(polled))
        return std::nullopt;
    return AnalogMean(capture.count);
}

} // namespace quelb::calibration
