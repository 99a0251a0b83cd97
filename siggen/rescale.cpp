#include "rescale.h"

#include <array>
#include <numeric>

namespace quelb::siggen {

// The source of sample n repeats with a period: p new samples read q old
// ones (p / q = new / old in lowest terms), so one table of p offsets serves
// every period and no sample needs a division.
void RescaleSamples(uint8_t *samples, int64_t count, int oldMsps, int newMsps)
{
    if (samples == nullptr || count <= 0 || oldMsps <= 0 || newMsps <= 0 || oldMsps == newMsps)
        return;
    const int g = std::gcd(oldMsps, newMsps);
    const int p = newMsps / g;
    const int q = oldMsps / g;
    std::array<int, 24> offset{};
    const bool faster = newMsps > oldMsps;
    for (int j = 0; j < p; ++j)
        offset[j] = faster ? j * q / p : (2 * j * q + p) / (2 * p);

    if (faster) {
        // Sources lie at or before their sample: from the end down.
        int64_t n = count - 1;
        int64_t period = n / p;
        int j = static_cast<int>(n - period * p);
        for (; n >= 0; --period, j = p - 1) {
            const int64_t base = period * q;
            const int64_t start = period * p;
            for (; j >= 0; --j, --n)
                samples[start + j] = samples[base + offset[j]];
        }
        return;
    }
    // Sources lie at or after their sample: from the start up; a source past
    // the end reads the last sample.
    const uint8_t *const last = samples + count - 1;
    int64_t n = 0;
    for (int64_t period = 0; n < count; ++period) {
        const int64_t base = period * q;
        const int64_t start = period * p;
        if (base + q < count) {
            for (int j = 0; j < p && n < count; ++j, ++n)
                samples[start + j] = samples[base + offset[j]];
            continue;
        }
        for (int j = 0; j < p && n < count; ++j, ++n) {
            const int64_t source = base + offset[j];
            samples[start + j] = source < count ? samples[source] : *last;
        }
    }
}

} // namespace quelb::siggen
