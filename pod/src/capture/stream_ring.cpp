/*
 * Passes whole blocks from the capture worker to the program through a ring in CaptureState. Each
 * side copies a slot before it publishes its advanced index with release, and reads the other
 * side's index with acquire, so neither side sees a slot the other is still copying.
 */
#include "capture/stream_ring.h"

#include <cstring>

namespace quelb {
namespace {

// Adding kStreamSlots first keeps the unsigned difference from wrapping: write 3 and read 198 in
// 200 slots give 5 waiting.
uint32_t waiting(uint32_t write, uint32_t read) { return (write + kStreamSlots - read) % kStreamSlots; }

} // namespace

void PushStreamBlock(CaptureState &cs, const uint8_t *block)
{
    const uint32_t write = cs.streamWriteIndex.load(std::memory_order_relaxed);
    // Acquire: the reader has finished copying the slot it released.
    const uint32_t read = cs.streamReadIndex.load(std::memory_order_acquire);
    // One slot always stays empty so a full ring never looks empty; a dropped block leaves both
    // indices unchanged.
    if (waiting(write, read) >= kStreamSlots - 1) {
        cs.streamOverflow.store(0x80, std::memory_order_relaxed);
        return;
    }
    std::memcpy(cs.streamSlot(write), block, kBlockBytes);
    cs.streamWriteIndex.store((write + 1) % kStreamSlots, std::memory_order_release);
}

uint32_t StreamBlocksWaiting(const CaptureState &cs)
{
    return waiting(cs.streamWriteIndex.load(std::memory_order_acquire),
                   cs.streamReadIndex.load(std::memory_order_relaxed));
}

uint32_t StreamSlotsFree(const CaptureState &cs) { return kStreamSlots - 1 - StreamBlocksWaiting(cs); }

bool PopStreamBlock(CaptureState &cs, uint8_t *destination)
{
    const uint32_t read = cs.streamReadIndex.load(std::memory_order_relaxed);
    if (waiting(cs.streamWriteIndex.load(std::memory_order_acquire), read) == 0)
        return false;
    std::memcpy(destination, cs.streamSlot(read), kBlockBytes);
    cs.streamReadIndex.store((read + 1) % kStreamSlots, std::memory_order_release);
    return true;
}

} // namespace quelb
