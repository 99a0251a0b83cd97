// The oscilloscope's acquisition in Run mode at real-time pace (CH1 a 1 kHz
// sine, rising edge at 0 V) beside the library's capture path alone (start,
// status until done, stop, calibration), in captures per second; and its
// redraw beside its baseline measured in the same run: a whole RefreshDisplay of a 256 Mi-sample capture shown whole on 1000
// columns (Wide, Persist off and on) against the library's column reduction
// ScaleScopeDataToScreenVeryNew alone on that view; and the same at
// 100 ns/div.
#include "offscreenapp.h"
#include "scopeform.h"
#include "scopemodule.h"
#include "scriptedservices.h"

#include "podsim/capture.h"
#include "podsim/sim.h"
#include "quelbpod/quelbpod.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <QEventLoop>
#include <QTimer>

#include <cmath>
#include <memory>
#include <vector>

using namespace quelb::scope;

namespace {

// 256 << 20 is 268,435,456 samples (256 Mi), below 2^31, so it fits the int32_t sample counts the
// module and library take.
constexpr int32_t kSamples = 256 << 20;
constexpr int kColumns = 1000;

// One fixture shared by the redraw benchmarks. The form is declared after the module it is built
// on, so it is destroyed first.
struct Scope {
    std::unique_ptr<QApplication> app;
    QTemporaryDir settings;
    std::shared_ptr<podsim::Sim> sim;
    quelb::toolkit::ScriptedServices services;
    std::unique_ptr<ScopeModule> module;
    std::unique_ptr<ScopeForm> form;
    // Comes from MakeBufferScope and is given to the module as its capture. The baseline benchmark
    // reads it directly, so both measurements use the same bytes.
    uint8_t *buffer = nullptr;

