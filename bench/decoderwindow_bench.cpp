// One decode in the serial decoder window of the logic analyzer over a dense
// serial capture of 256 Mi samples at 24 Msps (1 Mbaud back to back): the
// core, "temp.fil" and the copy for the viewer, beside one plain read pass
// over the same buffer.
#include "readpass.h"
#include "decoderwindows.h"
#include "fonts.h"
#include "form1.h"
#include "scriptedservices.h"
#include "wjmodule.h"

#include "podsim/protocols.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace {

// 268,435,456 samples, which still fits the int32_t sample counts of the module.
constexpr int64_t kSamples = int64_t{256} << 20;

std::vector<uint8_t> denseSerial()
{
    std::vector<podsim::SerialCharacter> cs;
    for (int i = 0; i < 100; ++i)
        cs.push_back({static_cast<uint8_t>("Quelb QV serial traffic\r\n"[i % 25]), false});
    const podsim::Traffic t = podsim::serialTraffic(0, {1e6, 8, podsim::Parity::None, false, 0}, cs);
    // The pass is sampled over its own length plus one sample, so the repeats follow each other
    // with no idle gap.
    const auto period = static_cast<size_t>(t.seconds * 24e6) + 1;
    const std::vector<uint8_t> pass = podsim::sampleTraffic(t, 24e6, period, 0);
    std::vector<uint8_t> samples(static_cast<size_t>(kSamples));
    for (size_t at = 0; at < samples.size(); at += period)
        std::memcpy(samples.data() + at, pass.data(), std::min(period, samples.size() - at));
    return samples;
}

// Wall time, the same clock used to time the decode.
double readPassSeconds(const std::vector<uint8_t> &buf)
{
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(quelb::bench::readPass(buf.data(), buf.size()));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_SerialWindowDenseDecode(benchmark::State &st)
{
    // The offscreen platform lets QApplication start with no display; test mode keeps Qt's
    // standard paths away from the user's own.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qunsetenv("QUELBPOD_SIM");
    QStandardPaths::setTestModeEnabled(true);
    int argc = 1;
    char name[] = "decoderwindow_bench";
    char *argv[] = {name, nullptr};
    QApplication app(argc, argv);
    quelb::toolkit::ChooseFonts();
    QTemporaryDir folder;
    const QString before = QDir::currentPath();
    // temp.fil and temp.txt are written to the working directory, so both land in the temporary
    // folder, where they are measured at the end.
    QDir::setCurrent(folder.path());

    // The desktop's dialogs and viewer answer from a script: nothing opens.
    quelb::toolkit::ScriptedServices services;
    quelb::instrument::WJModule module(services, "quelbqvla");
    quelb::instrument::Form1 form(module);
    quelb::decoders::installDecoderWindows(form, module);
    form.Load(); // demo mode
    std::vector<uint8_t> samples = denseSerial();
    // The module's own buffer is saved and restored at the end, so the module does not keep a
    // pointer into samples, which is freed when this function returns.
    uint8_t *const own = module.LogicBuffer;
    const int32_t ownSamples = module.LogicBufferSamples;
    module.LogicBuffer = samples.data();
    module.LogicBufferSamples = module.NumberOfSamples = static_cast<int32_t>(kSamples);
    // Load starts in demo mode, so demo mode is cleared to make the decode read the buffer
    // installed above.
    module.DemoMode = false;
    module.RateCode = 247;
    module.CursorX = 0;
    form.MenuSerial->trigger();
    auto *window = qobject_cast<quelb::decoders::SerialDecode *>(form.SerialDecode->window());
    // The baud rate matches the 1 Mbaud traffic built by denseSerial.
    window->BaudRate->setText("1000000");

    // The fastest of three read passes is used as the baseline.
    double baseline = 1e9;
    for (int k = 0; k < 3; ++k)
        baseline = std::min(baseline, readPassSeconds(samples));
    double total = 0;
    for (auto _ : st) {
        const auto start = std::chrono::steady_clock::now();
        // Only the work done before click() returns is counted.
        window->Command1->click();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // The mean decode time over the fastest read pass.
    st.counters["ratio"] = total / static_cast<double>(st.iterations()) / baseline;
    st.counters["readpass_ms"] = baseline * 1e3;
    st.counters["file_MB"] = static_cast<double>(QFileInfo("temp.fil").size()) / 1e6;
    st.counters["viewer_copy_MB"] = static_cast<double>(QFileInfo("temp.txt").size()) / 1e6;
    module.LogicBuffer = own;
    module.LogicBufferSamples = ownSamples;
    QDir::setCurrent(before);
}

BENCHMARK(BM_SerialWindowDenseDecode)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
