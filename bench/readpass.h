#pragma once
// The baseline the benchmarks report beside their figures: one plain read
// pass over a buffer, OR-ing it a 64-bit word at a time.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace quelb::bench {

inline uint64_t readPass(const uint8_t *data, size_t size)
{
    uint64_t any[4] = {0, 0, 0, 0};
    for (size_t i = 0; i + 32 <= size; i += 32)
        for (size_t k = 0; k < 4; ++k) {
            uint64_t word;
            std::memcpy(&word, data + i + 8 * k, 8);
            any[k] |= word;
        }
    return any[0] | any[1] | any[2] | any[3];
}

} // namespace quelb::bench
