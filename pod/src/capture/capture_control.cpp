/*
 * Starts, polls and stops the logic and mixed-signal captures on a given library state and pod
 * link. A start refuses while a worker runs or the arguments are bad. It then downloads the image,
 * arms the trigger steps, waits for the pod to say ready, resets the ring progress and makes the
 * buffers current. Last, it launches the worker and sends the two-byte start block once the
 * worker's reads are queued. A stop clears Running, sends a stop block when the start said one is
 * needed, and waits for the worker within kStopBoundMs. Only once the worker has ended is the ring
 * unrolled, or for a mixed capture unrolled and split.
 */
#include "capture/capture_control.h"

#include <algorithm>

#include "buffers.h"
#include "capture/capture_threads.h"
#include "capture/unroll.h"
#include "clock.h"
#include "little_endian.h"
#include "ratecodes.h"

namespace quelb {
namespace {

constexpr uint32_t kReadyWaitMs = 2000;
constexpr uint32_t kReadyReadTimeoutMs = 500;
constexpr uint32_t kStopBlockSettleMs = 500;
constexpr uint32_t kStopBlockTimeoutMs = 1000;
constexpr uint32_t kQueueWaitMs = 2000; // a worker queues its reads in well under a millisecond
constexpr uint8_t kReady = 0x55;
constexpr int kMixedImage = 9;

// Image of a clock selector: 2 internal clock, 1 its own, 4..9 one external
// clock image each; 0 when the selector has none.
int imageForSelector(uint32_t selector)
{
    // Selector 2 maps to image 1 and selector 1 to image 2. Selectors 4..9 map to selector minus
    // 1, so 4 gives 3 and 9 gives 8. Image 9 is left to the mixed capture.
    if (selector == 2)
        return 1;
    if (selector == 1)
        return 2;
    if (selector >= 4 && selector <= 9)
        return static_cast<int>(selector) - 1;
    return 0;
}

// A block the library made must hold the ring; other memory is the caller's word.
bool holds(const uint8_t *p, uint64_t bytes)
{
    const auto block = findLiveBlock(p);
    // A pointer in no live block, or in a foreign block, passes. A library block passes only when
    // the bytes from p to its end cover `bytes`: a 65536-byte block with p 16 bytes in holds at
    // most 65520.
    return !block || block->kind == BufferKind::Foreign || uint64_t(block->start + block->bytes - p) >= bytes;
}

bool validSteps(const uint8_t *pairs, int32_t steps)
{
    // -1 means no trigger and 0 means no steps. Any positive count up to kMaxTriggerSteps needs a
    // pairs array.
    return steps >= -1 && steps <= kMaxTriggerSteps && (steps <= 0 || pairs);
}

void armSteps(CaptureState &cs, const uint8_t *pairs, int32_t steps)
{
    cs.triggerStep = 0;
    cs.triggerStepCount = steps;
    // Pairs are mask then value, so step i reads pairs[2i] and pairs[2i+1]. With -1 or 0 nothing
    // is copied.
    for (int32_t i = 0; i < steps; ++i) {
        cs.triggerMasks[i] = pairs[2 * i];
        cs.triggerValues[i] = pairs[2 * i + 1];
    }
}

// Remaining and total both start at postBytes, so the progress percent starts at 0 until the
// worker counts down.
void resetProgress(LibraryState &ls, uint8_t *buffer, uint8_t *scope, uint32_t capacity, uint32_t postBytes)
{
    CaptureState &cs = ls.capture;
    cs.triggered.store(0, std::memory_order_relaxed);
    cs.triggerPosition.store(0, std::memory_order_relaxed);
    cs.oldestIndex.store(0, std::memory_order_relaxed);
    cs.writeIndex.store(0, std::memory_order_relaxed);
    cs.postTriggerLeft.store(postBytes, std::memory_order_relaxed);
    cs.postTriggerTotal.store(postBytes, std::memory_order_relaxed);
    AdoptCurrentBuffers(ls, buffer, scope, capacity);
}

// Drops any part block by masking off the low bits. This rounds down only while kBlockBytes is a
// power of two.
uint32_t wholeBlocks(uint32_t samples) { return samples & ~(kBlockBytes - 1); }

// Clears Running, sends the stop block when the image needs one, and waits
// for the worker, all within kStopBoundMs. True when the worker has ended.
bool stopWorker(LibraryState &ls, CaptureLink &link, bool sendStopBlock)
{
    CaptureState &cs = ls.capture;
    // Running is cleared before the stop block goes out, so the worker already sees the stop when
    // the pod reacts.
    cs.running.store(0, std::memory_order_release);
    const uint32_t start = clock().tickMs();
    if (sendStopBlock) {
        static constexpr uint8_t kStopBlock[] = {0x00, 0x01};
        link.sendCommand(kStopBlock, sizeof kStopBlock, kStopBlockTimeoutMs);
        clock().sleepMs(kStopBlockSettleMs);
    }
    const uint32_t spent = clock().tickMs() - start;
    // The stop block and its 500 ms settle count against the bound. If they took 600 ms, the
    // worker gets kStopBoundMs minus 600, and 0 once the bound is spent.
    return WaitForWorker(ls, spent < kStopBoundMs ? kStopBoundMs - spent : 0);
}

} // namespace

void AdoptCurrentBuffers(LibraryState &ls, uint8_t *buffer, uint8_t *scope, uint32_t capacity)
{
    // The buffer registry belongs to the library's own state.
    if (&ls == &state()) {
        setCurrentBuffers(buffer, capacity, scope);
    } else {
        ls.buffers.bufferStart.store(buffer, std::memory_order_relaxed);
        ls.buffers.scopeBufferStart.store(scope, std::memory_order_relaxed);
        ls.buffers.capacity.store(capacity, std::memory_order_relaxed);
    }
}

bool WaitForPodReady(CaptureState &cs, CaptureLink &link)
{
    const uint32_t start = clock().tickMs();
    for (;;) {
        // Running is set on every poll, the same as the status calls do.
        cs.running.store(1, std::memory_order_release);
        const uint32_t waited = clock().tickMs() - start;
        if (waited >= kReadyWaitMs)
            break;
        // Each read waits at most 500 ms and never past the 2 s budget: after 1800 ms it waits
        // 200.
        if (link.readStatus(std::min(kReadyReadTimeoutMs, kReadyWaitMs - waited)) == kReady)
            return true;
        clock().sleepMs(1);
    }
    cs.running.store(0, std::memory_order_release);
    return false;
}

int32_t LaunchAndStart(LibraryState &ls, SampleStream &stream, WorkerProcedure worker,
                       std::span<const uint8_t> startBlock, CaptureLink &link)
{
    CaptureState &cs = ls.capture;
    // A worker that ended by itself is joined before the flag says "running".
    JoinFinishedWorker(cs);
    cs.readsQueued.store(0, std::memory_order_relaxed);
    cs.threadFinished.store(0, std::memory_order_release);
    if (!LaunchWorker(ls, stream, worker))
        return 0;
    // The pod's FIFO holds only a moment of samples: let the reads be queued first.
    const uint32_t start = clock().tickMs();
    // If the flag never comes, the start block is still sent after 2 s, and the answer is still 1.
    while (!cs.readsQueued.load(std::memory_order_acquire) && clock().tickMs() - start < kQueueWaitMs)
        clock().sleepMs(1);
    link.sendCommand(startBlock.data(), static_cast<uint32_t>(startBlock.size()));
    return 1;
}

uint8_t ClockDivisor(uint32_t rateCode)
{
    constexpr int kPodClockMhz = 48;
    const int msps = numtext::rateMsps(static_cast<int>(rateCode));
    // Integer division: a rate of 12 MSPS gives 48 / 12 - 1 = 3, and 48 MSPS gives 0. A rate of 0
    // MSPS gives 1.
    return static_cast<uint8_t>(msps == 0 ? 1 : kPodClockMhz / msps - 1);
}

int32_t StartLogicCapture(LibraryState &ls, CaptureLink &link, const LogicCaptureRequest &r, bool streaming)
{
    CaptureState &cs = ls.capture;
    const int image = imageForSelector(r.clockSelector);
    // Every refusal here comes before any state has changed.
    if (!cs.threadFinished.load(std::memory_order_acquire) || image == 0 || r.capacity == 0 || !r.buffer ||
        !holds(r.buffer, r.capacity) || !validSteps(r.triggerPairs, r.steps))
        return 0;
    cs.streamingMode = streaming ? 1 : 0;
    if (streaming) {
        cs.streamOverflow.store(0, std::memory_order_relaxed);
        cs.streamWriteIndex.store(0, std::memory_order_relaxed);
        cs.streamReadIndex.store(0, std::memory_order_relaxed);
        cs.prepareStreamRing();
    }
    // The download result is checked only after the stop mode, ActualLength and the trigger steps
    // are set, so a failed start still leaves those changed.
    const bool loaded = link.downloadImage(image);
    // Only the internal clock (selector 2) stops without a stop block.
    cs.stopNeedsCommand = r.clockSelector == 2 ? 0 : 1;
    ls.buffers.actualLength.store(0, std::memory_order_relaxed);
    armSteps(cs, r.triggerPairs, r.steps);
    SampleStream *stream = link.sampleStream();
    if (!loaded || !stream || !WaitForPodReady(cs, link))
        return 0;
    // The current scope buffer stays as it is. The post-trigger part is one byte per sample, cut
    // to whole blocks.
    resetProgress(ls, r.buffer, ls.buffers.scopeBufferStart.load(std::memory_order_relaxed), r.capacity,
                  wholeBlocks(r.postTrigger));
    cs.preFillPending = 0;
    cs.firstPacket = 0;
    cs.layout = RingLayout::Logic;
    const uint8_t startBlock[2] = {0x01, ClockDivisor(r.rateCode)};
    return LaunchAndStart(ls, *stream, r.clockSelector == 2 ? InternalClockCaptureThread : ExternalClockCaptureThread,
                          startBlock, link);
}

int32_t StartMixedCapture(LibraryState &ls, CaptureLink &link, const MixedCaptureRequest &r)
{
    CaptureState &cs = ls.capture;
    // Capacity up to 0x7FFFFFFF keeps 2 * capacity within 32 bits. The 16-bit buffer must hold two
    // bytes per sample, and the scope buffer one.
    if (!cs.threadFinished.load(std::memory_order_acquire) || r.capacity == 0 || r.capacity > 0x7FFFFFFF ||
        !r.buffer16 || !r.scopeBuffer || !holds(r.buffer16, 2 * uint64_t{r.capacity}) ||
        !holds(r.scopeBuffer, r.capacity) || !validSteps(r.triggerPairs, r.steps))
        return 0;
    cs.msoChannel = r.channelCode;
    const bool loaded = link.downloadImage(kMixedImage);
    cs.stopNeedsCommand = 0;
    cs.streamingMode = 0;
    ls.buffers.actualLength.store(0, std::memory_order_relaxed);
    armSteps(cs, r.triggerPairs, r.steps);
    SampleStream *stream = link.sampleStream();
    if (!loaded || !stream || !WaitForPodReady(cs, link))
        return 0;
    cs.firstPacket = 1;
    // With flags 0xC1, mode is 1, spike filter is 0x40 and prefill is 0x80.
    cs.analogTriggerMode = static_cast<uint8_t>(r.flags & 0x3F);
    cs.spikeFilter = static_cast<uint8_t>(r.flags & 0x40);
    cs.preFillPending = static_cast<uint8_t>(r.flags & 0x80);
    cs.analogTriggerLevel.store(r.level, std::memory_order_relaxed);
    // Mode 1 arms from 255 and mode 2 from 0. Any other mode leaves analogArmState as the last
    // capture set it.
    if (cs.analogTriggerMode == 1)
        cs.analogArmState = 255;
    else if (cs.analogTriggerMode == 2)
        cs.analogArmState = 0;
    const uint64_t ring = 2 * uint64_t{r.capacity};
    // The ring holds two bytes per sample. With capacity 131072 and postTrigger 65536, the ring is
    // 262144 bytes, postBytes is 131072, and the pre-trigger part is 131072.
    const uint32_t postBytes = static_cast<uint32_t>(std::min<uint64_t>(2 * uint64_t{wholeBlocks(r.postTrigger)},
                                                                        0xFFFF0000u));
    // A post-trigger part longer than the ring leaves no pre-trigger part.
    cs.preTriggerBytes = static_cast<uint32_t>(ring > postBytes ? ring - postBytes : 0);
    resetProgress(ls, r.buffer16, r.scopeBuffer, r.capacity, postBytes);
    cs.layout = RingLayout::Mixed;
    // CH1 (code 3) gives first byte 7, and CH2 (code 2) gives 5.
    const uint8_t startBlock[2] = {static_cast<uint8_t>(2 * r.channelCode + 1), ClockDivisor(r.rateCode)};
    return LaunchAndStart(ls, *stream, CaptureThread16, startBlock, link);
}

uint8_t ReadPodStatus(LibraryState &ls, CaptureLink &link)
{
    const int first = link.readStatus(0);
    const int second = link.readStatus(0);
    // Both reads use timeout 0. The second is kept when it is non-negative, else the first, else
    // kStatusNoPod.
    const uint8_t status = static_cast<uint8_t>(second >= 0 ? second : first >= 0 ? first : kStatusNoPod);
    // A worker that failed broke the stream whatever the pod says.
    return status == 0 && ls.capture.workerBroken.load(std::memory_order_acquire) ? kStatusWorkerFailed : status;
}

uint8_t ReadCaptureStatus(LibraryState &ls, CaptureLink &link, CaptureStatusValues &v)
{
    const CaptureState &cs = ls.capture;
    v.status = ReadPodStatus(ls, link);
    v.running = cs.running.load(std::memory_order_acquire);
    v.triggered = cs.triggered.load(std::memory_order_relaxed);
    v.oldest = static_cast<int32_t>(cs.oldestIndex.load(std::memory_order_relaxed));
    v.write = static_cast<int32_t>(cs.writeIndex.load(std::memory_order_relaxed));
    v.trigger = static_cast<int32_t>(cs.triggerPosition.load(std::memory_order_relaxed));
    v.percent = 0;
    const double total = cs.postTriggerTotal.load(std::memory_order_relaxed);
    if (v.triggered && total > 0) {
        // The count may have run past 0 (a post-trigger part of 0): keep it in 0..100.
        const double done = (total - cs.postTriggerLeft.load(std::memory_order_relaxed)) * 100 / total;
        // With a total of 131072 and 32768 left, the percent is 75.
        v.percent = static_cast<uint8_t>(std::clamp(done, 0.0, 100.0));
    }
    return v.status;
}

bool StopLogicCapture(LibraryState &ls, CaptureLink &link, bool unroll)
{
    CaptureState &cs = ls.capture;
    // A stop block is sent only when the start set stopNeedsCommand, that is, for any selector but
    // 2.
    if (!stopWorker(ls, link, cs.stopNeedsCommand == 1))
        return false;
    // A mixed ring is left untouched by this call.
    if (unroll && cs.layout == RingLayout::Logic)
        UnrollCaptureBuffer(ls);
    return true;
}

bool StopMixedCapture(LibraryState &ls, CaptureLink &link)
{
    CaptureState &cs = ls.capture;
    if (!stopWorker(ls, link, false))
        return false;
    // Only a mixed-signal capture not yet split is unrolled and split.
    if (cs.layout != RingLayout::Mixed)
        return true;
    UnrollCaptureBuffer16(ls);
    SplitMixedSamples(ls.buffers.bufferStart.load(std::memory_order_relaxed),
                      ls.buffers.scopeBufferStart.load(std::memory_order_relaxed),
                      ls.buffers.capacity.load(std::memory_order_relaxed));
    // The ring position in bytes becomes a sample index. With an analog trigger, 200 bytes gives
    // 100, then 95, with 0 as the floor.
    uint32_t trigger = cs.triggerPosition.load(std::memory_order_relaxed) / 2;
    if (cs.analogTriggerMode != 0) // the edge fired 4 samples after the reported one
        trigger = trigger > 5 ? trigger - 5 : 0;
    cs.triggerPosition.store(trigger, std::memory_order_relaxed);
    // ActualLength is halved the same way as the trigger position.
    ls.buffers.actualLength.store(ls.buffers.actualLength.load(std::memory_order_relaxed) / 2,
                                  std::memory_order_relaxed);
    // MixedSplit makes a second stop return early instead of splitting again.
    cs.layout = RingLayout::MixedSplit;
    return true;
}

ChannelCalibration ReadChannelCalibration(CaptureLink &link, uint32_t channelCode)
{
    // Four bytes each, little-endian, 24 fraction bits.
    auto fixed = [&link](uint32_t address) {
        uint8_t bytes[4] = {};
        link.readEeprom(address, 4, bytes);
        const uint32_t raw = readLe32(bytes);
        // Turns 24 fraction bits into 20: a raw 0x01000000 (1.0) gives 0x100000.
        return static_cast<uint32_t>(raw / 16777216.0 * 1048576.0);
    };
    const bool ch1 = channelCode == 3;
    // Channel code 3 reads addresses 96 and 104. Every other code reads 100 and 108.
    return {fixed(ch1 ? 96 : 100), fixed(ch1 ? 104 : 108)};
}

bool StopRunningActivity(LibraryState &ls, CaptureLink &link)
{
    CaptureState &cs = ls.capture;
    if (cs.threadFinished.load(std::memory_order_acquire)) {
        // A worker that already ended is joined, and nothing is sent to the pod.
        JoinFinishedWorker(cs);
        return true;
    }
    return stopWorker(ls, link, cs.stopNeedsCommand == 1);
}

} // namespace quelb
