// The signal generator's window on a 256 Mi-sample waveform: its redraw at
// Zoom All (1999 columns) and the rescale both ways, each beside one read
// pass over the same buffer in the same run; then a looped generation at
// 24 Msps in real time on the simulated pod through the window, with a Zoom
// All redraw at every status poll.
#include "podsim/generator.h"
#include "podsim/sim.h"
#include "quelbpod/quelbpod.h"
#include "rescale.h"
#include "scriptedservices.h"
#include "sgform.h"
#include "sgmodule.h"
#include "threadcpu.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <thread>

using namespace quelb::siggen;

namespace {

constexpr int32_t kSamples = 256 << 20;
constexpr int kColumns = 1999;

struct Generator {
    std::unique_ptr<QApplication> app;
    QTemporaryDir settings;
    std::shared_ptr<podsim::Sim> sim;
    std::shared_ptr<podsim::Pod> pod;
    quelb::toolkit::ScriptedServices services;
    std::unique_ptr<SGModule> module;
    std::unique_ptr<SGForm> form;

    Generator()
    {
        static int argc = 1;
        static char name[] = "siggen_bench";
        static char *argv[] = {name, nullptr};
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QApplication>(argc, argv);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
        QSettings stored("quelb", "quelbwjsg");
        stored.setValue("Startup/Rate", " 247");
        stored.setValue("Startup/MaxRate", " 247");
        stored.setValue("Startup/NumberOfSamples", QString(" %1").arg(kSamples));
        stored.sync();
        sim = podsim::install();
        pod = sim->plug(podsim::DeviceSpec{});
        podsim::setGeneratorRealTime(true);
        module = std::make_unique<SGModule>(services);
        form = std::make_unique<SGForm>(*module);
        form->Load();
        form->show();
        form->resize(kColumns + quelb::toolkit::twips(2835), form->height());
        // Signals that hold their level for irregular stretches.
        uint32_t seed = 12345, level = 0;
        for (int32_t i = 0; i < kSamples; ++i) {
            seed = seed * 1664525u + 1013904223u;
            if ((seed >> 22) == 0)
                level ^= 1u << (seed >> 8 & 7);
            module->LogicBuffer[i] = static_cast<uint8_t>(level);
        }
        module->ZoomAllClick();
    }
    ~Generator()
    {
        form.reset();
        module.reset();
        podsim::setGeneratorRealTime(false);
        podsim::uninstall();
    }
};

Generator &generator()
{
    static Generator g;
    return g;
}

void BM_ReadPass(benchmark::State &st)
{
    const uint8_t *samples = generator().module->LogicBuffer;
    for (auto _ : st) {
        uint64_t sum = 0;
        for (int32_t i = 0; i < kSamples; ++i)
            sum += samples[i];
        benchmark::DoNotOptimize(sum);
    }
    st.SetBytesProcessed(int64_t{kSamples} * st.iterations());
}

void BM_RedrawZoomAll(benchmark::State &st)
{
    Generator &g = generator();
    g.module->ZoomAllClick();
    for (auto _ : st) {
        g.module->RefreshDisplay();
        benchmark::DoNotOptimize(g.form->Display.Wave[7]->image().constBits());
    }
    st.counters["columns"] = g.module->TraceWidth();
    st.SetBytesProcessed(int64_t{kSamples} * st.iterations());
}

void BM_RescaleFaster(benchmark::State &st)
{
    uint8_t *samples = generator().module->LogicBuffer;
    for (auto _ : st)
        RescaleSamples(samples, kSamples, 12, 24);
    st.SetBytesProcessed(int64_t{kSamples} * st.iterations());
}

void BM_RescaleSlower(benchmark::State &st)
{
    uint8_t *samples = generator().module->LogicBuffer;
    for (auto _ : st)
        RescaleSamples(samples, kSamples, 24, 16);
    st.SetBytesProcessed(int64_t{kSamples} * st.iterations());
}

// One whole pass of the looped waveform (11.2 s at 24 Msps), polled as the
// window's timer does; reported: the status byte of the last poll and the
// worker's CPU time per GiB put out.
void BM_RealTimeLoopThroughTheWindow(benchmark::State &st)
{
    Generator &g = generator();
    for (auto _ : st) {
        g.form->TLoop->setCheckState(Qt::Checked);
        g.form->Command1->click();
        uint64_t workerNs = 0, sent = 0;
        int polls = 0;
        while (g.module->Generating) {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            workerNs = std::max(workerNs, quelb::bench::generatorWorkerCpuNs());
            g.module->Timer1Timer();
            g.module->ZoomAllClick();
            ++polls;
            const auto clk = g.pod->clkOutputs();
            sent = clk.empty() ? 0 : clk.back().cycles;
            if (sent >= static_cast<uint64_t>(kSamples))
                break;
        }
        const int status = g.module->Status.StatusBreaks;
        const bool played = g.module->Generating;
        g.module->StopGeneration();
        st.counters["whole_pass"] = played && sent >= static_cast<uint64_t>(kSamples) ? 1 : 0;
        st.counters["status"] = status;
        st.counters["polls"] = polls;
        st.counters["worker_cpu_ms_per_GiB"] = double(workerNs) / 1e6 / (double(sent) / double(1u << 30));
    }
}

} // namespace

BENCHMARK(BM_ReadPass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedrawZoomAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RescaleFaster)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RescaleSlower)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RealTimeLoopThroughTheWindow)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
