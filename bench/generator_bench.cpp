// The generator's and the pulse counter's per-block work beside a plain copy
// of the same bytes: the worker refills one 64 KiB block per completed write
// (366 blocks/s at 24 Msps) and counts one block per completed read. Last, a
// whole generation in real time on the simulated pod.
#include "generator/feeders.h"
#include "podsim/generator.h"
#include "podsim/sim.h"
#include "pulses/edge_counter.h"
#include "quelbpod/quelbpod.h"
#include "threadcpu.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <thread>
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

// Generation end to end on the simulated pod in real-time pacing: 64 Mi
// samples at 24 Msps (2.8 s). Reported: the pod's status byte at the end (0 =
// no underrun) and the worker's CPU time per GiB sent, beside one copy pass
// over the same pattern per GiB.
void BM_RealTimeGeneration24Msps(benchmark::State &state)
{
    constexpr uint32_t kSamples = 64u << 20;
    constexpr double kGiB = double(kSamples) / double(1u << 30);
    auto sim = podsim::install();
    podsim::DeviceSpec spec;
    spec.podId = 1;
    sim->plug(spec);
    podsim::setGeneratorRealTime(true);
    if (InitializeQVPodMirel(1) != 1) {
        state.SkipWithError("no simulated pod");
        return;
    }
    uint8_t *pattern = MakeBuffer(kSamples);
    for (uint32_t i = 0; i < kSamples; ++i)
        pattern[i] = static_cast<uint8_t>(i >> 12);
    std::vector<uint8_t> target(kSamples, 1);
    for (auto _ : state) {
        const auto copy = std::chrono::steady_clock::now();
        std::memcpy(target.data(), pattern, kSamples);
        benchmark::DoNotOptimize(target.data());
        const double copyMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - copy).count();

        if (StartGenerate(247, 0x80, pattern, kSamples) != 1) {
            state.SkipWithError("generation did not start");
            break;
        }
        uint64_t workerNs = 0;
        char status = 0, running = 1, started = 0, percent = 0;
        while (running) {
            workerNs = std::max(workerNs, quelb::bench::generatorWorkerCpuNs());
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            GenerateStatus(&status, &running, &started, &percent);
        }
        StopGenerate();
        state.counters["pod_status"] = status;
        state.counters["worker_cpu_ms_per_GiB"] = double(workerNs) / 1e6 / kGiB;
        state.counters["baseline_copy_ms_per_GiB"] = copyMs / kGiB;
    }
    DeleteBuffer(pattern);
    ClosePod();
    podsim::setGeneratorRealTime(false);
    podsim::uninstall();
}
BENCHMARK(BM_RealTimeGeneration24Msps)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
