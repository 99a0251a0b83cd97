/*
 * Builds the bytes of a pulse train. It finds the largest pulse count and rejects a negative width
 * or a pattern longer than one transfer. It then paints all 32768 bytes with the background and,
 * from byte 1 on, sets each signal's bit for width bytes and clears it for width bytes, once per
 * pulse. For example, counts {2, 1} with width 3 give 2*2*3+1 = 13 bytes: signal 0 is high in
 * bytes 1-3 and 7-9, and signal 1 is high in bytes 1-3.
 */
#include "pulses/pulse_train.h"

#include <algorithm>

namespace quelb::pulses {

std::optional<size_t> buildPulseTrain(PulsePattern &pattern, std::span<const int32_t> pulses, int32_t width,
                                      uint8_t background)
{
    int64_t most = 0;
    for (const int32_t count : pulses)
        most = std::max<int64_t>(most, count);
    if (width < 0)
        return std::nullopt;
    const int64_t length = 2 * most * width + 1;
    if (length > static_cast<int64_t>(kMaxPulsePattern))
        return std::nullopt;

    std::fill(pattern.begin(), pattern.end(), background);
    for (size_t signal = 0; signal < pulses.size(); ++signal) {
        const auto bit = static_cast<uint8_t>(1u << signal);
        size_t at = 1;
        for (int32_t pulse = 0; pulse < pulses[signal]; ++pulse) {
            for (int32_t i = 0; i < width; ++i)
                pattern[at++] |= bit;
            for (int32_t i = 0; i < width; ++i)
                pattern[at++] &= static_cast<uint8_t>(~bit);
        }
    }
    return static_cast<size_t>(length);
}

} // namespace quelb::pulses
