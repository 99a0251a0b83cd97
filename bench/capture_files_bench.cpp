// Saving and opening large capture files, each beside a plain copy of the
// same bytes to and from the same disk (one fwrite or fread per file).
#include "../pod/tests/capture_variables.h"
#include "buffers.h"
#include "library_state.h"
#include "quelbpod/quelbpod.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using quelb::test_support::logicCall;
using quelb::test_support::mixedCall;
using quelb::test_support::Variables;

// With the header byte counts below, these sample counts fix how many bytes fileBytes credits to
// each save or open, and how large the plain baselines make their files.
constexpr uint32_t kLogicSamples = 256u << 20;
constexpr uint32_t kMixedSamples = 64u << 20;
constexpr size_t kLogicHeader = 232;
constexpr size_t kMixedHeader = 253;

std::string tempPath(const char *name)
{
    // The process id in the name keeps two bench processes running at once from writing to the
    // same file.
    return "/tmp/quelb-bench-" + std::to_string(getpid()) + "-" + name;
}

// The current buffers: a logic buffer alone, or a logic and an analog buffer.
void useBuffers(uint32_t samples, bool mixed)
{
    // Static, so the vectors outlive this call and the pointers given to setCurrentBuffers stay
    // valid for the save or open that follows; a later call resizes the same storage.
    static std::vector<uint8_t> logic, analog;
    logic.resize(samples);
    for (size_t i = 0; i < logic.size(); ++i)
        logic[i] = static_cast<uint8_t>(i * 7);
    // For a logic-only run the analog vector is emptied, and null is passed in its place.
    analog.assign(mixed ? samples : 0, 0x80);
    quelb::setCurrentBuffers(logic.data(), samples, mixed ? analog.data() : nullptr);
}

int32_t saveFile(bool mixed, Variables &v, const std::string &path)
{
    // A save counts as done when it returns 1; BM_Open instead expects the number of samples back.
    return mixed ? mixedCall(SaveFileDataAndConfig16, v, path) : logicCall(SaveFileDataAndConfig, v, path);
}

int32_t openFile(bool mixed, Variables &v, const std::string &path)
{
    return mixed ? mixedCall(OpenFileDataAndConfig16, v, path) : logicCall(OpenFileDataAndConfig, v, path);
}

uint32_t samplesOf(bool mixed) { return mixed ? kMixedSamples : kLogicSamples; }
size_t fileBytes(bool mixed)
{
    // Mixed files hold two bytes per sample: 253 + 2 × 67,108,864 = 134,217,981 bytes, against 232
    // + 268,435,456 = 268,435,688 for logic.
    return mixed ? kMixedHeader + 2 * size_t{kMixedSamples} : kLogicHeader + kLogicSamples;
}

void BM_Save(benchmark::State &state, bool mixed)
{
    useBuffers(samplesOf(mixed), mixed);
    Variables v = Variables::distinct(samplesOf(mixed));
    const std::string path = tempPath("save");
    for (auto _ : state)
        if (saveFile(mixed, v, path) != 1)
            state.SkipWithError("save failed");
    std::remove(path.c_str());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fileBytes(mixed)));
}

void BM_Open(benchmark::State &state, bool mixed)
{
    useBuffers(samplesOf(mixed), mixed);
    Variables v = Variables::distinct(samplesOf(mixed));
    const std::string path = tempPath("open");
    // The file is written once before the loop, so the timed iterations measure only opening it.
    saveFile(mixed, v, path);
    for (auto _ : state)
        if (openFile(mixed, v, path) != static_cast<int32_t>(samplesOf(mixed)))
            state.SkipWithError("open failed");
    std::remove(path.c_str());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fileBytes(mixed)));
}

// The baseline: the same number of bytes written and read with one stdio
// call each, from and into one block of the same size.
void BM_PlainWrite(benchmark::State &state, bool mixed)
{
    // The fill value does not matter; only the size, equal to the save's file, is compared.
    std::vector<uint8_t> bytes(fileBytes(mixed), 0x5A);
    const std::string path = tempPath("plain");
    for (auto _ : state) {
        std::FILE *file = std::fopen(path.c_str(), "wb");
        // fclose is inside the timed loop, so flushing stdio's buffer to the file is counted; a
        // failed open, a short write or a failed close each mark the run as failed.
        if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fclose(file) != 0)
            state.SkipWithError("plain write failed");
    }
    std::remove(path.c_str());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void BM_PlainRead(benchmark::State &state, bool mixed)
{
    std::vector<uint8_t> bytes(fileBytes(mixed), 0x5A);
    const std::string path = tempPath("plain");
    // The file is written untimed, so the loop times only opening and reading it back into the
    // same vector.
    std::FILE *out = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
    for (auto _ : state) {
        std::FILE *file = std::fopen(path.c_str(), "rb");
        if (!file || std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size())
            state.SkipWithError("plain read failed");
        if (file)
            std::fclose(file);
    }
    std::remove(path.c_str());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void configure(benchmark::internal::Benchmark *b)
{
    // Real time is used because time spent waiting on the disk would not show as CPU time.
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);
}

} // namespace

// Each baseline is registered just before the library call it is compared with, for both sizes.
BENCHMARK_CAPTURE(BM_PlainWrite, logic_256Mi, false)->Apply(configure);
BENCHMARK_CAPTURE(BM_Save, logic_256Mi, false)->Apply(configure);
BENCHMARK_CAPTURE(BM_PlainRead, logic_256Mi, false)->Apply(configure);
BENCHMARK_CAPTURE(BM_Open, logic_256Mi, false)->Apply(configure);
BENCHMARK_CAPTURE(BM_PlainWrite, mixed_64Mi, true)->Apply(configure);
BENCHMARK_CAPTURE(BM_Save, mixed_64Mi, true)->Apply(configure);
BENCHMARK_CAPTURE(BM_PlainRead, mixed_64Mi, true)->Apply(configure);
BENCHMARK_CAPTURE(BM_Open, mixed_64Mi, true)->Apply(configure);
