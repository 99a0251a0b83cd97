// The data logger's hot paths beside a baseline measured in the same run:
// one plain read of a 32767-record log into a new buffer, counting its line
// ends. Against it: ReadLogFile of that log and of a 4-million-record log
// (refused at its 32768th record), and the redraw of the waveform and D-to-A
// drawings from the arrays at zoom 1 with the centre mid-log. Then the
// engine's tick on a simulated pod beside its library calls made alone.
#include "averagedcapture.h"
#include "drawing.h"
#include "engine.h"
#include "logfile.h"
#include "scriptedservices.h"

#include "podsim/capture.h"
#include "podsim/sim.h"
#include "quelbpod/quelbpod.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <time.h>
#include <vector>

using namespace quelb;

namespace {

// Builds a path in the temp directory named by the record count and writes the log only when no
// file of that name exists, so later calls and later runs reuse it. The file has a header line,
// eight signal-name lines, then one record per second from a fixed start time.
std::string logPath(int records)
{
    const auto path = std::filesystem::temp_directory_path() / ("quelb-bench-" + std::to_string(records) + ".log");
    // A file left from an earlier run is read as it stands, whatever it holds.
    if (!std::filesystem::exists(path)) {
        std::ofstream out(path, std::ios::binary);
        out << "\"Quelb Data Log   Monday, 14 December 2026\"\r\n";
        for (int n = 0; n < 8; ++n)
            out << "\"signal " << n << "\"\r\n";
        // The fixed seed makes every run write the same records.
        uint32_t seed = 1;
        const auto start = logfile::makeLocalTime(2026, 12, 14, 10, 0, 0);
        for (int i = 0; i < records; ++i) {
            seed = seed * 1664525u + 1013904223u;
            // Each step of the generator gives one record: its top byte is the logic levels, and
            // bits 16 to 23 and 8 to 15 are two raw counts passed through RawToVolts.
            out << logfile::RecordLine(static_cast<uint8_t>(seed >> 24), logfile::RawToVolts(seed >> 16 & 0xFF),
                                       logfile::RawToVolts(seed >> 8 & 0xFF), start + std::chrono::seconds(i));
        }
    }
    return path.string();
}

// Times the plainest way to take in the same 32767-record log: open it, read it whole into a
// buffer sized from the file, and count its line ends.
void BM_Baseline_ReadAndCountLines(benchmark::State &state)
{
    const std::string path = logPath(32767);
    for (auto _ : state) {
        std::FILE *file = std::fopen(path.c_str(), "rb");
        std::vector<char> buffer(std::filesystem::file_size(path));
        const size_t got = std::fread(buffer.data(), 1, buffer.size(), file);
        std::fclose(file);
        // Counts only over the bytes the read returned, and the result goes through DoNotOptimize
        // so the count is not dropped.
        benchmark::DoNotOptimize(std::count(buffer.begin(), buffer.begin() + static_cast<long>(got), '\n'));
    }
}
BENCHMARK(BM_Baseline_ReadAndCountLines)->Unit(benchmark::kMicrosecond);

void BM_ReadLogFile(benchmark::State &state)
{
    const std::string path = logPath(static_cast<int>(state.range(0)));
    // The records live on the heap and are made once, outside the timed loop, so each iteration
    // times only the read into them.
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
        // Fills every one of the kMaxRecords entries from a generator seeded with 7, so both
        // drawings get the same data in every run.
        for (int i = 0; i < logfile::kMaxRecords; ++i) {
            seed = seed * 1664525u + 1013904223u;
            records->LogData[i] = static_cast<uint8_t>(seed >> 24);
        }
        view.LoggedSamples = logfile::kMaxRecords;
        view.CenterSample = logfile::kMaxRecords / 2;
        // The X and O cursors sit 100 samples either side of the centre, so both fall inside the
        // drawn span.
        view.CursorX = view.CenterSample - 100;
        view.CursorO = view.CenterSample + 100;
        view.Zoom = 1;
    }
};

