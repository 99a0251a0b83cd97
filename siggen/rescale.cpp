#include "rescale.h"

#include "shared_pattern.h"

#include <algorithm>
#include <array>
#include <numeric>

namespace quelb::siggen {
namespace {

// The source of sample n repeats with a period: p new samples read q old
// ones (p / q = new / old), so one table of p offsets serves every period and
// no sample needs a division. The period is taken at least 64 samples long,
// so the loop over periods costs little beside the samples.
constexpr int kMinimumPeriod = 64;
struct Periods {
    int p;
    int q;
    std::array<int, kMinimumPeriod + 24> offset;
};

// The new values of samples first .. first + size - 1 into `out`; a source
// past the end reads `lastSample`.
void gather(const uint8_t *samples, int64_t count, uint8_t lastSample, const Periods periods, int64_t first,
            int64_t size, uint8_t *out)
{
    // A copy of its own: the byte stores below cannot change it, so it stays in registers.
    const Periods r = periods;
    int64_t period = first / r.p;
    int j = static_cast<int>(first - period * r.p);
    for (int64_t k = 0; k < size; ++period, j = 0) {
        const int64_t base = period * r.q;
        const int stop = static_cast<int>(std::min<int64_t>(r.p, j + (size - k)));
        uint8_t *to = out + k - j;
        k += stop - j;
        if (base + r.q <= count) {
            for (; j < stop; ++j)
                to[j] = samples[base + r.offset[static_cast<size_t>(j)]];
            continue;
        }
        for (; j < stop; ++j) {
            const int64_t source = base + r.offset[static_cast<size_t>(j)];
            to[j] = source < count ? samples[source] : lastSample;
        }
    }
}

} // namespace

// A loop may be playing the samples: each stretch is gathered into a private
// chunk and stored with the pattern's shared (relaxed atomic) writes.
void RescaleSamples(uint8_t *samples, int64_t count, int oldMsps, int newMsps)
{
    if (samples == nullptr || count <= 0 || oldMsps <= 0 || newMsps <= 0 || oldMsps == newMsps)
        return;
    const int g = std::gcd(oldMsps, newMsps);
    const int repeat = (kMinimumPeriod + newMsps / g - 1) / (newMsps / g);
    Periods r{newMsps / g * repeat, oldMsps / g * repeat, {}};
    const bool faster = newMsps > oldMsps;
    for (int j = 0; j < r.p; ++j)
        r.offset[static_cast<size_t>(j)] = faster ? j * r.q / r.p : (2 * j * r.q + r.p) / (2 * r.p);

    constexpr int64_t kChunk = 4096;
    std::array<uint8_t, kChunk> chunk;
    const uint8_t lastSample = samples[count - 1];
    const auto rewrite = [&](int64_t first, int64_t size) {
        gather(samples, count, lastSample, r, first, size, chunk.data());
        generator::shared::copyIn(samples + first, chunk.data(), static_cast<size_t>(size));
    };
    if (faster) {
        // Sources lie at or before their sample: from the end down.
        for (int64_t end = count; end > 0;) {
            const int64_t size = std::min(kChunk, end);
            end -= size;
            rewrite(end, size);
        }
        return;
    }
    // Sources lie at or after their sample: from the start up.
    for (int64_t first = 0; first < count; first += kChunk)
        rewrite(first, std::min(kChunk, count - first));
}

} // namespace quelb::siggen
