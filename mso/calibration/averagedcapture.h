#pragma once
// The averaged capture an analog program measures a channel with: one capture
// of the channel that needs no trigger, polled until it ends, stopped and
// corrected by the caller, then the mean of its analog samples. The
// calibration dialogues, the voltmeter's and the data logger's readings all
// take it; how the window runs meanwhile and what a late or broken capture
// means are theirs, through the hooks below.
#include "calibration.h"
#include "capturerules.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace quelb::calibration {

// The message that refuses an averaged capture while another capture runs.
inline constexpr char StopBeforeCalibrating[] =
    "Stop the Oscilloscope by pressing the STOP button before calibrating";

// The post-trigger amount of an averaged capture of `count` samples: the count
// and one block more, in whole blocks of 65536.
uint32_t AveragedPostTrigger(int32_t count);

// One CaptureStatus call into `status`; its result (the pod's status byte,
// non-zero once the stream broke or the pod is gone). A call that fails
// writes no values.
int32_t ReadCaptureStatus(capturerun::CaptureStatusValues &status);

// Corrects the analog samples of the capture just stopped with a channel's
// values. The library rescales in slices of one timer tick and asks to be
// called again until it is done; every call makes progress, so this ends.
void CorrectAnalogSamples(const ScopeCorrection &correction);

// The capture of `count` samples of one channel (3 CH1, 2 CH2) into the
// buffer pair, with trigger steps that are all don't care.
struct AveragedCapture {
    uint32_t channelCode = 3;
    uint32_t flags = 0;              // bit 6: the spike filter
    uint8_t rateCode = 0;
    uint8_t *triggerPatterns = nullptr;
    int32_t triggerSteps = 0;
    uint8_t *logicBuffer = nullptr;
    uint8_t *scopeBuffer = nullptr;
    int32_t count = 0;
    uint32_t limitMs = 0;            // a capture still running this long is given up
};

// How the program runs while the capture is polled.
struct PollSeam {
    std::function<uint32_t()> tickMs;     // the clock the limit is measured on
    std::function<void()> yield;          // once, before the first status read
    std::function<void()> betweenReads;   // a short pause that lets the window run
    std::function<bool()> abandoned;      // the program ends: stop polling at once
    std::function<void()> beforeRead;     // optional
    std::function<void(int32_t)> result;  // optional: the start's result, then each read's
};

enum class PollEnd { Stopped, TimedOut, Abandoned };
struct PolledCapture {
    PollEnd end = PollEnd::Stopped;
    // The status as last read and that read's result. A capture given up for
    // time reads as a broken one: running, with a non-zero status byte.
    capturerun::CaptureStatusValues last;
    int32_t result = 0;
};

// Starts the capture and reads its status until it stopped or the pod
// reported an error, until limitMs passed (then one last read decides), or
// until the program ends; then hands it to `end`, which stops it and corrects
// its samples, or answers false when it gives no average. The mean of its
// first `count` analog samples; none when the program ended during the poll
// or `end` refused the capture.
std::optional<float> MeasureAveragedCapture(const AveragedCapture &capture, const PollSeam &seam,
                                            const std::function<bool(const PolledCapture &)> &end);

} // namespace quelb::calibration
