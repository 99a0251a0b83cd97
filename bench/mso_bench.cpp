// The mixed-signal window's whole redraw of a 64 Mi-sample capture (logic and
// analog scaling, run lists, level histogram, top and bottom, drawing) beside
// the library's two scalings alone on the same view, a Width measurement
// move beside that redraw, and the analog calibration pass beside one read
// pass of the same buffer, in the same run.
#include "irregularlogic.h"
#include "msoform.h"
#include "msomodule.h"
#include "offscreenapp.h"
#include "sample_kernels.h"
#include "scriptedservices.h"

#include "quelbpod/quelbpod.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

using namespace quelb::mso;

namespace {

constexpr uint32_t kSamples = 64u << 20;
constexpr int kColumns = 1999;
// Calibration of a typical pod: zero at 127.3 counts, 0.0775 V per count.
constexpr uint32_t kOffset = 133480038, kGain = 81264;

struct Scope {
    std::unique_ptr<QApplication> app;
    quelb::toolkit::ScriptedServices services;
    std::unique_ptr<MsoModule> module;
    std::unique_ptr<MsoForm> form;
    std::vector<uint8_t> analog;   // the analog samples as captured

    Scope()
    {
        app = quelb::bench::offscreenApplication("mso_bench");
        module = std::make_unique<MsoModule>(services);
        form = std::make_unique<MsoForm>(*module);
        form->Timer2.stop();
        for (PictureBox *trace : form->Display.Wave)
            trace->resize(kColumns, trace->height());
        form->Analog.Wave8->resize(kColumns, form->Analog.Wave8->height());

        MsoModule &m = *module;
        m.NumberOfSamples = static_cast<int32_t>(kSamples);
        m.LogicBuffer = MakeBuffer16(kSamples);
        m.ScopeBuffer = MakeBufferScope(kSamples);
        m.RateCode = 247;
        m.ChannelCode = quelb::calibration::Ch1Code;
        m.Calibration.Ch1ZeroCount = kOffset / 1048576.0f;
        m.Calibration.Ch1VoltsPerCount = kGain / 1048576.0f;
        m.DataValid = true;
        // A noisy square wave of 1 kHz at 24 Msps on the analog channel.
        analog.resize(kSamples);
        quelb::bench::irregularLogic(kSamples, [&](uint32_t i, uint8_t level, uint32_t random) {
            m.LogicBuffer[i] = level;
            analog[i] = static_cast<uint8_t>(((i / 12000) & 1 ? 190 : 66) + (random >> 29));
        });
        std::copy(analog.begin(), analog.end(), m.ScopeBuffer);
    }

