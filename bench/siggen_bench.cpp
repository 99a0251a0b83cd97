// The signal generator's window on a 256 Mi-sample waveform, in a temporary
// current directory (the editor's "undo" and "copy" files), beside one read
// pass over the same buffer and a plain write of its bytes to the same
// directory, both in the same run: the redraw at Zoom All (1999 columns),
// the rescale both ways, the editor's middle-drag paint across the whole
// buffer with its redraw, Set Selection High, Undo and Paste on the whole
// wave, and Create Clock's writes beside its accumulator walk alone; then a
// looped generation at 24 Msps in real time on the simulated pod through the
// window, with a Zoom All redraw at every status poll.
#include "editcommands.h"
#include "irregularlogic.h"
#include "offscreenapp.h"
#include "podsim/generator.h"
#include "podsim/sim.h"
#include "quelbpod/quelbpod.h"
#include "readpass.h"
#include "rescale.h"
#include "scriptedservices.h"
#include "sgform.h"
#include "sgmodule.h"
#include "threadcpu.h"
#include "waveformtools.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QSettings>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <memory>
#include <thread>
#include <vector>
#include <unistd.h>

using namespace quelb::siggen;

namespace {

constexpr int32_t kSamples = 256 << 20;
constexpr int kColumns = 1999;

struct Generator {
    std::unique_ptr<QApplication> app;
    QTemporaryDir settings;
    QTemporaryDir work;
    std::shared_ptr<podsim::Sim> sim;
    std::shared_ptr<podsim::Pod> pod;
    quelb::toolkit::ScriptedServices services;
    std::unique_ptr<SGModule> module;
    std::unique_ptr<SGForm> form;

