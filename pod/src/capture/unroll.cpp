#include "capture/unroll.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace quelb {
namespace {

// In-place rotation by whole blocks: block j moves to block (j - k) mod N.
// Each cycle of that permutation is followed once through one spare block.
void rotateBlocks(uint8_t *ring, uint32_t blocks, uint32_t k)
{
    auto spare = std::make_unique<uint8_t[]>(kBlockBytes);
    auto block = [ring](uint64_t j) { return ring + j * kBlockBytes; };
    uint32_t moved = 0;
    for (uint32_t first = 0; moved < blocks; ++first) {
        // Cycles of a rotation start at 0, 1, ..., gcd(N, k) - 1.
        std::memcpy(spare.get(), block(first), kBlockBytes);
        uint32_t hole = first;
        for (;;) {
            const uint32_t from = (hole + k) % blocks;
            ++moved;
            if (from == first)
                break;
            std::memcpy(block(hole), block(from), kBlockBytes);
            hole = from;
        }
        std::memcpy(block(hole), spare.get(), kBlockBytes);
    }
}

void unroll(LibraryState &ls, uint32_t ring)
{
    CaptureState &cs = ls.capture;
    const uint32_t oldest = cs.oldestIndex.load(std::memory_order_relaxed);
    uint8_t *start = ls.buffers.bufferStart.load(std::memory_order_relaxed);
    if (oldest == 0 || oldest >= ring || !start)
        return;
    if (ring % kBlockBytes == 0 && oldest % kBlockBytes == 0)
        rotateBlocks(start, ring / kBlockBytes, oldest / kBlockBytes);
    else // a ring of odd size, or short external-clock stores
        std::rotate(start, start + oldest, start + ring);
    const uint32_t trigger = cs.triggerPosition.load(std::memory_order_relaxed);
    cs.triggerPosition.store(trigger < oldest ? trigger + (ring - oldest) : trigger - oldest,
                             std::memory_order_relaxed);
    cs.oldestIndex.store(0, std::memory_order_relaxed);
    cs.writeIndex.store(ring, std::memory_order_relaxed);
}

} // namespace

void UnrollCaptureBuffer(LibraryState &ls) { unroll(ls, ls.buffers.capacity.load(std::memory_order_relaxed)); }

void UnrollCaptureBuffer16(LibraryState &ls)
{
    unroll(ls, 2 * ls.buffers.capacity.load(std::memory_order_relaxed));
}

void SplitMixedSamples(uint8_t *samples16, uint8_t *scope, uint32_t samples)
{
    // Increasing order keeps it in place: byte i is written after byte 2i was read.
    for (uint32_t i = 0; i < samples; ++i) {
        scope[i] = samples16[2 * size_t{i} + 1];
        samples16[i] = samples16[2 * size_t{i}];
    }
}

} // namespace quelb
