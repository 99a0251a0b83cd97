// Sample access by index, demo data and the in-place analog calibration, all
// on the current buffers as far as buffers.h says they may be touched.
#include "buffers.h"
#include "clock.h"
#include "library_state.h"
#include "quelbpod/quelbpod.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#ifdef __x86_64__
#include <immintrin.h>
#endif

namespace quelb {
namespace {

// Signal 7 high for one sample at every index capacity - j * step above 0.
void writeDemoMarkers(BufferView logic, uint32_t capacity)
{
    const int64_t step = capacity / 8 + 1;
    for (int64_t index = int64_t{capacity} - step; index > 0; index -= step) {
        if (index < logic.samples)
            logic.data[index] = 0x80;
    }
}

void writeDemoCount(BufferView logic, uint32_t capacity)
{
    for (uint32_t k = 0; k < logic.samples; ++k)
        logic.data[k] = static_cast<uint8_t>((capacity - k) & 0x7F);
}

uint8_t calibrated(uint8_t count, float offset, float gain)
{
    const float v = static_cast<float>((static_cast<double>(count) - offset) * gain / 0.078125 + 128.0);
    return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f));
}

// The correction of every count. Where an affine single-precision form
// a x count + b, truncated and limited to 0..255, gives exactly the same 256
// results, the pass runs on that form sixteen counts at a time; otherwise by
// the table.
struct CountMap {
    std::array<uint8_t, 256> table{};
    bool affine = false;
    float a = 0, b = 0;
};

uint8_t affineCount(uint8_t count, float a, float b)
{
    const auto t = static_cast<int32_t>(static_cast<float>(count) * a + b);
    return static_cast<uint8_t>(std::clamp(t, 0, 255));
}

CountMap countMap(float offset, float gain)
{
    CountMap map;
    for (int c = 0; c < 256; ++c)
        map.table[static_cast<size_t>(c)] = calibrated(static_cast<uint8_t>(c), offset, gain);
    const double slope = gain / 0.078125;
    map.a = static_cast<float>(slope);
    const float b = static_cast<float>(128.0 - offset * slope);
    // The rounding of b decides the counts that land exactly on a step: b
    // and its nearest neighbours are tried.
    float up = b, down = b;
    for (int k = 0; k < 9 && !map.affine; ++k) {
        float candidate = b;
        if (k % 2 == 1)
            candidate = up = std::nextafter(up, INFINITY);
        else if (k > 0)
            candidate = down = std::nextafter(down, -INFINITY);
        bool same = true;
        for (int c = 0; c < 256 && same; ++c)
            same = affineCount(static_cast<uint8_t>(c), map.a, candidate) == map.table[static_cast<size_t>(c)];
        map.affine = same;
        map.b = candidate;
    }
    return map;
}

#ifdef __x86_64__
// The affine form on processors with AVX2, 32 counts at a time; returns how
// many counts it corrected.
__attribute__((target("avx2"))) inline __m256i affineEight(const uint8_t *in, __m256 a, __m256 b)
{
    const __m256i counts = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(in)));
    return _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(counts), a), b));
}

__attribute__((target("avx2"))) size_t correctAffineWide(const CountMap &map, const uint8_t *in, uint8_t *out,
                                                          size_t n)
{
    const __m256 a = _mm256_set1_ps(map.a), b = _mm256_set1_ps(map.b);
    // The packs work per 128-bit half; the permutation puts the four groups
    // of eight back in order.
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i r0 = affineEight(in + i, a, b), r1 = affineEight(in + i + 8, a, b);
        const __m256i r2 = affineEight(in + i + 16, a, b), r3 = affineEight(in + i + 24, a, b);
        const __m256i packed = _mm256_packus_epi16(_mm256_packs_epi32(r0, r1), _mm256_packs_epi32(r2, r3));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + i), _mm256_permutevar8x32_epi32(packed, order));
    }
    return i;
}
#endif

