#pragma once
// Starting, polling and stopping captures: the logic behind the capture
// exports, on a given library state and pod link.
#include <cstdint>
#include <span>

#include "capture/capture_link.h"
#include "capture/capture_threads.h"
#include "library_state.h"

namespace quelb {

// The status value reported once no status byte can be read (the pod is gone).
inline constexpr uint8_t kStatusNoPod = 0xFF;
// The status value reported once the worker failed while the pod says intact.
inline constexpr uint8_t kStatusWorkerFailed = 0x01;

// Makes the buffers the current ones (capacity in samples).
void AdoptCurrentBuffers(LibraryState &ls, uint8_t *buffer, uint8_t *scope, uint32_t capacity);

// The pod's status byte as the status calls read it: twice, the second
// kept; kStatusNoPod when none could be read; kStatusWorkerFailed when the
// pod says intact but the worker ended on a fault.
uint8_t ReadPodStatus(LibraryState &ls, CaptureLink &link);

// Polls the pod's status byte (each poll marks the activity running, as the
// status calls do) until it says ready, 2 s at most; giving up clears Running.
bool WaitForPodReady(CaptureState &cs, CaptureLink &link);

// Creates the worker (ThreadFinished := 0 first), lets it queue its
// transfers, then sends the pod the start block. 0 when no worker could be
// created.
int32_t LaunchAndStart(LibraryState &ls, SampleStream &stream, WorkerProcedure worker,
                       std::span<const uint8_t> startBlock, CaptureLink &link);

// Clock divisor d of a rate code; the pod samples at 48 MHz / (d + 1). An
// unknown code gets 1.
uint8_t ClockDivisor(uint32_t rateCode);

struct LogicCaptureRequest {
    uint32_t rateCode;
    uint32_t clockSelector;
    const uint8_t *triggerPairs;
    int32_t steps;            // -1: no trigger
    uint8_t *buffer;
    uint32_t capacity;        // samples
    uint32_t postTrigger;     // samples
};

struct MixedCaptureRequest {
    uint32_t channelCode;     // 3 = CH1, 2 = CH2
    uint32_t flags;           // bits 0-5 analog trigger mode, 6 spike filter, 7 prefill
    uint32_t level;
    uint32_t rateCode;
    const uint8_t *triggerPairs;
    int32_t steps;
    uint8_t *buffer16;
    uint8_t *scopeBuffer;
    uint32_t capacity;
    uint32_t postTrigger;
};

struct CaptureStatusValues {
    uint8_t status, running, triggered;
    int32_t oldest, write, trigger;
    uint8_t percent;
};

// 1 started, 0 not (an activity runs, bad arguments, image download failed,
// pod not ready within 2 s).
int32_t StartLogicCapture(LibraryState &ls, CaptureLink &link, const LogicCaptureRequest &request,
                          bool streaming);
int32_t StartMixedCapture(LibraryState &ls, CaptureLink &link, const MixedCaptureRequest &request);

uint8_t ReadCaptureStatus(LibraryState &ls, CaptureLink &link, CaptureStatusValues &values);

// Stops the worker (within kStopBoundMs) and, for the matching kind of
// capture, unrolls (and splits) the buffer. False when the worker did not
// end: the buffer is then left as it is.
bool StopLogicCapture(LibraryState &ls, CaptureLink &link, bool unroll);
bool StopMixedCapture(LibraryState &ls, CaptureLink &link);

// The calibration of an analog channel as kept in the pod's EEPROM, with 20
// fraction bits: gain in volts per count, offset in counts.
struct ChannelCalibration {
    uint32_t gain, offset;
};
ChannelCalibration ReadChannelCalibration(CaptureLink &link, uint32_t channelCode);

// Stops whatever activity runs, without touching its buffer: called before
// the pod is closed or a buffer is freed or replaced, and at exit. False
// when a worker is still running after kStopBoundMs: nothing it writes into
// may then be freed, made again or handed to another activity.
[[nodiscard]] bool StopRunningActivity(LibraryState &ls, CaptureLink &link);

} // namespace quelb