    void view(double samplesPerPixel)
    {
        module->ScaleP = samplesPerPixel;
        module->SubScale = 0;
        quelb::display::ReadZoomMirrors(*module);
        quelb::display::CenterDisplayOn(*module, static_cast<int32_t>(kSamples / 2), kColumns);
    }
};

Scope &scope()
{
    static Scope s;
    return s;
}

// The three views: the whole capture, one sample per column, and the finest
// time base (100 ns/div at 24 Msps).
double zoomOf(int64_t which)
{
    switch (which) {
    case 0: return 1.0 * kSamples / kColumns;
    case 1: return 1.0;
    default: return 1e-7 * 24e6 / (kColumns / 10.0);
    }
}

void BM_ScalingsAlone(benchmark::State &st)
{
    Scope &s = scope();
    s.view(zoomOf(st.range(0)));
    const MsoModule &m = *s.module;
    std::array<std::vector<uint8_t>, 8> levels;
    for (auto &l : levels)
        l.resize(kColumns);
    std::vector<uint32_t> minima(kColumns), maxima(kColumns);
    const float spp = m.FractionalSamplesPerPixel;
    const auto logic = quelb::display::FractionalLogicScaling(spp);
    const auto analogZoom = static_cast<uint32_t>(std::max(std::nearbyint(spp * 1024.0), 1.0));
    for (auto _ : st) {
        auto &l = levels;
        if (logic.fixedPoint)
            ScaleDataToScreenNew(m.LogicBuffer, l[0].data(), l[1].data(), l[2].data(), l[3].data(), l[4].data(),
                                 l[5].data(), l[6].data(), l[7].data(), m.ScreenStart, kColumns,
                                 logic.samplesPerColumn);
        else
            ScaleDataToScreen(m.LogicBuffer, l[0].data(), l[1].data(), l[2].data(), l[3].data(), l[4].data(),
                              l[5].data(), l[6].data(), l[7].data(), m.ScreenStart, kColumns,
                              logic.samplesPerColumn, 0);
        ScaleScopeDataToScreenNew(m.ScopeBuffer, minima.data(), maxima.data(), m.ScreenStart, kColumns, analogZoom);
        benchmark::DoNotOptimize(minima.data());
    }
    st.counters["samplesPerColumn"] = spp;
}

void BM_WholeRedraw(benchmark::State &st)
{
    Scope &s = scope();
    s.view(zoomOf(st.range(0)));
    for (auto _ : st) {
        s.module->RefreshDisplay();
        benchmark::DoNotOptimize(s.form->Analog.Wave8->image().constBits());
    }
    st.counters["samplesPerColumn"] = s.module->FractionalSamplesPerPixel;
}

// One Width-mode move near the end of the capture (a sixty-fourth before
// it), all of it in view: the backward search from the start, the two
// forward ones and the redraw, beside BM_WholeRedraw/0 (the same view).
// "measured": the pointer's pulse has an end, so the measurement is drawn.
void BM_WidthMoveNearTheEnd(benchmark::State &st)
{
    Scope &s = scope();
    s.view(zoomOf(0));
    s.form->InstaWidth->setChecked(true);
    const double x = quelb::display::ColumnOf(*s.module, static_cast<int32_t>(kSamples - (1u << 20)));
    for (auto _ : st) {
        emit s.form->Display.Wave[3]->mouseMove(0, x, 10);
        benchmark::DoNotOptimize(s.form->Display.Wave[3]->image().constBits());
    }
    s.form->InstaOff->setChecked(true);
    const MsoModule &m = *s.module;
    st.counters["measured"] = quelb::display::MeasurePulse(m, m.RateCode, m.NumberOfSamples, 3, x, kColumns,
                                                           quelb::display::MeasureMode::Width)
                                  .drawn;
}

void BM_ReadPass(benchmark::State &st)
{
    Scope &s = scope();
    for (auto _ : st)
        benchmark::DoNotOptimize(quelb::minMaxOf(s.module->ScopeBuffer, kSamples));
    st.SetBytesProcessed(int64_t{kSamples} * st.iterations());
}

void BM_CalibrateScope(benchmark::State &st)
{
    Scope &s = scope();
    for (auto _ : st) {
        while (CalibrateScope(kOffset, kGain) == -1) {
        }
    }
    st.SetBytesProcessed(int64_t{kSamples} * st.iterations());
    // Once more on the captured samples, against the formula sample by sample.
    std::copy(s.analog.begin(), s.analog.end(), s.module->ScopeBuffer);
    while (CalibrateScope(kOffset, kGain) == -1) {
    }
    const auto o = static_cast<float>(kOffset / 1048576.0), g = static_cast<float>(kGain / 1048576.0);
    bool exact = true;
    for (uint32_t i = 0; i < kSamples && exact; ++i) {
        const uint8_t c = s.analog[i + 4 < kSamples ? i + 4 : i];
        const auto v = static_cast<float>((static_cast<double>(c) - o) * g / 0.078125 + 128.0);
        exact = s.module->ScopeBuffer[i] == static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f));
    }
    st.counters["exact"] = exact;
}

void BM_EndCapture(benchmark::State &st)
{
    Scope &s = scope();
    s.view(zoomOf(0));
    s.module->DemoMode = true;   // the buffers as they are: no pod to stop
    for (auto _ : st)
        s.form->Mso().Run().EndCapture();
    s.module->DemoMode = false;
}

} // namespace

BENCHMARK(BM_ScalingsAlone)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeRedraw)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WidthMoveNearTheEnd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CalibrateScope)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EndCapture)->Unit(benchmark::kMillisecond);
