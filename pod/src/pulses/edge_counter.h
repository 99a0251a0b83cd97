#pragma once
// Counts, per signal, the level changes of a sample stream at the samples
// that pass a gate pattern. The counting worker feeds it block by block while
// the caller's thread reads the counters.
#include <array>
#include <atomic>
#include <cstdint>
#include <span>

namespace quelb::pulses {

class EdgeCounter {
public:
    // Zeroes the counters; a sample s passes the gate when (s AND mask) = value.
    void start(uint8_t gateMask, uint8_t gateValue);
    // Counts one block; the last sample carries over to the next block.
    void count(std::span<const uint8_t> samples);
    // The counters, signal 0 first, saturated to the 32-bit outputs.
    std::array<int32_t, 8> counts() const;

private:
    std::array<std::atomic<uint64_t>, 8> edges_{};
    std::atomic<uint8_t> gateMask_{0};
    std::atomic<uint8_t> gateValue_{0};
    std::atomic<uint8_t> previous_{0};
    std::atomic<bool> firstBlock_{true};
};

} // namespace quelb::pulses
