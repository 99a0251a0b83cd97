// The exported capture calls: thin wrappers over the capture control on the
// library's state and pod link. No exception leaves them.
#include "quelbpod/quelbpod.h"


#include "access/guard.h"
#include "capture/capture_control.h"
#include "capture/stream_ring.h"

using namespace quelb;

namespace {

int32_t startLogic(uint32_t rate, uint32_t selector, uint8_t *pairs, int32_t steps, uint8_t *buffer,
                   uint32_t capacity, uint32_t post, bool streaming)
{
    // guarded turns a failing call into 0, the same answer as a refused start.
    return guarded<int32_t>(0, [&] {
        return StartLogicCapture(state(), captureLink(), {rate, selector, pairs, steps, buffer, capacity, post},
                                 streaming);
    });
}

int32_t startMixed(uint32_t channel, uint32_t flags, uint32_t level, uint32_t rate, uint8_t *pairs, int32_t steps,
                   uint8_t *buffer16, uint8_t *scope, uint32_t capacity, uint32_t post)
{
    return guarded<int32_t>(0, [&] {
        return StartMixedCapture(state(), captureLink(),
                                 {channel, flags, level, rate, pairs, steps, buffer16, scope, capacity, post});
    });
}

} // namespace

extern "C" {

int32_t StartCapture(uint32_t rateCode, uint32_t clockSelector, uint8_t *triggerPairs, int32_t steps,
                     uint8_t *buffer, uint32_t capacity, uint32_t postTrigger)
{
    return startLogic(rateCode, clockSelector, triggerPairs, steps, buffer, capacity, postTrigger, false);
}

int32_t StartStreamingCapture(uint32_t rateCode, uint32_t clockSelector, uint8_t *triggerPairs, int32_t steps,
                              uint8_t *buffer, uint32_t capacity, uint32_t postTrigger)
{
    return startLogic(rateCode, clockSelector, triggerPairs, steps, buffer, capacity, postTrigger, true);
}

// The fifth parameter is taken but never used.
int32_t StartCapture16Bit(uint32_t channelCode, uint32_t flags, uint32_t level, uint32_t rateCode, uint32_t,
                          uint8_t *triggerPairs, int32_t steps, uint8_t *buffer16, uint8_t *scopeBuffer,
                          uint32_t capacity, uint32_t postTrigger)
{
    return startMixed(channelCode, flags, level, rateCode, triggerPairs, steps, buffer16, scopeBuffer, capacity,
                      postTrigger);
}

int32_t StartCaptureMSO(uint32_t channelCode, uint32_t flags, uint32_t level, uint32_t rateCode, uint32_t,
                        uint8_t *triggerPairs, int32_t steps, uint8_t *buffer16, uint8_t *scopeBuffer,
                        uint32_t capacity, uint32_t postTrigger)
{
    // Cleared before the checks; StartMixedCapture clears it too, but only once its checks pass.
    state().capture.streamingMode = 0;
    // Channel code 1 is taken as CH1 (3), and any other code passes unchanged. Bit 6 is forced, so
    // the spike filter is always on here.
    return startMixed(channelCode == 1 ? 3 : channelCode, flags | 0x40, level, rateCode, triggerPairs, steps,
                      buffer16, scopeBuffer, capacity, postTrigger);
}

int32_t CaptureStatus(uint8_t *podStatus, uint8_t *running, uint8_t *triggered, int32_t *oldest, int32_t *write,
                      int32_t *trigger, uint8_t *percent)
{
    // The fallback is kStatusNoPod. Each non-null out pointer gets its value, null ones are
    // skipped, and the status byte is also the return value.
    return guarded<int32_t>(kStatusNoPod, [&] {
        CaptureStatusValues v{};
        ReadCaptureStatus(state(), captureLink(), v);
        auto put = [](auto *out, auto value) {
            if (out)
                *out = value;
        };
        put(podStatus, v.status);
        put(running, v.running);
        put(triggered, v.triggered);
        put(oldest, v.oldest);
        put(write, v.write);
        put(trigger, v.trigger);
        put(percent, v.percent);
        return int32_t{v.status};
    });
}

int32_t StopCapture(void)
{
    // The answer is 1 even when the worker did not end and the buffer was left as it is.
    return guarded<int32_t>(1, [] {
        StopLogicCapture(state(), captureLink(), true);
        return 1;
    });
}

int32_t StopStream(void)
{
    return guarded<int32_t>(1, [] {
        StopLogicCapture(state(), captureLink(), false);
        return 1;
    });
}

int32_t StopCapture16(void)
{
    return guarded<int32_t>(1, [] {
        StopMixedCapture(state(), captureLink());
        return 1;
    });
}

int32_t StopCaptureMSO(void)
{
    return guarded<int32_t>(0, [] {
        // Stops first, then reads the calibration for the channel the last mixed start recorded.
        StopMixedCapture(state(), captureLink());
        const ChannelCalibration c = ReadChannelCalibration(captureLink(), state().capture.msoChannel);
        // Retries for as long as CalibrateScope answers -1, with no bound on the number of tries.
        while (CalibrateScope(c.offset, c.gain) == -1) {
        }
        // Always answers 0, both after calibration and through the guard.
        return 0;
    });
}

uint8_t GetNextStreamBuffer(uint8_t *destination)
{
    return guarded<uint8_t>(0, [&] {
        // A null destination gives 0 without taking a block from the ring.
        return static_cast<uint8_t>(destination && PopStreamBlock(state().capture, destination) ? 1 : 0);
    });
}

uint32_t StreamBufferCount(void) { return StreamBlocksWaiting(state().capture); }

uint32_t StreamBuffersLeft(void) { return StreamSlotsFree(state().capture); }

int8_t StreamBufferOverflow(void)
{
    // exchange reports and clears the flag in one step, so each overflow is reported once.
    return state().capture.streamOverflow.exchange(0, std::memory_order_relaxed) ? 1 : 0;
}

} // extern "C"
