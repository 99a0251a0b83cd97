#include "capture/packet_handlers.h"

#include <algorithm>
#include <cstring>

#include "capture/stream_ring.h"
#include "capture/trigger.h"

namespace quelb {
namespace {

uint32_t ringBytes(const LibraryState &ls, bool twoByte)
{
    const uint32_t capacity = ls.buffers.capacity.load(std::memory_order_relaxed);
    return twoByte ? 2 * capacity : capacity;
}

uint32_t freeSpace(const CaptureState &cs, uint32_t ring)
{
    const uint32_t oldest = cs.oldestIndex.load(std::memory_order_relaxed);
    const uint32_t write = cs.writeIndex.load(std::memory_order_relaxed);
    return oldest > write ? oldest - write : ring - write + oldest;
}

// Copies n bytes to the ring at WriteIndex, continuing at the start when the
// end is reached, and moves WriteIndex on (wrapping to 0 at the end). Returns
// the write position before the store, for the oldest-index step.
uint32_t storeAndWrap(LibraryState &ls, const uint8_t *block, uint32_t n, uint32_t ring)
{
    CaptureState &cs = ls.capture;
    uint8_t *start = ls.buffers.bufferStart.load(std::memory_order_relaxed);
    const uint32_t before = cs.writeIndex.load(std::memory_order_relaxed);
    uint32_t write = before;
    // Only the newest ring bytes of a block longer than the ring survive.
    uint32_t skip = n > ring ? n - ring : 0;
    write = static_cast<uint32_t>((uint64_t{write} + skip) % ring);
    for (uint32_t left = n - skip; left > 0;) {
        const uint32_t chunk = std::min(left, ring - write);
        std::memcpy(start + write, block + skip, chunk);
        skip += chunk;
        left -= chunk;
        write += chunk;
        if (write == ring)
            write = 0;
    }
    cs.writeIndex.store(write, std::memory_order_relaxed);
    const uint32_t length = ls.buffers.actualLength.load(std::memory_order_relaxed);
    ls.buffers.actualLength.store(static_cast<uint32_t>(std::min<uint64_t>(uint64_t{length} + n, ring)),
                                  std::memory_order_relaxed);
    return before;
}

// Keeps the oldest valid data one store ahead of the write position once the
// writes have run over it; after the last store of a capture the ring is full
// and the oldest byte is the one after the newest. For whole blocks in a ring
// of whole blocks this is "WriteIndex reached OldestIndex: move it on by one
// block", and the last block ends exactly on OldestIndex.
void stepOldest(CaptureState &cs, uint32_t before, uint32_t n, uint32_t ring, bool last)
{
    const uint32_t oldest = cs.oldestIndex.load(std::memory_order_relaxed);
    const uint32_t write = cs.writeIndex.load(std::memory_order_relaxed);
    const uint32_t ahead = static_cast<uint32_t>((uint64_t{oldest} + ring - before) % ring);
    if (n < ring && (ahead == 0 || ahead > n))
        return;
    const bool full = last || n >= ring;
    cs.oldestIndex.store(full ? write : static_cast<uint32_t>((uint64_t{write} + n) % ring),
                         std::memory_order_relaxed);
}

void armTrigger(CaptureState &cs, uint32_t position, uint32_t freeBytes)
{
    cs.triggerPosition.store(position, std::memory_order_relaxed);
    cs.triggered.store(1, std::memory_order_relaxed);
    // An early trigger extends the capture until the ring is full.
    if (cs.postTriggerLeft.load(std::memory_order_relaxed) < freeBytes) {
        const uint32_t extended = freeBytes > kBlockBytes ? freeBytes - kBlockBytes : 0;
        cs.postTriggerLeft.store(extended, std::memory_order_relaxed);
        cs.postTriggerTotal.store(extended, std::memory_order_relaxed);
    }
}

// Counts a stored post-trigger block down; true when the capture is complete.
bool countDown(CaptureState &cs, uint32_t n)
{
    const uint32_t left = cs.postTriggerLeft.load(std::memory_order_relaxed) - n;
    cs.postTriggerLeft.store(left, std::memory_order_relaxed);
    if (left >= kBlockBytes)
        return false;
    cs.running.store(0, std::memory_order_release);
    return true;
}

// Search, store and count down: the part every ring capture shares. The
// prefill gate is set only for mixed-signal captures.
void handleRingBlock(LibraryState &ls, const uint8_t *block, uint32_t n, bool twoByte)
{
    CaptureState &cs = ls.capture;
    const uint32_t ring = ringBytes(ls, twoByte);
    if (ring == 0)
        return;
    if (!cs.triggered.load(std::memory_order_relaxed)) {
        const int32_t p = twoByte ? FindTrigger16(cs, block, n) : FindTrigger(cs, block, n);
        if (p != -1)
            armTrigger(cs, cs.writeIndex.load(std::memory_order_relaxed) + static_cast<uint32_t>(p),
                       freeSpace(cs, ring));
        const uint32_t before = storeAndWrap(ls, block, n, ring);
        if (cs.preFillPending && uint64_t{before} + n >= cs.preTriggerBytes)
            cs.preFillPending = 0;
        stepOldest(cs, before, n, ring, false);
        return;
    }
    // The block that holds the trigger does not count against the post-trigger part.
    const uint32_t before = storeAndWrap(ls, block, n, ring);
    stepOldest(cs, before, n, ring, countDown(cs, n));
}

} // namespace

void HandleCapturePacket(LibraryState &ls, uint8_t *block, uint32_t n)
{
    CaptureState &cs = ls.capture;
    if (!cs.running.load(std::memory_order_acquire))
        return;
    if (cs.streamingMode) {
        PushStreamBlock(cs, block);
        return;
    }
    handleRingBlock(ls, block, n, false);
}

void HandleExternalClockPacket(LibraryState &ls, uint8_t *block, uint32_t n)
{
    CaptureState &cs = ls.capture;
    n = std::min(n, kBlockBytes);
    if (cs.streamingMode) {
        // Whole blocks only, so the reader never gets bytes the pod did not send.
        for (uint32_t used = 0; used < n;) {
            const uint32_t chunk = std::min(n - used, kBlockBytes - cs.streamStagingFill);
            std::memcpy(cs.streamStaging.get() + cs.streamStagingFill, block + used, chunk);
            used += chunk;
            cs.streamStagingFill += chunk;
            if (cs.streamStagingFill == kBlockBytes) {
                PushStreamBlock(cs, cs.streamStaging.get());
                cs.streamStagingFill = 0;
            }
        }
        return;
    }
    if (n > 0 && ringBytes(ls, false) > 0)
        handleRingBlock(ls, block, n, false);
}

void FilterAnalogSpikes(uint8_t *block, uint32_t n)
{
    const uint32_t samples = n / 2;
    for (uint32_t i = 1; i + 1 < samples; ++i) {
        const int prev = block[2 * i - 1];
        const int cur = block[2 * i + 1];
        const int next = block[2 * i + 3];
        const int d = cur - prev;
        if ((d > 1 && next - prev < d) || (d < -1 && next - prev > d))
            block[2 * i + 1] = static_cast<uint8_t>(next);
    }
}

void HandleCapturePacket16(LibraryState &ls, uint8_t *block, uint32_t n)
{
    CaptureState &cs = ls.capture;
    if (!cs.running.load(std::memory_order_acquire))
        return;
    if (cs.firstPacket && n >= 10) {
        for (uint32_t i = 0; i < 4; ++i)
            block[2 * i + 1] = block[9];
        cs.firstPacket = 0;
    }
    if (cs.spikeFilter)
        FilterAnalogSpikes(block, n);
    handleRingBlock(ls, block, n, true);
}

} // namespace quelb
