// The whole redraw of a 256 Mi-sample capture (library scaling, eight run
// lists, drawing into the trace pictures) beside the library's
// ScaleDataToScreen alone on the same view, measured in the same run.
#include "irregularlogic.h"
#include "offscreenapp.h"
#include "waveformdisplay.h"

#include "quelbpod/quelbpod.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <memory>

using namespace quelb::display;

namespace {

// 256 << 20 is 268435456 samples, drawn across 1999 columns.
constexpr uint32_t kSamples = 256u << 20;
constexpr int kColumns = 1999;

uint8_t *makeCapture()
{
    // MakeBuffer allocates the logic buffer, and irregularLogic fills it with the same levels in
    // every run.
    uint8_t *logic = MakeBuffer(kSamples);
    quelb::bench::irregularLogic(kSamples, [&](uint32_t i, uint8_t level, uint32_t) { logic[i] = level; });
    return logic;
}

struct Window {
    std::unique_ptr<QApplication> app;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<WaveformDisplay> display;
    DisplaySource source;

    Window()
    {
        app = quelb::bench::offscreenApplication("redraw_bench");
        window = std::make_unique<QWidget>();
        window->resize(kColumns + 189, 451);
        auto *frame = new QWidget(window.get());
        frame->setGeometry(184, 224, 305, 137);
        display = std::make_unique<WaveformDisplay>(BuildDisplayPictures(window.get(), frame));
        // Each trace picture is resized to kColumns, so the redraw's TraceWidth matches the column
        // count the scaling-alone benchmark uses.
        for (PictureBox *trace : display->Pictures().Wave)
            trace->resize(kColumns, trace->height());
        source.LogicBuffer = makeCapture();
        source.NumberOfSamples = static_cast<int32_t>(kSamples);
        source.RateCode = 247;
        source.TraceColors = {0, 0x4080, 0xC0, 0x80FF, 0xC0C0, 0x8000, 0xFF0000, 0xC000C0, 0xFFFFFF, 0};
    }
};

Window &window()
{
    // Built on first use and shared by all three benchmarks, so the capture is made only once.
    static Window w;
    return w;
}

// A view centred on the middle of the buffer.
ViewState centred(double scaleP, double subScale)
{
    ViewState view;
    view.ScaleP = scaleP;
    view.SubScale = subScale;
    // The zoom mirrors are read from ScaleP and SubScale before the view is centred at sample
    // 134217728 across kColumns.
    ReadZoomMirrors(view);
    CenterDisplayOn(view, static_cast<int32_t>(kSamples / 2), kColumns);
    return view;
}

// Zoom All: 1.2 x the buffer across the trace.
ViewState zoomAll()
{
    // 1.2 × 268435456 / 1999 is about 161141.2 samples per column, rounded through ToSample.
    return centred(static_cast<double>(ToSample(1.2 * kSamples / kColumns)), 0);
}

void BM_ScaleDataToScreenAlone(benchmark::State &st)
{
    Window &w = window();
    const ViewState view = zoomAll();
    std::array<std::vector<uint8_t>, 8> levels;
    for (auto &l : levels)
        l.resize(kColumns);
    for (auto _ : st) {
        ScaleDataToScreen(w.source.LogicBuffer, levels[0].data(), levels[1].data(), levels[2].data(),
                          levels[3].data(), levels[4].data(), levels[5].data(), levels[6].data(), levels[7].data(),
                          view.ScreenStart, kColumns, static_cast<uint32_t>(view.SamplesPerPixel), 0);
        benchmark::DoNotOptimize(levels[0].data());
    }
    // Reports bytes only for the samples this view shows, not for the whole buffer.
    st.SetBytesProcessed(static_cast<int64_t>(VisibleSamples(view, kColumns)) * st.iterations());
}

void redraw(benchmark::State &st, ViewState view)
{
    Window &w = window();
    for (auto _ : st) {
        // The same view is redrawn on every iteration, and the last trace's bits go through
        // DoNotOptimize.
        w.display->RefreshDisplay(view, w.source);
        benchmark::DoNotOptimize(w.display->Pictures().Wave[7]->image().constBits());
    }
    st.counters["columns"] = w.display->TraceWidth();
}

void BM_RedrawZoomAll(benchmark::State &st) { redraw(st, zoomAll()); }
// The finest zoom: 128 columns per sample.
void BM_RedrawFinest(benchmark::State &st) { redraw(st, centred(0, 128)); }

} // namespace

BENCHMARK(BM_ScaleDataToScreenAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedrawZoomAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedrawFinest)->Unit(benchmark::kMillisecond);