    Generator()
    {
        app = quelb::bench::offscreenApplication("siggen_bench");
        QDir::setCurrent(work.path());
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
        quelb::bench::irregularLogic(kSamples,
                                     [&](int32_t i, uint8_t level, uint32_t) { module->LogicBuffer[i] = level; });
        module->ZoomAllClick();
    }
    ~Generator()
    {
        QDir::setCurrent(QDir::tempPath());
        form.reset();
        module.reset();
        podsim::setGeneratorRealTime(false);
        podsim::uninstall();
    }
};

// Made by the first benchmark that needs it and ended before main returns:
// at exit, Qt's own statics (its input devices) would already be gone
// under the application, and the pod's generator thread still running.
std::unique_ptr<Generator> madeGenerator;

Generator &generator()
{
    if (!madeGenerator)
        madeGenerator = std::make_unique<Generator>();
    return *madeGenerator;
}

std::span<uint8_t> pattern()
{
    SGModule &m = *generator().module;
    return {m.LogicBuffer, static_cast<size_t>(m.NumberOfSamples)};
}

void BM_ReadPass(benchmark::State &st)
{
    const std::span<uint8_t> samples = pattern();
    for (auto _ : st)
        benchmark::DoNotOptimize(quelb::bench::readPass(samples.data(), samples.size()));
    st.SetBytesProcessed(int64_t{kSamples} * st.iterations());
}

// The same bytes written to a file of the same directory, as the editor's
// scratch files are (an existing file emptied, then written); false when it fails.
bool plainWrite(std::span<const uint8_t> samples)
{
    const int fd = ::open("plain", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    size_t done = 0;
    while (fd >= 0 && done < samples.size()) {
        const ssize_t n = ::write(fd, samples.data() + done, std::min<size_t>(samples.size() - done, 1u << 30));
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    if (fd >= 0)
        ::close(fd);
    return done == samples.size();
}

// Writes back what earlier writes left in the page cache, so each timed
// write starts from the same state.
void settleWrites()
{
    const int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::syncfs(fd);
        ::close(fd);
    }
}

template <typename Work>
double elapsedMs(Work work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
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

void sendMouse(QWidget *trace, QEvent::Type type, Qt::MouseButton button, int x, Qt::MouseButtons held)
{
    const QPointF at(x, 10);
    QMouseEvent event(type, at, trace->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(trace, &event);
}

// One middle-button drag at Zoom All from the first column to the last:
// the whole signal painted, then the redraw.
void BM_MiddleDragAcrossZoomAll(benchmark::State &st)
{
    Generator &g = generator();
    g.module->ZoomAllClick();
    g.form->Command22->click();
    QWidget *trace = g.form->Display.Wave[0];
    const int last = g.module->TraceWidth() - 1;
    for (auto _ : st) {
        sendMouse(trace, QEvent::MouseButtonPress, Qt::MiddleButton, 0, Qt::MiddleButton);
        sendMouse(trace, QEvent::MouseMove, Qt::NoButton, last, Qt::MiddleButton);
        sendMouse(trace, QEvent::MouseButtonRelease, Qt::MiddleButton, last, Qt::NoButton);
    }
    st.counters["columns"] = last + 1;
    st.SetBytesProcessed(int64_t{kSamples} * st.iterations());
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Select Entire Wave, then Set Selection High: the undo file, the writes and
// the redraw. Before each click, outside the measured time, a plain write of
// the same bytes to the same directory and one read pass; each write starts
// with the earlier ones written back. The disk makes single writes vary
// widely: the counters are the medians of the three, and the budget.
void BM_SetSelectionHighWholeWave(benchmark::State &st)
{
    Generator &g = generator();
    const std::span<uint8_t> samples = pattern();
    g.module->ZoomAllClick();
    g.form->Command32->click();
    std::vector<double> writeMs, readMs, setHighMs;
    bool written = true;
    const auto baselines = [&] {
        settleWrites();
        writeMs.push_back(elapsedMs([&] { written = written && plainWrite(samples); }));
        readMs.push_back(
            elapsedMs([&] { benchmark::DoNotOptimize(quelb::bench::readPass(samples.data(), samples.size())); }));
    };
    for (auto _ : st) {
        // Every other time the baselines come after the click: neither side
        // always follows the other's writes.
        const bool before = writeMs.size() % 2 == 0;
        if (before)
            baselines();
        settleWrites();
        const double ms = elapsedMs([&] { g.form->Command24->click(); });
        setHighMs.push_back(ms);
        st.SetIterationTime(ms / 1000);
        if (!before)
            baselines();
    }
    if (!written)
        st.SkipWithError("the plain write failed");
    st.counters["plain_write_ms"] = median(writeMs);
    st.counters["read_pass_ms"] = median(readMs);
    st.counters["set_high_ms"] = median(setHighMs);
    st.counters["budget_ms"] = median(writeMs) + 3 * median(readMs);
    st.SetBytesProcessed(int64_t{kSamples} * st.iterations());
}

// Undo of a whole-wave edit (the file left by the Set High above), redraw included.
void BM_UndoWholeWave(benchmark::State &st)
{
    Generator &g = generator();
    g.form->Command32->click();
    g.form->Command24->click();
    for (auto _ : st)
        g.form->Command30->click();
    st.SetBytesProcessed(int64_t{kSamples} * st.iterations());
}

// Paste of the whole wave at sample 0: its undo file, the pasted samples and the redraw.
void BM_PasteWholeWave(benchmark::State &st)
{
    Generator &g = generator();
    g.form->Command32->click();
    g.form->Command29->click();
    for (auto _ : st) {
        st.PauseTiming();
        g.form->Command32->click();
        settleWrites();
        st.ResumeTiming();
        g.form->Command31->click();
    }
    st.SetBytesProcessed(int64_t{kSamples} * st.iterations());
}

// Create Clock's phase accumulator alone, counting its segments (no writes).
void BM_ClockWalk(benchmark::State &st)
{
    const double period = ClockPeriodSeconds(true, static_cast<double>(st.range(0)), 0);
    for (auto _ : st) {
        int64_t segments = 0;
        ClockWalk(period, SamplePeriodSeconds(24), 0).walkTo(kSamples, [&segments](int64_t, int64_t, int) { ++segments; });
        benchmark::DoNotOptimize(segments);
    }
    st.SetBytesProcessed(int64_t{kSamples} * st.iterations());
}

// Create Clock's writes without its undo file (0 Hz: a clock that changes every sample).
void BM_WriteClock(benchmark::State &st)
{
    const double period = ClockPeriodSeconds(true, static_cast<double>(st.range(0)), 0);
    const std::span<uint8_t> samples = pattern();
    for (auto _ : st)
        WriteClock(samples, 3, period, SamplePeriodSeconds(24), false);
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
BENCHMARK(BM_MiddleDragAcrossZoomAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetSelectionHighWholeWave)->Unit(benchmark::kMillisecond)->Iterations(20)->UseManualTime();
BENCHMARK(BM_UndoWholeWave)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();
BENCHMARK(BM_PasteWholeWave)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();
BENCHMARK(BM_ClockWalk)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteClock)->Arg(1000000)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RealTimeLoopThroughTheWindow)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    madeGenerator.reset();
    return 0;
}
