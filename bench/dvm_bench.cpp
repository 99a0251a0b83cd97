// One meter tick of the voltmeter on the simulated pod streaming in real
// time (two 65535-sample captures at 1 Msps, about 131 ms of sampling): its
// wall time and the window thread's CPU time, beside the same two captures
// started and polled by the library's calls alone in the same run.
#include "dvmform.h"
#include "dvmmodule.h"
#include "offscreenapp.h"
#include "scriptedservices.h"
#include "threadcpu.h"

#include "podsim/capture.h"
#include "podsim/signals.h"
#include "podsim/sim.h"
#include "quelbpod/quelbpod.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

using namespace quelb::dvm;

namespace {

struct Meter {
    std::unique_ptr<QApplication> app;
    QTemporaryDir settings;
    std::shared_ptr<podsim::Sim> sim;
    std::shared_ptr<podsim::Pod> pod;
    quelb::toolkit::ScriptedServices services;
    std::unique_ptr<DvmModule> module;
    std::unique_ptr<DvmForm> form;

    Meter()
    {
        app = quelb::bench::offscreenApplication("dvm_bench");
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
        sim = podsim::install();
        podsim::setCaptureModel({});   // real-time pacing
        pod = sim->plug(podsim::DeviceSpec{});
        pod->setAnalog(0, podsim::sineVolts(5, 1000));
        pod->setAnalog(1, podsim::dcVolts(2.5));
        module = std::make_unique<DvmModule>(services);
        form = std::make_unique<DvmForm>(*module);
        form->Load();
        form->Timer4.stop();
        form->MixedSignal().Timer2.stop();
    }
    ~Meter()
    {
        form.reset();
        module.reset();
        ClosePod();
        podsim::uninstall();
    }
};

Meter &meter()
{
    static Meter m;
    return m;
}

uint64_t windowThreadCpuNs()
{
    return quelb::bench::threadCpuNs("/proc/thread-self");
}

// Per iteration: the wall time, the window thread's CPU time (read in whole
// clock ticks, so over all iterations) and their ratio.
void report(benchmark::State &st, uint64_t cpuBefore, std::chrono::steady_clock::time_point wallBefore)
{
    const double n = static_cast<double>(st.iterations());
    const double wallMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallBefore).count() / n;
    const double cpuMs = double(windowThreadCpuNs() - cpuBefore) / 1e6 / n;
    st.counters["wall_ms"] = wallMs;
    st.counters["window_cpu_ms"] = cpuMs;
    st.counters["cpu_per_wall"] = cpuMs / wallMs;
}

// The baseline: the same two captures, polled every millisecond by the
// library's calls alone, averaged the same way.
void BM_TwoCapturesThroughTheLibrary(benchmark::State &st)
{
    Meter &m = meter();
    DvmModule &d = *m.module;
    std::vector<uint8_t> patterns(256, 0);
    const uint64_t cpu = windowThreadCpuNs();
    const auto wall = std::chrono::steady_clock::now();
    for (auto _ : st) {
        double mean = 0;
        for (int16_t channel : {int16_t{3}, int16_t{2}}) {
            StartCapture16Bit(channel, 64, 0, DvmModule::MeterRateCode, 2, patterns.data(), 4, d.LogicBuffer,
                              d.ScopeBuffer, DvmModule::ReadingSamples, 65536);
            uint8_t breaks = 0, running = 1, triggered = 0, full = 0;
            int32_t start = 0, end = 0, trigger = 0;
            while (CaptureStatus(&breaks, &running, &triggered, &start, &end, &trigger, &full) == 0 && running != 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            StopCapture16();
            double sum = 0;
            for (int32_t i = 0; i < DvmModule::ReadingSamples; ++i)
                sum += ScopeData(i);
            mean += sum;
        }
        benchmark::DoNotOptimize(mean);
    }
    report(st, cpu, wall);
}

// One tick of the meter's timer: both readings, shown.
void BM_MeterTick(benchmark::State &st)
{
    Meter &m = meter();
    m.services.messages.clear();
    const uint64_t cpu = windowThreadCpuNs();
    const auto wall = std::chrono::steady_clock::now();
    for (auto _ : st)
        m.module->Timer4Timer();
    report(st, cpu, wall);
    st.counters["breaks"] = m.services.messages.size();
    st.SetLabel((m.module->Ch1Text + " V /" + m.module->Ch2Text + " V").toStdString());
}

} // namespace

BENCHMARK(BM_TwoCapturesThroughTheLibrary)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MeterTick)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();
