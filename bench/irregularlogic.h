#pragma once
// The logic signals the capture benchmarks fill their buffers with: eight
// lines that hold their level for irregular stretches (about once in 1024
// samples one of them changes), the same in every run.
#include <cstdint>

namespace quelb::bench {

// Calls each(i, level, random) for the samples 0 to count - 1 in order: the
// eight lines' level at sample i and the sample's random word, which a
// benchmark may use for noise on an analog channel.
template <class Index, class Each>
void irregularLogic(Index count, Each each)
{
    uint32_t random = 12345, level = 0;
    for (Index i = 0; i < count; ++i) {
        random = random * 1664525u + 1013904223u;
        if ((random >> 22) == 0)
            level ^= 1u << (random >> 8 & 7);
        each(i, static_cast<uint8_t>(level), random);
    }
}

} // namespace quelb::bench
