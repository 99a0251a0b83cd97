#include "decodecore/core.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quelb::decode {
namespace {

// The first index in [i, end) of a buffer whose masked byte differs; `end`
// when none does. Short runs (the usual case inside traffic) cost one vector
// compare; long idle stretches go 64 bytes a step.
int64_t scanMemory(const uint8_t *d, int64_t i, int64_t end, uint8_t mask, uint8_t value)
{
#if defined(__SSE2__)
    const __m128i vm = _mm_set1_epi8(static_cast<char>(mask));
    const __m128i vv = _mm_set1_epi8(static_cast<char>(value));
    auto differing = [&](int64_t at) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(d + at));
        return _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(x, vm), vv)) ^ 0xFFFF;
    };
    if (i + 16 <= end) {
        if (const int bits = differing(i))
            return i + __builtin_ctz(static_cast<unsigned>(bits));
        i += 16;
        while (i + 64 <= end) {
            const auto block = [&](int k) {
                const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(d + i + 16 * k));
                return _mm_cmpeq_epi8(_mm_and_si128(x, vm), vv);
            };
            const __m128i all = _mm_and_si128(_mm_and_si128(block(0), block(1)), _mm_and_si128(block(2), block(3)));
            if (_mm_movemask_epi8(all) != 0xFFFF)
                break;
            i += 64;
        }
        while (i + 16 <= end) {
            if (const int bits = differing(i))
                return i + __builtin_ctz(static_cast<unsigned>(bits));
            i += 16;
        }
    }
#endif
    for (; i < end; ++i)
        if ((d[i] & mask) != value)
            return i;
    return end;
}

} // namespace

int64_t findChange(const SampleSpan &samples, int64_t from, int64_t to, uint8_t mask, uint8_t value)
{
    if (from >= to)
        return from;
    const bool lastDiffers = (samples.last() & mask) != value;
    int64_t i = from;
    if (i < 0) {
        if (lastDiffers)
            return i;
        i = 0;
    }
    const int64_t end = std::min(to, samples.size);
    if (i < end) {
        i = scanMemory(samples.data, i, end, mask, value);
        if (i < end)
            return i;
    }
    if (i >= to)
        return to;
    // What is left lies past the buffer and reads its last sample.
    return lastDiffers ? std::max(i, samples.size) : to;
}

void reportProgressSteps(const DecodeCallbacks &callbacks, int64_t after, int64_t upTo)
{
    if (!callbacks.progress || upTo <= after)
        return;
    // Rounding down by masking is a floor for negative positions too.
    int64_t m = (after & ~(kProgressStep - 1));
    if (m > std::numeric_limits<int64_t>::max() - kProgressStep)
        return;
    m += kProgressStep;
    while (m <= upTo) {
        callbacks.progress(m);
        if (upTo - m < kProgressStep)
            break;
        m += kProgressStep;
    }
}

ChangeFound findChangeAfter(const SampleSpan &s, uint8_t mask, int64_t p, int64_t limit, ChangeWindow w)
{
    const int64_t from = p + 1;
    if (from >= limit)
        return {from, w};
    // Windows need the sample before them and 64 after inside the buffer.
    if (from < 1 || from > s.size - 64)
        return {findChange(s, from, limit, mask, s.at(p) & mask), w};
    if (from < w.base || from >= w.base + 64)
        w = {from, changesFrom(s.data + from, mask)};
    if (const uint64_t bits = w.changes >> (from - w.base))
        return {std::min(from + std::countr_zero(bits), limit), w};
    const int64_t after = w.base + 64;
    if (after >= limit)
        return {limit, w};
    if (after <= s.size - 64) {
        w = {after, changesFrom(s.data + after, mask)};
        if (w.changes != 0)
            return {std::min(after + std::countr_zero(w.changes), limit), w};
    }
    // A long stretch without change: the block scan is faster there.
    return {findChange(s, after, limit, mask, s.at(p) & mask), w};
}

int64_t roundPosition(double x)
{
    // 2^63 is the first double past the int64 range.
    constexpr double kLimit = 9223372036854775808.0;
    if (!(x < kLimit))
        return std::numeric_limits<int64_t>::max(); // also NaN
    if (x < -kLimit)
        return std::numeric_limits<int64_t>::min();
    // Below 2^52 in size a double may have a fraction; truncation is exact.
    if (std::fabs(x) >= 4503599627370496.0)
        return static_cast<int64_t>(x);
    int64_t whole = static_cast<int64_t>(x);
    if (x < static_cast<double>(whole))
        --whole; // floor
    const double fraction = x - static_cast<double>(whole);
    if (fraction > 0.5 || (fraction == 0.5 && (whole & 1) != 0))
        ++whole;
    return whole;
}

DecodeRange decodeRange(int64_t cursorX, int64_t cursorO, int64_t numberOfSamples)
{
    if (cursorX == 0)
        return {0, numberOfSamples - 1};
    return {std::min(cursorX, cursorO), std::max(cursorX, cursorO)};
}

double progressFraction(int64_t position, const DecodeRange &range)
{
    if (range.end <= range.start)
        return position > range.start ? 1.0 : 0.0;
    const double f = (static_cast<double>(position) - static_cast<double>(range.start)) /
                     (static_cast<double>(range.end) - static_cast<double>(range.start));
    return std::clamp(f, 0.0, 1.0);
}

} // namespace quelb::decode
