// The data logger's hot paths beside a baseline measured in the same run:
// one plain read of a 32767-record log into a new buffer, counting its line
// ends. Against it: ReadLogFile of that log and of a 4-million-record log
// (refused at its 32768th record), and the redraw of the waveform and D-to-A
// drawings from the arrays at zoom 1 with the centre mid-log.
#include "drawing.h"
#include "logfile.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

using namespace quelb;

namespace {

std::string logPath(int records)
{
    const auto path = std::filesystem::temp_directory_path() / ("quelb-bench-" + std::to_string(records) + ".log");
    if (!std::filesystem::exists(path)) {
        std::ofstream out(path, std::ios::binary);
        out << "\"Quelb Data Log   Monday, 14 December 2026\"\r\n";
        for (int n = 0; n < 8; ++n)
            out << "\"signal " << n << "\"\r\n";
        uint32_t seed = 1;
        const auto start = logfile::makeLocalTime(2026, 12, 14, 10, 0, 0);
        for (int i = 0; i < records; ++i) {
            seed = seed * 1664525u + 1013904223u;
            out << logfile::RecordLine(static_cast<uint8_t>(seed >> 24), logfile::RawToVolts(seed >> 16 & 0xFF),
                                       logfile::RawToVolts(seed >> 8 & 0xFF), start + std::chrono::seconds(i));
        }
    }
    return path.string();
}

void BM_Baseline_ReadAndCountLines(benchmark::State &state)
{
    const std::string path = logPath(32767);
    for (auto _ : state) {
        std::FILE *file = std::fopen(path.c_str(), "rb");
        std::vector<char> buffer(std::filesystem::file_size(path));
        const size_t got = std::fread(buffer.data(), 1, buffer.size(), file);
        std::fclose(file);
        benchmark::DoNotOptimize(std::count(buffer.begin(), buffer.begin() + static_cast<long>(got), '\n'));
    }
}
BENCHMARK(BM_Baseline_ReadAndCountLines)->Unit(benchmark::kMicrosecond);

void BM_ReadLogFile(benchmark::State &state)
{
    const std::string path = logPath(static_cast<int>(state.range(0)));
    auto records = std::make_unique<logfile::LogRecords>();
    for (auto _ : state) {
        const auto read = logfile::ReadLogFile(path, path, *records);
        benchmark::DoNotOptimize(read.count);
    }
}
BENCHMARK(BM_ReadLogFile)->Arg(32767)->Arg(4000000)->Unit(benchmark::kMicrosecond);

// A random log of 32767 records, centre mid-log, zoom 1.
struct Drawing {
    std::unique_ptr<logfile::LogRecords> records = std::make_unique<logfile::LogRecords>();
    logger::ViewState view;
    Drawing()
    {
        uint32_t seed = 7;
        for (int i = 0; i < logfile::kMaxRecords; ++i) {
            seed = seed * 1664525u + 1013904223u;
            records->LogData[i] = static_cast<uint8_t>(seed >> 24);
        }
        view.LoggedSamples = logfile::kMaxRecords;
        view.CenterSample = logfile::kMaxRecords / 2;
        view.CursorX = view.CenterSample - 100;
        view.CursorO = view.CenterSample + 100;
        view.Zoom = 1;
    }
};

void BM_RedrawWaveform(benchmark::State &state)
{
    Drawing d;
    for (auto _ : state) {
        logger::Raster raster(393, 201, 0xFFFFFF);
        logger::DrawWaveform(raster, d.view, *d.records, 5895, 3015);
        benchmark::DoNotOptimize(raster.pixels.data());
    }
}
BENCHMARK(BM_RedrawWaveform)->Unit(benchmark::kMicrosecond);

void BM_RedrawDtoA(benchmark::State &state)
{
    Drawing d;
    for (auto _ : state) {
        logger::Raster raster(377, 217, 0xFFFFFF);
        logger::DrawDtoA(raster, d.view, *d.records, 5655, 3255);
        benchmark::DoNotOptimize(raster.pixels.data());
    }
}
BENCHMARK(BM_RedrawDtoA)->Unit(benchmark::kMicrosecond);

} // namespace
