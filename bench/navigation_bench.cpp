// The logic analyzer's navigation on a 256 Mi-sample capture, beside one
// plain read pass over the same buffer in the same run: Find Next / Find
// Previous clicks across the buffer and backwards through dense matches, a
// width measurement at Zoom All, and scroll ticks holding ">".
#include "form1.h"
#include "offscreenapp.h"
#include "readpass.h"
#include "services.h"
#include "wjmodule.h"

#include "quelbpod/quelbpod.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

using namespace quelb::instrument;

namespace {

constexpr int32_t kSamples = 256 << 20;

struct Analyzer {
    QTemporaryDir settingsDir;
    std::unique_ptr<QApplication> app;
    std::unique_ptr<quelb::toolkit::Services> services;
    std::unique_ptr<WJModule> module;
    std::unique_ptr<Form1> form;

    Analyzer()
    {
        app = quelb::bench::offscreenApplication("navigation_bench");
        // The start-up writes settings: keep them out of the user's.
        const QString settings = settingsDir.path();
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings);
        services = quelb::toolkit::makeQtServices();
        module = std::make_unique<WJModule>(*services, QStringLiteral("navigation_bench"));
        form = std::make_unique<Form1>(*module);
        form->Load();
        DeleteBuffer(module->LogicBuffer);
        module->LogicBuffer = MakeBuffer(kSamples);
        module->NumberOfSamples = module->ValidSamples = kSamples;
        module->DataValid = true;
        module->RateCode = 247;
    }

    uint8_t *buffer() { return module->LogicBuffer; }

    // Step s of the search: signal s high, the others don't care.
    void fourSteps()
    {
        form->Command6->click();
        for (int step = 0; step < 4; ++step)
            module->TrigClick(8 * step + step);
    }

    void oneSamplePerColumn(int32_t centre)
    {
        module->ScaleP = 1;
        module->SubScale = 0;
        quelb::display::ReadZoomMirrors(*module);
        module->CenterOnClick(centre);
    }
};

Analyzer &analyzer()
{
    static Analyzer a;
    return a;
}

// The sequence 1, 2, 4, 8 at `at`.
void sequenceAt(uint8_t *buffer, int32_t at)
{
    for (int k = 0; k < 4; ++k)
        buffer[at + k] = static_cast<uint8_t>(1u << k);
}

void BM_ReadPass(benchmark::State &st)
{
    const uint8_t *data = analyzer().buffer();
    for (auto _ : st)
        benchmark::DoNotOptimize(quelb::bench::readPass(data, kSamples));
    st.SetBytesProcessed(int64_t{kSamples} * st.iterations());
}

void BM_FindNextAcross(benchmark::State &st)
{
    Analyzer &a = analyzer();
    std::memset(a.buffer(), 0, kSamples);
    sequenceAt(a.buffer(), kSamples - 10);
    a.fourSteps();
    for (auto _ : st) {
        a.oneSamplePerColumn(0);
        a.form->Command10->click();
    }
    if (a.module->CenterSample != kSamples - 6)
        st.SkipWithError("not found");
}

void BM_FindPreviousAcross(benchmark::State &st)
{
    Analyzer &a = analyzer();
    std::memset(a.buffer(), 0, kSamples);
    sequenceAt(a.buffer(), 10);
    a.fourSteps();
    for (auto _ : st) {
        a.oneSamplePerColumn(kSamples);
        a.form->Command11->click();
    }
    if (a.module->CenterSample != 14)
        st.SkipWithError("not found");
}

void BM_FindPreviousDense(benchmark::State &st)
{
    Analyzer &a = analyzer();
    std::memset(a.buffer(), 0, kSamples);
    for (int32_t at = 0; at + 64 <= kSamples; at += 64)
        sequenceAt(a.buffer(), at + 30);
    a.fourSteps();
    for (auto _ : st) {
        a.oneSamplePerColumn(kSamples);
        a.form->Command11->click();
    }
}

// A level from the pointer to the end of the buffer: the measurement scans
// back to its start and forward to the end without finding it.
void BM_WidthMoveZoomAll(benchmark::State &st)
{
    Analyzer &a = analyzer();
    std::memset(a.buffer(), 0, kSamples);
    const int32_t from = kSamples / 2;
    std::memset(a.buffer() + from, 1, kSamples - from);
    a.form->InstaWidth->setChecked(true);
    a.form->Command5->click();
    const double x = quelb::display::ColumnOf(*a.module, from) + 1;
    for (auto _ : st)
        emit a.form->Display.Wave[0]->mouseMove(0, x, 10);
    a.form->InstaOff->setChecked(true);
}

void scroll(benchmark::State &st, bool zoomAll)
{
    Analyzer &a = analyzer();
    const auto toStart = [&] {
        if (zoomAll)
            a.form->Command5->click();
        else
            a.oneSamplePerColumn(0);
    };
    toStart();
    a.form->ScrollTimerRight->Press();
    for (auto _ : st) {
        a.form->ScrollTimerRight->Tick();
        // Back to the start before the end of the buffer stops the view.
        if (a.module->CenterSample >= kSamples - (1 << 22))
            toStart();
    }
    a.form->ScrollTimerRight->Release();
    st.SetItemsProcessed(st.iterations());
}

void BM_ScrollTickOneSamplePerColumn(benchmark::State &st) { scroll(st, false); }
void BM_ScrollTickZoomAll(benchmark::State &st) { scroll(st, true); }

} // namespace

BENCHMARK(BM_ReadPass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindNextAcross)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindPreviousAcross)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindPreviousDense)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WidthMoveZoomAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollTickOneSamplePerColumn)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScrollTickZoomAll)->Unit(benchmark::kMicrosecond);
