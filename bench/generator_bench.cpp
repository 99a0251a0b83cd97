// The generator's and the pulse counter's per-block work beside a plain copy
// of the same bytes: the worker refills one 64 KiB block per completed write
// (366 blocks/s at 24 Msps) and counts one block per completed read.
#include "generator/feeders.h"
#include "pulses/edge_counter.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <vector>

namespace {

using namespace quelb::generator;

constexpr size_t kPatternSize = 64 * kBlockSize;

std::vector<uint8_t> randomSamples(size_t size)
{
    std::vector<uint8_t> samples(size);
    uint32_t seed = 1;
    for (uint8_t &s : samples) {
        seed = seed * 1103515245 + 12345;
        s = static_cast<uint8_t>(seed >> 16);
    }
    return samples;
}

void BM_BaselineBlockCopy(benchmark::State &state)
{
    const auto pattern = randomSamples(kPatternSize);
    std::array<uint8_t, kBlockSize> block{};
    size_t at = 0;
    for (auto _ : state) {
        std::memcpy(block.data(), pattern.data() + at, block.size());
        at = (at + kBlockSize) % kPatternSize;
        benchmark::DoNotOptimize(block.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBlockSize));
}
BENCHMARK(BM_BaselineBlockCopy);

void BM_PatternFeederLoop(benchmark::State &state)
{
    const auto pattern = randomSamples(kPatternSize);
    GenerationProgress progress;
    PatternFeeder feeder(pattern, true, progress);
    std::array<uint8_t, kBlockSize> block{};
    for (auto _ : state) {
        feeder.fill(block);
        benchmark::DoNotOptimize(block.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBlockSize));
}
BENCHMARK(BM_PatternFeederLoop);

// Loop lengths that wrap several times per block and once in many blocks.
void BM_VariableLoopFeeder(benchmark::State &state)
{
    const auto pattern = randomSamples(kPatternSize);
    LoopWindow loop;
    loop.reset(static_cast<uint32_t>(state.range(0)));
    std::array<uint8_t, kBlockSize> block{};
    for (auto _ : state) {
        loop.fill(pattern, block);
        benchmark::DoNotOptimize(block.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBlockSize));
}
BENCHMARK(BM_VariableLoopFeeder)->Arg(1000)->Arg(kPatternSize - 1);

void BM_BaselineReadPass(benchmark::State &state)
{
    const auto samples = randomSamples(kBlockSize);
    for (auto _ : state) {
        uint32_t sum = 0;
        for (const uint8_t s : samples)
            sum += s;
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBlockSize));
}
BENCHMARK(BM_BaselineReadPass);

void BM_CountEdges(benchmark::State &state)
{
    const auto samples = randomSamples(kBlockSize);
    quelb::pulses::EdgeCounter counter;
    counter.start(static_cast<uint8_t>(state.range(0)), static_cast<uint8_t>(state.range(0)));
    for (auto _ : state)
        counter.count(samples);
    benchmark::DoNotOptimize(counter.counts());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBlockSize));
}
BENCHMARK(BM_CountEdges)->Arg(0)->Arg(0x80);

} // namespace
