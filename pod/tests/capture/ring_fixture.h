#pragma once
// A capture ring in an exactly sized block (so AddressSanitizer sees any
// write past its end) and the library state that points at it.
#include <cstdint>
#include <memory>
#include <vector>

#include "library_state.h"

namespace quelb::testing {

struct Ring {
    std::unique_ptr<LibraryState> ls = std::make_unique<LibraryState>();
    std::vector<uint8_t> bytes;

    // capacity in samples; twoByte rings hold 2 bytes per sample.
    Ring(uint32_t capacity, bool twoByte, uint32_t postBytes, std::vector<std::pair<uint8_t, uint8_t>> steps)
        : bytes(size_t{capacity} * (twoByte ? 2 : 1))
    {
        CaptureState &cs = ls->capture;
        ls->buffers.capacity = capacity;
        ls->buffers.bufferStart = bytes.data();
        cs.triggerStepCount = static_cast<int32_t>(steps.size());
        for (size_t i = 0; i < steps.size(); ++i) {
            cs.triggerMasks[i] = steps[i].first;
            cs.triggerValues[i] = steps[i].second;
        }
        cs.postTriggerLeft = postBytes;
        cs.postTriggerTotal = postBytes;
        cs.running = 1;
    }
    CaptureState &cs() { return ls->capture; }
    uint32_t write() const { return ls->capture.writeIndex; }
    uint32_t oldest() const { return ls->capture.oldestIndex; }
};

// Consecutive stream bytes: byte k of the stream is k mod 251, so any
// misplaced or lost stretch shows up as a break in the sequence.
inline std::vector<uint8_t> streamBytes(uint64_t first, uint32_t n)
{
    std::vector<uint8_t> b(n);
    for (uint32_t i = 0; i < n; ++i)
        b[i] = static_cast<uint8_t>((first + i) % 251);
    return b;
}

} // namespace quelb::testing