// out[i] = the correction of in[i] for i < n; out may lie before in (the
// pass reads each block before it writes it).
void correctCounts(const CountMap &map, const uint8_t *in, uint8_t *out, size_t n)
{
    size_t i = 0;
#ifdef __x86_64__
    static const bool wide = __builtin_cpu_supports("avx2");
    if (map.affine && wide)
        i = correctAffineWide(map, in, out, n);
#endif
#ifdef __SSE2__
    if (map.affine) {
        const __m128 a = _mm_set1_ps(map.a), b = _mm_set1_ps(map.b);
        const __m128i zero = _mm_setzero_si128();
        // Truncated to integers, then narrowed with saturation: the same as
        // limiting to 0..255 first (|a x count + b| stays far below 2^31).
        auto four = [&](__m128i counts) {
            return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(counts), a), b));
        };
        for (; i + 16 <= n; i += 16) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i));
            const __m128i low = _mm_unpacklo_epi8(x, zero), high = _mm_unpackhi_epi8(x, zero);
            const __m128i r0 = four(_mm_unpacklo_epi16(low, zero)), r1 = four(_mm_unpackhi_epi16(low, zero));
            const __m128i r2 = four(_mm_unpacklo_epi16(high, zero)), r3 = four(_mm_unpackhi_epi16(high, zero));
            const __m128i r = _mm_packus_epi16(_mm_packs_epi32(r0, r1), _mm_packs_epi32(r2, r3));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), r);
        }
    }
#endif
    for (; i < n; ++i)
        out[i] = map.table[in[i]];
}

} // namespace
} // namespace quelb

using namespace quelb;

extern "C" {

int32_t LoggedData(uint32_t index)
{
    const BufferView logic = logicView();
    if (logic.samples == 0)
        return 0;
    return logic.data[std::min(index, logic.samples - 1)];
}

int32_t ScopeData(int32_t index)
{
    const BufferView scope = scopeView();
    if (scope.samples == 0 || index < 0)
        return 0;
    return scope.data[std::min(static_cast<uint32_t>(index), scope.samples - 1)];
}

int32_t ClearScopeData(void)
{
    const BufferView scope = scopeView();
    if (scope.samples != 0)
        std::memset(scope.data, 0, scope.samples);
    return 1;
}

int32_t DemoData(void)
{
    const BufferView logic = logicView();
    if (logic.samples == 0)
        return 1;
    BufferState &s = state().buffers;
    const uint32_t capacity = s.capacity;
    writeDemoCount(logic, capacity);
    writeDemoMarkers(logic, capacity);
    s.actualLength = capacity;
    return 1;
}

int32_t DemoData16(void)
{
    const BufferView logic = logicView();
    const BufferView scope = scopeView();
    if (logic.samples == 0 || scope.samples == 0)
        return 1;
    BufferState &s = state().buffers;
    const uint32_t capacity = s.capacity;
    writeDemoCount(logic, capacity);
    for (uint32_t k = 0; k < scope.samples; ++k)
        scope.data[k] = static_cast<uint8_t>(100.0 * std::sin((capacity - k) / 10.0) + 128.0);
    writeDemoMarkers(logic, capacity);
    s.actualLength = capacity;
    return 1;
}

int32_t CalibrateScope(uint32_t offset, uint32_t gain)
{
    const BufferView scope = scopeView();
    if (scope.samples == 0)
        return 0;
    const float offsetCounts = static_cast<float>(offset / 1048576.0);
    const float voltsPerCount = static_cast<float>(gain / 1048576.0);
    const CountMap map = countMap(offsetCounts, voltsPerCount);
    Clock &clk = quelb::clock();
    const uint32_t startTick = clk.tickMs();
    BufferState &s = state().buffers;
    if (s.calibrateDone == 1) {
        s.calibrateIndex = 0;
        s.calibrateDone = 0;
    }
    uint8_t *data = scope.data;
    const uint32_t n = scope.samples;
    const uint32_t tail = n >= 4 ? n - 4 : 0;
    // Each sample takes its value from four places later, so the trace moves
    // four samples earlier; a slice ends between two blocks, so in[i + 4] of
    // the next block is untouched. The clock is asked once a block.
    constexpr uint32_t Block = 4096;
    for (uint32_t i = std::min(s.calibrateIndex, tail); i < tail;) {
        const uint32_t end = std::min(tail, i + Block);
        correctCounts(map, data + i + 4, data + i, end - i);
        i = end;
        if (i < tail && clk.tickMs() != startTick) {
            s.calibrateIndex = i;
            return -1;
        }
    }
    correctCounts(map, data + tail, data + tail, n - tail);
    s.calibrateDone = 1;
    return 0;
}

} // extern "C"