// Draw is the drawing function, taken as a template argument. The Drawing data is built once,
// outside the timed loop. Each iteration makes a new white raster a fifteenth of the given size
// and draws into it, so the raster's allocation is timed too: 5895 by 3015 gives 393 by 201, and
// 5655 by 3255 gives 377 by 217.
template <auto Draw>
void Redraw(benchmark::State &state, int width, int height)
{
    Drawing d;
    for (auto _ : state) {
        logger::Raster raster(width / 15, height / 15, 0xFFFFFF);
        Draw(raster, d.view, *d.records, static_cast<int16_t>(width), static_cast<int16_t>(height));
        benchmark::DoNotOptimize(raster.pixels.data());
    }
}
void BM_RedrawWaveform(benchmark::State &state) { Redraw<logger::DrawWaveform>(state, 5895, 3015); }
void BM_RedrawDtoA(benchmark::State &state) { Redraw<logger::DrawDtoA>(state, 5655, 3255); }
BENCHMARK(BM_RedrawWaveform)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RedrawDtoA)->Unit(benchmark::kMicrosecond);

// ---- The engine's tick on a simulated pod ----

uint64_t threadCpuNs()
{
    // Reads the CPU time of the calling thread alone, so time spent sleeping or waiting on the pod
    // is not counted. The result is seconds times 1e9 plus nanoseconds.
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000ull + static_cast<uint64_t>(now.tv_nsec);
}

// A host whose callbacks all do nothing, SignalNames giving eight empty strings and Owner giving
// null, so a tick is measured without any window work.
class NoWindow final : public logger::LoggerHost {
public:
    void ShowCurrentValue(uint8_t) override {}
    void ShowReading(int, const QString &) override {}
    void ShowPrompt(const QString &) override {}
    void HidePrompt() override {}
    void LoadLogAndShow() override {}
    void InitDisplayState() override {}
    void UpdateMenusAndTitle() override {}
    void StartTickTimer() override {}
    std::array<QString, 8> SignalNames() const override { return {}; }
    QWidget *Owner() override { return nullptr; }
};

struct PodBench {
    // The Qt application is made only if none exists yet. argc and argv are static so they outlive
    // it.
    PodBench(podsim::Pacing pacing)
    {
        static int argc = 1;
        static char name[] = "logger_bench";
        static char *argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
        // The simulator is installed and given its capture model before a pod is plugged. The pod
        // then gets a counter and a signal on each of analog channels 0 and 1.
        sim = podsim::install();
        podsim::CaptureModel model;
        model.pacing = pacing;
        model.continuousTime = true;
        podsim::setCaptureModel(model);
        auto pod = sim->plug();
        podsim::setCounter(*pod, 1.0);
        pod->setAnalog(0, podsim::sineVolts(5, 0.01));
        pod->setAnalog(1, podsim::rampWave(-10, 10, 60));
    }
    ~PodBench()
    {
        podsim::setCaptureModel({});
        podsim::uninstall();
    }
    std::shared_ptr<podsim::Sim> sim;
};

// The tick's library calls made alone, one after another.
void TickCallsAlone(uint8_t *logic, uint8_t *scope)
{
    uint8_t byte = 0;
    SetMode(0);
    GetSignals(0, 1, &byte);
    // Three captures on channel codes 3, 3 and 2. Each one is polled once a millisecond until
    // CaptureStatus fails or reports that it is no longer running. It is then stopped, its status
    // is read once more, calibration is retried while it returns -1, and the scope samples are
    // summed.
    for (uint32_t channel : {3u, 3u, 2u}) {
        std::array<uint8_t, 8> patterns{};
        StartCapture16Bit(channel, logger::kCaptureFlags, 0, logger::kLoggerRateCode, 2, patterns.data(), 4, logic,
                          scope, logger::kCaptureSamples,
                          calibration::AveragedPostTrigger(logger::kCaptureSamples));
        uint8_t status = 0, running = 1, triggered = 0, percent = 0;
        int32_t oldest = 0, write = 0, trigger = 0;
        while (CaptureStatus(&status, &running, &triggered, &oldest, &write, &trigger, &percent) == 0 && running)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        StopCapture16();
        CaptureStatus(&status, &running, &triggered, &oldest, &write, &trigger, &percent);
        while (CalibrateScope(128u << 20, 81920) == -1) {
        }
        // The sum goes through DoNotOptimize so the ScopeData reads are kept.
        double sum = 0;
        for (int32_t i = 0; i < static_cast<int32_t>(logger::kCaptureSamples); ++i)
            sum += ScopeData(i);
        benchmark::DoNotOptimize(sum);
    }
}