    Scope()
    {
        app = quelb::bench::offscreenApplication("scope_bench");
        // Settings are read from and written to an empty temporary directory, so Load starts with
        // no stored settings and leaves the user's settings untouched.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
        sim = podsim::install();   // no pod: demo mode with small buffers
        module = std::make_unique<ScopeModule>(services);
        form = std::make_unique<ScopeForm>(*module);
        form->Load();
        // Stopped after Load so the form's timer handlers do not run alongside the measured calls.
        for (QTimer *t : {&form->Timer1, &form->Timer3, &form->Timer4, &form->Timer5, &form->Timer6})
            t->stop();
        // Every trace, and Wave8 below, gets kColumns columns, so RefreshDisplay reduces to the
        // same 1000 columns as the baseline.
        for (auto *trace : form->Display.Wave)
            trace->resize(kColumns, trace->height());
        form->Analog.Wave8->resize(kColumns, form->Analog.Wave8->height());
        // A 1 kHz sine at 24 Msps, one ADC count per sample.
        buffer = MakeBufferScope(kSamples);
        // Each period is 24000 samples, which is 1 kHz at 24 Msps. The values run from 128 - 100 =
        // 28 to 128 + 100 = 228, for example 228 at i = 6000, a quarter period.
        for (int32_t i = 0; i < kSamples; ++i)
            buffer[i] = static_cast<uint8_t>(128 + 100 * std::sin(i * 2 * M_PI / 24000.0));
        // The buffer is handed over as a valid capture of kSamples samples, so the redraws draw
        // it.
        module->ScopeBuffer = buffer;
        module->NumberOfSamples = kSamples;
        module->DataValid = true;
        module->ChangePending = false;
    }
    void wholeView()
    {
        // 268435456 / 1000 gives 268435.456 samples per column, so the whole capture fills the
        // screen from sample 0.
        module->ScaleP = double(kSamples) / kColumns;
        module->ScreenStart = 0;
        module->TriggerSample = kSamples / 2;
    }
    void fastView()
    {
        // The 100 ns/div view of the header, starting at the middle of the buffer. SetTimebase
        // sets ScaleP for it.
        module->RateCode = 247;
        module->SetTimebase(20);
        module->ScreenStart = kSamples / 2;
    }
};

Scope &scope()
{
    // Built on the first call and shared by both redraw benchmarks. The view and Persist state
    // each run leaves stay in place for the next run.
    static Scope s;
    return s;
}

void BM_Baseline_ScaleScopeDataToScreenVeryNew(benchmark::State &state)
{
    Scope &s = scope();
    state.range(0) ? s.fastView() : s.wholeView();
    std::vector<uint32_t> lo(kColumns), hi(kColumns);
    // ScaleP * 3500, rounded and at least 1. For the whole view this is 268435.456 * 3500 =
    // 939,524,096, which fits in uint32_t.
    const auto zoom = static_cast<uint32_t>(std::max(std::llround(s.module->ScaleP * 3500), 1LL));
    for (auto _ : state) {
        // Reset on each pass because the call writes its shift through this pointer.
        int32_t shift = 0;
        ScaleScopeDataToScreenVeryNew(s.buffer, lo.data(), hi.data(), s.module->ScreenStart, kColumns, zoom, &shift,
                                      0);
        benchmark::DoNotOptimize(lo.data());
    }
}
BENCHMARK(BM_Baseline_ScaleScopeDataToScreenVeryNew)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Arg 0: whole capture, Persist off; 1: Persist on; 2: 100 ns/div.
void BM_RefreshDisplay(benchmark::State &state)
{
    Scope &s = scope();
    state.range(0) == 2 ? s.fastView() : s.wholeView();
    s.form->Persist->setChecked(state.range(0) == 1);
    for (auto _ : state) {
        s.module->RefreshDisplay();
        benchmark::DoNotOptimize(s.form->Analog.Wave8->image().constBits());
    }
}
BENCHMARK(BM_RefreshDisplay)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// Captures per second of the window in Run mode and of the library alone, at
// (rate code, samples): 1 Msps with 1 Mi samples, 8 Msps with 128 Ki.
void BM_Acquisition(benchmark::State &state)
{
    const auto rate = static_cast<uint8_t>(state.range(0));
    const auto samples = static_cast<int32_t>(state.range(1));
    const bool window = state.range(2) != 0;
    // Only one QApplication can exist per process. The one made by scope(), if it already ran, is
    // reused, and this one is kept for all four runs.
    static std::unique_ptr<QApplication> app;
    if (QApplication::instance() == nullptr)
        app = quelb::bench::offscreenApplication("scope_bench");
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    {
        // Scoped so the stored values are written before Load reads them. Startup/Rate and
        // Startup/NumberOfSamples take the run's arguments.
        QSettings stored("quelb", "quelbqvscope");
        stored.setValue("Startup/Rate", QString(" %1").arg(rate));
        stored.setValue("Startup/MaxRate", " 167");
        stored.setValue("Startup/NumberOfSamples", QString(" %1").arg(samples));
    }
    auto sim = podsim::install();
    auto pod = sim->plug(podsim::DeviceSpec{});
    pod->setAnalog(0, podsim::sineVolts(2.5, 1000));
    quelb::toolkit::ScriptedServices services;
    auto module = std::make_unique<ScopeModule>(services);
    auto form = std::make_unique<ScopeForm>(*module);
    {
        // The scrollbar's value changes without emitting its change signal.
        const QSignalBlocker quiet(form->VScroll1);
        form->VScroll1->setValue(0);
    }
    form->Load();
    // Twenty captures per iteration. With Iterations(1) the rate counter is 20 divided by the wall
    // time.
    const int captures = 20;
    for (auto _ : state) {
        if (window) {
            form->Timer4.start();
            int ended = 0;
            bool was = module->Capturing;
            // The event loop is pumped in 1 ms slices. A capture counts as ended when Capturing
            // goes from true to false between two slices.
            while (ended < captures) {
                QEventLoop loop;
                QTimer::singleShot(1, &loop, &QEventLoop::quit);
                loop.exec();
                if (was && !module->Capturing)
                    ++ended;
                was = module->Capturing;
            }
            form->Timer4.stop();
            // A capture still running is ended so teardown starts with none in progress.
            if (module->Capturing)
                module->EndCapture();
        } else {
            module->BuildTriggerPatterns();
            const uint32_t post = ScopePostTrigger(samples, 50);
            for (int i = 0; i < captures; ++i) {
                StartCapture16Bit(3, 1 + 128, 128, rate, 2, module->TriggerPatterns.data(), 4, module->LogicBuffer,
                                  module->ScopeBuffer, static_cast<uint32_t>(samples), post);
                quelb::capturerun::CaptureStatusValues s;
                // Waits in 1 ms event-loop slices until the status reports the capture no longer
                // running.
                do {
                    QEventLoop loop;
                    QTimer::singleShot(1, &loop, &QEventLoop::quit);
                    loop.exec();
                    CaptureStatus(&s.StatusBreaks, &s.StatusRunning, &s.StatusTriggered, &s.StatusStart,
                                  &s.StatusEnd, &s.TriggerSample, &s.StatusFull);
                } while (s.StatusRunning != 0);
                StopCapture16();
                // Retried while it returns -1. Its second argument is 0.078125 * 1048576 = 81920.
                while (CalibrateScope(128 << 20, static_cast<int32_t>(0.078125 * 1048576)) == -1) {
                }
            }
        }
        state.counters["captures_per_s"] = benchmark::Counter(captures, benchmark::Counter::kIsRate);
    }
    // Form before module, and the pod closed before the simulator is uninstalled.
    form.reset();
    module.reset();
    ClosePod();
    podsim::uninstall();
}
// The arguments are rate code, sample count, and 1 for the window or 0 for the library alone.
BENCHMARK(BM_Acquisition)
    ->Args({17, 1048576, 1})
    ->Args({17, 1048576, 0})
    ->Args({87, 131072, 1})
    ->Args({87, 131072, 0})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
