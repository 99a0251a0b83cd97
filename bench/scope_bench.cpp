// The oscilloscope's redraw beside its baseline measured in the same run: a
// whole RefreshDisplay of a 256 Mi-sample capture shown whole on 1000
// columns (Wide, Persist off and on) against the library's column reduction
// ScaleScopeDataToScreenVeryNew alone on that view; and the same at
// 100 ns/div.
#include "scopeform.h"
#include "scopemodule.h"
#include "scriptedservices.h"

#include "podsim/sim.h"
#include "quelbpod/quelbpod.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace quelb::scope;

namespace {

constexpr int32_t kSamples = 256 << 20;
constexpr int kColumns = 1000;

struct Scope {
    std::unique_ptr<QApplication> app;
    QTemporaryDir settings;
    std::shared_ptr<podsim::Sim> sim;
    quelb::toolkit::ScriptedServices services;
    std::unique_ptr<ScopeModule> module;
    std::unique_ptr<ScopeForm> form;
    uint8_t *buffer = nullptr;

    Scope()
    {
        static int argc = 1;
        static char name[] = "scope_bench";
        static char *argv[] = {name, nullptr};
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QApplication>(argc, argv);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
        sim = podsim::install();   // no pod: demo mode with small buffers
        module = std::make_unique<ScopeModule>(services);
        form = std::make_unique<ScopeForm>(*module);
        form->Load();
        for (QTimer *t : {&form->Timer1, &form->Timer3, &form->Timer4, &form->Timer5, &form->Timer6})
            t->stop();
        for (auto *trace : form->Display.Wave)
            trace->resize(kColumns, trace->height());
        form->Analog.Wave8->resize(kColumns, form->Analog.Wave8->height());
        // A 1 kHz sine at 24 Msps, one ADC count per sample.
        buffer = MakeBufferScope(kSamples);
        for (int32_t i = 0; i < kSamples; ++i)
            buffer[i] = static_cast<uint8_t>(128 + 100 * std::sin(i * 2 * M_PI / 24000.0));
        module->ScopeBuffer = buffer;
        module->NumberOfSamples = kSamples;
        module->DataValid = true;
        module->ChangePending = false;
    }
    void wholeView()
    {
        module->ScaleP = double(kSamples) / kColumns;
        module->ScreenStart = 0;
        module->TriggerSample = kSamples / 2;
    }
    void fastView()
    {
        module->RateCode = 247;
        module->SetTimebase(20);
        module->ScreenStart = kSamples / 2;
    }
};

Scope &scope()
{
    static Scope s;
    return s;
}

void BM_Baseline_ScaleScopeDataToScreenVeryNew(benchmark::State &state)
{
    Scope &s = scope();
    state.range(0) ? s.fastView() : s.wholeView();
    std::vector<uint32_t> lo(kColumns), hi(kColumns);
    const auto zoom = static_cast<uint32_t>(std::max(std::llround(s.module->ScaleP * 3500), 1LL));
    for (auto _ : state) {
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

} // namespace