// Window-thread CPU per record at interval 1 (a record every tick), beside
// the same library calls made alone; and, in real time, the window thread's
// CPU beside the tick's wall time.
void EngineTick(benchmark::State &state, podsim::Pacing pacing)
{
    // bench is declared first, so it is destroyed last: the application and simulator outlive the
    // engine.
    PodBench bench(pacing);
    toolkit::ScriptedServices services;
    NoWindow window;
    logger::ViewState view;
    logger::LoggingEngine engine(services, window, view);
    // The engine is loaded and given a freshly created log file before Logging is switched on, so
    // the first tick already writes a record.
    engine.Load();
    const auto file = std::filesystem::temp_directory_path() / "quelb-bench-session.log";
    engine.LogFileName = QString::fromStdString(file.string());
    logfile::CreateLogFile(file.string(), "Quelb Data Log   ", {});
    engine.Logging = true;
    uint64_t engineCpu = 0, aloneCpu = 0, wall = 0;
    // Wall time covers only LoggingTick. The library calls made alone then reuse the engine's own
    // logic and scope buffers and are timed on thread CPU alone.
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        uint64_t cpu = threadCpuNs();
        engine.LoggingTick();
        engineCpu += threadCpuNs() - cpu;
        wall += static_cast<uint64_t>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count());
        cpu = threadCpuNs();
        TickCallsAlone(engine.LogicBuffer, engine.ScopeBuffer);
        aloneCpu += threadCpuNs() - cpu;
        // Resets the view's record count once it passes 30000, so it never grows without bound
        // over the iterations.
        if (view.LoggedSamples > 30000)
            view.LoggedSamples = 0;
    }
    // Each total is in nanoseconds: dividing by the iteration count and by 1e6 gives ms per tick,
    // so 250e6 ns over 100 iterations is 2.5 ms. cpu_per_wall is near 1 when the tick is busy on
    // the CPU and lower when it waits.
    const double n = static_cast<double>(state.iterations());
    state.counters["record_cpu_ms"] = static_cast<double>(engineCpu) / n / 1e6;
    state.counters["calls_alone_cpu_ms"] = static_cast<double>(aloneCpu) / n / 1e6;
    state.counters["cpu_ratio"] = static_cast<double>(engineCpu) / static_cast<double>(aloneCpu);
    state.counters["tick_wall_ms"] = static_cast<double>(wall) / n / 1e6;
    state.counters["cpu_per_wall"] = static_cast<double>(engineCpu) / static_cast<double>(wall);
    // Logging is switched off before the session file is removed.
    engine.Logging = false;
    std::filesystem::remove(file);
}
void BM_EngineTick_AsFastAsRead(benchmark::State &state) { EngineTick(state, podsim::Pacing::AsFastAsRead); }
void BM_EngineTick_RealTime(benchmark::State &state) { EngineTick(state, podsim::Pacing::RealTime); }
// Fixed iteration counts: 100 ticks with pacing as fast as read, and 30 in real time.
BENCHMARK(BM_EngineTick_AsFastAsRead)->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BM_EngineTick_RealTime)->Unit(benchmark::kMillisecond)->Iterations(30);

} // namespace
