/*
 * Gives each capture-run test a window with the real waveform display and a CaptureRun wired to
 * the fixture itself as host and to its Engine member as engine. Every host callback only records
 * into a plain member (caption and colour, the capture flag, counters of pattern builds, slower
 * rates and redraws), so a test drives the run by its button and timer and then reads those
 * members. SetUp builds the widgets, then the display, the run and the buffer in that order;
 * TearDown resets the run before deleting the buffer it was given.
 */
#pragma once
// A capture run on a window with the real display, its program played by the
// fixture: the host's state is plain members the tests read.
#include "capturerun.h"
#include "waveformdisplay.h"
#include "windowtest.h"

#include "quelbpod/quelbpod.h"

#include <QWidget>
#include <memory>

namespace quelb::capturerun {

template <class Engine>
class HostFixture : public toolkit::WindowTest, public CaptureHost {
protected:
    // 1048576 samples unless a test passes its own count, such as four blocks of 65536.
    explicit HostFixture(int32_t numberOfSamples = 1048576) : samples(numberOfSamples) {}

    void SetUp() override
    {
        WindowTest::SetUp();
        window = std::make_unique<QWidget>();
        window->resize(861, 451);
        auto *acquisition = new QWidget(window.get());
        acquisition->setGeometry(496, 224, 361, 137);
        auto *displayFrame = new QWidget(window.get());
        displayFrame->setGeometry(184, 224, 305, 137);
        display = std::make_unique<display::WaveformDisplay>(display::BuildDisplayPictures(window.get(), displayFrame));
        // The run holds this fixture as its host and the engine member; both outlive it because
        // the run is reset first in TearDown.
        run = std::make_unique<CaptureRun>(BuildAcquisitionControls(acquisition), *this, engine);
        // The capture buffer comes from the library and holds samples bytes; SetUp fails the test
        // when none is made.
        buffer = MakeBuffer(static_cast<uint32_t>(samples));
        ASSERT_NE(buffer, nullptr);
    }
    void TearDown() override
    {
        run.reset();
        DeleteBuffer(buffer);
        WindowTest::TearDown();
    }

    // CaptureHost
    bool DemoMode() const override { return demo; }
    CaptureRequest PrepareCapture() override
    {
        ++patternBuilds;
        // Clock selector 2 is the internal clock; four trigger steps read from the fixture's
        // patterns, and the capture goes into the fixture's buffer.
        return {rateCode, 2, patterns, 4, buffer, samples};
    }
    void SetCapturing(bool on) override { capturing = on; }
    int32_t NumberOfSamples() const override { return samples; }
    int32_t LastResult() const override { return lastResult; }
    void SetLastResult(int32_t result) override { lastResult = result; }
    void SetDataValid() override { dataValid = true; }
    void SetStatus(uint32_t colour, const QString &caption) override
    {
        statusColour = colour;
        statusText = caption;
    }
    void SelectSlowerRate() override { ++slowerRates; }
    display::ViewState &View() override { return view; }
    // Centres the view using the display's current trace width, so the centre column depends on
    // the window layout.
    void CenterDisplayOn(int32_t sample) override { display::CenterDisplayOn(view, sample, display->TraceWidth()); }
    void RefreshDisplay() override
    {
        ++redraws;
        display::DisplaySource source;
        source.LogicBuffer = buffer;
        source.NumberOfSamples = samples;
        source.RateCode = rateCode;
        source.Capturing = capturing;
        // The same colours as SignalColours, with entry 7 the violet that the tests look for on
        // signal 7.
        source.TraceColors = {0, 0x4080, 0xC0, 0x80FF, 0xC0C0, 0x8000, 0xFF0000, 0xC000C0, 0xFFFFFF, 0};
        display->RefreshDisplay(view, source);
    }
    toolkit::Services &Services() override { return services; }
    QWidget *Owner() override { return window.get(); }

    QString buttonCaption() const { return run->Controls().Command1->text(); }
    QColor progressAt(double fraction) const
    {
        const auto *bar = run->Controls().Progress;
        // Reads the progress bar's image at the given fraction of its width, halfway down.
        return bar->image().pixelColor(static_cast<int>(bar->width() * fraction), bar->height() / 2);
    }
    QColor tracePixel(int signal, int x, int y) const
    {
        return display->Pictures().Wave[signal]->image().pixelColor(x, y);
    }

    const int32_t samples;
    Engine engine;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<display::WaveformDisplay> display;
    std::unique_ptr<CaptureRun> run;
    uint8_t *buffer = nullptr;
    // 257 bytes, the size of a TriggerTable.
    uint8_t patterns[257] = {};
    uint8_t rateCode = 127;
    bool demo = false;
    bool capturing = false;
    bool dataValid = false;
    int32_t lastResult = 0;
    // These start values match an idle, stopped run, so a test sees only what the run changed.
    uint32_t statusColour = Red;
    QString statusText = QStringLiteral("Stopped");
    int patternBuilds = 0;
    int slowerRates = 0;
    int redraws = 0;
    display::ViewState view;
};

} // namespace quelb::capturerun
