// Redraw, search and count over a whole capture of 256 Mi samples, beside one
// plain read pass over the same buffer (the memory's read speed).
#include "irregularlogic.h"
#include "readpass.h"
#include "quelbpod/quelbpod.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// kFindMask 0xFF makes all eight lines take part in the comparison with 0xA5.
constexpr uint32_t kSamples = 256u << 20;
constexpr uint8_t kFindMask = 0xFF;
constexpr uint8_t kFindValue = 0xA5;

// The current logic and analog buffers, made and filled once.
struct Capture {
    uint8_t *logic = nullptr;
    uint8_t *analog = nullptr;

    Capture()
    {
        logic = MakeBuffer(kSamples);
        analog = MakeBufferScope(kSamples);
        // The searched pattern occurs only in the last sample.
        quelb::bench::irregularLogic(kSamples, [&](uint32_t i, uint8_t level, uint32_t random) {
            // Any sample whose level is 0xA5 becomes 0xA4 through xor 1. The analog value is 128,
            // plus a step that rises every 1024 samples through 0 to 63, plus noise of 0 to 7, so
            // it peaks at 198.
            logic[i] = level == kFindValue ? kFindValue ^ 1 : level;
            analog[i] = static_cast<uint8_t>(128 + ((i >> 10) & 63) + (random >> 29));
        });
        logic[kSamples - 1] = kFindValue;
    }
};

Capture &capture()
{
    // Built once, on first use, and shared by all the benchmarks.
    static Capture c;
    return c;
}

void BM_ReadPassBaseline(benchmark::State &st)
{
    const uint8_t *p = capture().logic;
    for (auto _ : st)
        benchmark::DoNotOptimize(quelb::bench::readPass(p, kSamples));
    st.SetBytesProcessed(int64_t{kSamples} * st.iterations());
}

void BM_ScaleDataToScreen(benchmark::State &st)
{
    const auto columns = static_cast<uint32_t>(st.range(0));
    std::vector<uint8_t> out[8];
    for (auto &o : out)
        o.resize(columns);
    for (auto _ : st) {
        ScaleDataToScreen(capture().logic, out[0].data(), out[1].data(), out[2].data(), out[3].data(), out[4].data(),
                          out[5].data(), out[6].data(), out[7].data(), 0, columns, kSamples / columns, 0);
        benchmark::ClobberMemory();
    }
    st.SetBytesProcessed(int64_t{kSamples} * st.iterations());
}

void BM_SearchForTriggerForward(benchmark::State &st)
{
    const uint8_t step[2] = {kFindMask, kFindValue};
    for (auto _ : st) {
        // The one match is at index kSamples − 1, and the search reports it as kSamples.
        const int32_t found = SearchForTrigger(step, 1, 0, 1);
        if (found != static_cast<int32_t>(kSamples))
            st.SkipWithError("match not at the last sample");
        benchmark::DoNotOptimize(found);
    }
    st.SetBytesProcessed(int64_t{kSamples} * st.iterations());
}

void BM_CountEdgesInBuffer(benchmark::State &st)
{
    // CountEdgesInBuffer takes no buffer, so capture() is called first to make and fill the
    // buffers before the timed loop.
    capture();
    int32_t c[8];
    for (auto _ : st) {
        CountEdgesInBuffer(&c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7]);
        benchmark::DoNotOptimize(c);
    }
    st.SetBytesProcessed(int64_t{kSamples} * st.iterations());
}

void BM_ScaleScopeDataToScreenNew(benchmark::State &st)
{
    const auto columns = static_cast<uint32_t>(st.range(0));
    std::vector<uint32_t> lo(columns), hi(columns);
    for (auto _ : st) {
        // The zoom is samples per column times 1024, so 1999 columns pass 134284 × 1024.
        ScaleScopeDataToScreenNew(capture().analog, lo.data(), hi.data(), 0, columns, kSamples / columns * 1024);
        benchmark::ClobberMemory();
    }
    st.SetBytesProcessed(int64_t{kSamples} * st.iterations());
}

BENCHMARK(BM_ReadPassBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScaleDataToScreen)->Arg(1000)->Arg(1999)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchForTriggerForward)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountEdgesInBuffer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScaleScopeDataToScreenNew)->Arg(1999)->Unit(benchmark::kMillisecond);
// The baseline is registered once more under another name, so it is also measured after the other
// benchmarks.
BENCHMARK(BM_ReadPassBaseline)->Name("BM_ReadPassBaseline/again")->Unit(benchmark::kMillisecond);

} // namespace
