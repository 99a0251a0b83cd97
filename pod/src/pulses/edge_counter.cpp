/*
 * Counts edges per signal over successive blocks, for a worker that calls count while another
 * thread reads counts. start resets the counters and the gate and arms firstBlock_, so the first
 * block counted afterwards takes its own first sample as the previous one. previous_ then carries
 * the last sample across blocks.
 */
#include "pulses/edge_counter.h"

#include <algorithm>
#include <limits>

namespace quelb::pulses {

void EdgeCounter::start(uint8_t gateMask, uint8_t gateValue)
{
    for (auto &edges : edges_)
        edges.store(0, std::memory_order_relaxed);
    gateMask_.store(gateMask, std::memory_order_relaxed);
    gateValue_.store(gateValue, std::memory_order_relaxed);
    firstBlock_.store(true, std::memory_order_release);
}

void EdgeCounter::count(std::span<const uint8_t> samples)
{
    if (samples.empty())
        return;
    if (firstBlock_.exchange(false, std::memory_order_acq_rel))
        previous_.store(samples.front(), std::memory_order_relaxed);
    const uint8_t mask = gateMask_.load(std::memory_order_relaxed);
    const uint8_t value = gateValue_.load(std::memory_order_relaxed);

    // How often each pattern of changed bits occurred at a passing sample;
    // bin 0 also collects the samples that fail the gate.
    std::array<uint64_t, 256> changes{};
    uint8_t previous = previous_.load(std::memory_order_relaxed);
    for (const uint8_t sample : samples) {
        // A failing sample's change pattern is masked to 0, so it lands in bin 0 and counts no
        // edge; e.g. previous 0x05 and a passing sample 0x06 add to bin 0x03, an edge on signals 0
        // and 1.
        const uint8_t passes = (sample & mask) == value ? 0xFF : 0x00;
        ++changes[(previous ^ sample) & passes];
        previous = sample;
    }
    previous_.store(previous, std::memory_order_relaxed);

    // Summed per bit from the 256 bins rather than per bit at each sample.
    for (unsigned bit = 0; bit < edges_.size(); ++bit) {
        uint64_t edges = 0;
        for (unsigned changed = 1; changed < changes.size(); ++changed)
            if (changed & (1u << bit))
                edges += changes[changed];
        edges_[bit].fetch_add(edges, std::memory_order_relaxed);
    }
}

std::array<int32_t, 8> EdgeCounter::counts() const
{
    std::array<int32_t, 8> out{};
    for (size_t bit = 0; bit < out.size(); ++bit)
        out[bit] = static_cast<int32_t>(std::min<uint64_t>(edges_[bit].load(std::memory_order_relaxed),
                                                           std::numeric_limits<int32_t>::max()));
    return out;
}

} // namespace quelb::pulses
