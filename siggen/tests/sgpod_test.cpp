// The signal generator's window on the simulated pod: what the pod puts out
// when the user generates, and how the window follows the generation.
#include "clock.h"
#include "colors.h"
#include "streaming_clock.h"
#include "generatorrules.h"
#include "sgdialogs.h"
#include "sgform.h"
#include "sgmodule.h"
#include "tracemouse.h"
#include "windowtest.h"

#include "podsim/capture.h"
#include "podsim/generator.h"
#include "podsim/sim.h"
#include <quelbpod/quelbpod.h>

#include <QFile>
#include <QSettings>
#include <chrono>
#include <functional>
#include <limits>
#include <thread>

using namespace quelb::siggen;
using quelb::toolkit::bgrColor;
using quelb::toolkit::WindowTest;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int32_t kSamples = 1048576;

class SignalGeneratorOnPod : public WindowTest, public TraceMouse {
protected:
    // Builds the window on a simulated pod. The install and plug come before the module is made,
    // so Load finds a pod, which the DemoMode check confirms. The fill casts i / 64 * 7 to a byte,
    // so it wraps: samples 0..63 are 0, 64..127 are 7, and sample 64 * 37 gives 259, stored as 3.
    void SetUp() override
    {
        WindowTest::SetUp();
        sim = podsim::install();
        pod = sim->plug(podsim::DeviceSpec{});
        // The startup rates are stored as text with a leading space, the same form
        // StartUpFollowsTheStoredMaximumRate reads back. " 27" is the RateCode the save test later
        // expects in the header.
        QSettings settings("quelb", "quelbwjsg");
        settings.setValue("Startup/Rate", " 27");
        settings.setValue("Startup/MaxRate", " 247");
        module = std::make_unique<SGModule>(services);
        form = std::make_unique<SGForm>(*module);
        form->Load();
        ASSERT_FALSE(module->DemoMode);
        // A waveform that changes every 64 samples: few recorded steps.
        for (int32_t i = 0; i < kSamples; ++i)
            module->LogicBuffer[i] = static_cast<uint8_t>(i / 64 * 7);
    }

    // The window goes before the library is told to stop, and the simulator is uninstalled last.
    // Real-time generation and the capture model are put back to their defaults so that a later
    // test does not inherit a slow host or real-time pacing.
    void TearDown() override
    {
        form.reset();
        module.reset();
        StopGenerate();
        podsim::setGeneratorRealTime(false);
        podsim::setCaptureModel({});
        podsim::uninstall();
        WindowTest::TearDown();
    }

    // Asks the library itself, not the module, whether generation runs. This shows that stopping
    // reached the pod even when module->Generating already reads false. Only the running flag is
    // returned; the other three outputs are discarded.
    static char libraryRunning()
    {
        char status = 0, running = 0, started = 0, percent = 0;
        GenerateStatus(&status, &running, &started, &percent);
        return running;
    }

    // Polls as the timer would until `done` holds (a minute at most: a
    // loaded machine may be slow, a wrong result stays wrong).
    template <typename Done>
    bool pollUntil(Done done)
    {
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (Clock::now() > deadline)
                return false;
            // Timer1Timer is driven by hand only while the module generates. Once generation ends,
            // the loop just sleeps until `done` holds or the minute passes.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (module->Generating)
                module->Timer1Timer();
        }
        return true;
    }

    // Sample n of what the pod put out, read half a period after it changed.
    std::vector<uint8_t> samplesOut(double periodNs, size_t count) const
    {
        // The sample clock is taken to start at the first recorded step. An empty record gives an
        // empty vector rather than `count` samples.
        const std::vector<podsim::OutputStep> steps = pod->outputs();
        return steps.empty() ? std::vector<uint8_t>{} : samplesOut(steps.front().timeNs, periodNs, 0, count);
    }

    // Samples first .. first + count - 1 of a sample clock starting at `startNs`.
    std::vector<uint8_t> samplesOut(int64_t startNs, double periodNs, size_t first, size_t count) const
    {
        // Each sample is read at the middle of its period from the last step at or before that
        // instant. `at` only moves forward, so one pass over the record serves all samples.
        // Example: startNs 1000, periodNs 500, n 2 gives t = 2250, the level of the latest step
        // with timeNs <= 2250. A t before the first step reads the first step's levels.
        const std::vector<podsim::OutputStep> steps = pod->outputs();
        std::vector<uint8_t> samples;
        size_t at = 0;
        for (size_t n = first; n < first + count && !steps.empty(); ++n) {
            const double t = static_cast<double>(startNs) + periodNs * (static_cast<double>(n) + 0.5);
            while (at + 1 < steps.size() && static_cast<double>(steps[at + 1].timeNs) <= t)
                ++at;
            samples.push_back(steps[at].levels);
        }
        return samples;
    }

    // Half the trace width in pixels, used to put a chosen sample at the centre of the view.
    int traceWidthHalf() const { return module->Display().TraceWidth() / 2; }

    // Tells the TraceMouse helpers that signal n's trace is the form's Display.Wave[n] widget, so
    // the helpers' events land where the user's would.
    QWidget *trace(int signal) const override { return form->Display.Wave[static_cast<size_t>(signal)]; }

    // Copies only the first NumberOfSamples bytes of LogicBuffer. This is what a generation should
    // play out, and it follows any resize or rescale.
    std::vector<uint8_t> waveform() const { return {module->LogicBuffer, module->LogicBuffer + module->NumberOfSamples}; }

    // `pod` is replaced whenever a test unplugs and plugs a fresh one. `form` is built on
    // `*module`, which is why both teardowns reset form before module.
    std::shared_ptr<podsim::Sim> sim;
    std::shared_ptr<podsim::Pod> pod;
    std::unique_ptr<SGModule> module;
    std::unique_ptr<SGForm> form;
};

} // namespace

TEST_F(SignalGeneratorOnPod, AWaveformComesOutAtTheRatesSamplePeriod)
{
    // Expected periods are 1000 / Msps ns: 2 Msps gives 500, 8 Msps gives 125, 24 Msps gives about
    // 41.67.
    const struct { const char *rate; double periodNs; } cases[] = {{" 2 Msps", 500}, {" 8 Msps", 125}, {"24 Msps", 1000.0 / 24}};
    for (const auto &c : cases) {
        // A No answers the question the rate change asks, so the samples are not rescaled; the
        // loop test answers Yes and gets them rescaled. The message list is cleared after the
        // change, so the check at the end covers only the generation.
        services.messageAnswers = {quelb::toolkit::MessageAnswer::No};
        const int index = form->RateList->findText(c.rate);
        form->RateList->setCurrentIndex(index);
        form->RateList->activated(index);
        services.messages.clear();
        form->Command1->click();
        ASSERT_TRUE(pollUntil([&] { return !module->Generating; })) << c.rate;
        EXPECT_EQ(form->Status->text(), "Stopped");
        EXPECT_EQ(module->LastResult, 0);
        // The newest clock run is the one this generation started, and its period must match the
        // chosen rate.
        EXPECT_DOUBLE_EQ(pod->clkOutputs().back().periodNs, c.periodNs);
        EXPECT_EQ(samplesOut(c.periodNs, kSamples), waveform()) << c.rate;
        EXPECT_TRUE(services.messages.isEmpty());
        // A fresh pod for the next rate: its record starts empty.
        sim->unplug(pod);
        podsim::DeviceSpec spec;
        spec.podId = 2;
        pod = sim->plug(spec);
        // A return of 1 means the library opened the new pod with id 2.
        ASSERT_EQ(InitializeQVPodMirel(2), 1);
    }
}

TEST_F(SignalGeneratorOnPod, AWaveformBuiltWithTheEditorPlaysOutExactly)
{
    // Lifts the record's size limit so every output step of the built wave stays available; the
    // loop test shows the record otherwise keeps only the newest steps.
    pod->setOutputLimit(std::numeric_limits<size_t>::max());
    form->Command15->click(); // New: every sample &HFF, Zoom All
    // A 50 kHz clock on signal 0 (the selection's signal at start-up): 20 samples a level at 2 Msps.
    form->Command26->click();
    Clocks &clocks = module->ClocksDialog();
    clocks.entry->setText("50");
    clocks.Op[1]->setChecked(true);
    clocks.Command1->click();
    clocks.Command2->click();

    // At four columns a sample: signal 2 low over a dragged selection, then
    // a 10 us pulse on signal 4 from a click.
    module->ScaleP = 0;
    module->SubScale = 4;
    module->ScreenStart = 0;
    module->RefreshDisplay();
    form->Command23->click();
    // The drag runs from sample 300 back to sample 100, and both ends become low (edits 100 and
    // 300 are 0, 99 and 301 are 1).
    drag(2, Qt::LeftButton, 4 * 300 + 2, 4 * 100 + 2);
    form->Command25->click();
    click(4, Qt::LeftButton, 4 * 50 + 2);
    form->Command27->click();
    Pulses &pulses = module->PulsesDialog();
    pulses.low->setChecked(true);
    pulses.PulseWidth->setText("10");
    pulses.Unit[1]->setChecked(true);
    // 10 us at 2 Msps is 20 periods. By the rounded-periods-plus-one rule the pulse covers samples
    // 50..70, and 71 is high again.
    pulses.Command1->click();
    pulses.Command2->click();
    // Samples 10..29 of every signal copied to 200, and signal 6 painted over
    // samples 120..250 with the middle button.
    drag(1, Qt::LeftButton, 4 * 10 + 2, 4 * 29 + 2);
    form->Command29->click();
    click(1, Qt::LeftButton, 4 * 200 + 2);
    form->Command31->click();
    form->Command22->click();
    drag(6, Qt::MiddleButton, 4 * 120 + 2, 4 * 250 + 2);

    const std::vector<uint8_t> built = waveform();
    const auto bit = [&built](size_t sample, int signal) { return (built[sample] >> signal) & 1; };
    // The 50 kHz clock starts low: samples 0..19 low and 20..39 high, hence 15 low and 30 high.
    // The copy of 10..29 to 200..219 carries those levels (205 low, 215 high). It also overwrites
    // signal 2 there, so sample 210 is high inside the 100..300 low range.
    const struct { size_t sample; int signal, level; } edits[] = {
        {15, 0, 0}, {30, 0, 1}, {99, 2, 1}, {100, 2, 0}, {300, 2, 0}, {301, 2, 1},
        {49, 4, 1}, {50, 4, 0}, {70, 4, 0}, {71, 4, 1}, {205, 0, 0}, {215, 0, 1}, {210, 2, 1},
        {119, 6, 1}, {120, 6, 0}, {250, 6, 0}, {251, 6, 1}};
    for (const auto &e : edits)
        EXPECT_EQ(bit(e.sample, e.signal), e.level) << e.sample << " signal " << e.signal;

    services.messages.clear();
    form->Command1->click();
    ASSERT_TRUE(pollUntil([&] { return !module->Generating; }));
    EXPECT_EQ(module->LastResult, 0);
    EXPECT_TRUE(services.messages.isEmpty());
    // No rate was chosen, so the start-up 2 Msps (500 ns) applies and the whole built wave must
    // come out.
    EXPECT_EQ(samplesOut(500, built.size()), built);
}

TEST_F(SignalGeneratorOnPod, AnEditAndARescaleDuringALoopReachTheNextPass)
{
    form->TLoop->setCheckState(Qt::Checked);
    form->Command1->click();
    // Waits for output to be flowing, so the edit and the rescale happen while the worker streams.
    ASSERT_TRUE(pollUntil([&] { return pod->outputsRecorded() > 100; }));
    // Signal 7 low over the whole wave, then to 1 Msps with the samples
    // rescaled, while the worker streams them.
    form->Command23->click();
    click(7, Qt::LeftButton, 10);
    form->Command32->click();
    form->Command25->click();
    services.messageAnswers = {quelb::toolkit::MessageAnswer::Yes};
    const int index = form->RateList->findText(" 1 Msps");
    form->RateList->setCurrentIndex(index);
    form->RateList->activated(index);
    // The Yes answer accepts rescaling, and 17 is the RateCode this choice is expected to set.
    ASSERT_EQ(module->RateCode, 17);
    const std::vector<uint8_t> edited = waveform();
    // Sample n is the edited sample 2n: 2n / 64 x 7 without bit 7.
    ASSERT_EQ(edited[31], 0);
    ASSERT_EQ(edited[32], 7);
    ASSERT_EQ(edited[608], 19 * 7 - 128);

    // Changes in a pass of the edited waveform, counting the one back to its start.
    size_t changes = 0;
    // Comparing with (i + 1) % size also counts the change from the last sample back to the first.
    // A loop repeats that change once per pass, so `changes` is the number of steps one pass adds
    // to the record.
    for (size_t i = 0; i < edited.size(); ++i)
        changes += edited[i] != edited[(i + 1) % edited.size()];
    const uint64_t atEdit = pod->outputsRecorded();
    // Three passes' changes after the edit: two whole passes of it are out.
    ASSERT_TRUE(pollUntil([&] { return pod->outputsRecorded() >= atEdit + 3 * changes; }));
    form->Command1->click();
    ASSERT_FALSE(module->Generating);

    // The record keeps only the newest steps: passes count from the start
    // of the sample clock.
    const std::vector<podsim::OutputStep> steps = pod->outputs();
    const podsim::ClockRun clk = pod->clkOutputs().back();
    // The new rate waits for the next start. The generation already running keeps its 500 ns clock
    // even though its data follow the edit.
    EXPECT_DOUBLE_EQ(clk.periodNs, 500) << "the running generation keeps its rate";
    // `played` counts whole sample periods from the clock start to the newest step. Dividing by
    // the pass length and taking one off selects the last pass that ended before that step.
    // Example: 3.4 passes played gives pass 2, which lies wholly inside the record.
    const auto played = static_cast<size_t>(static_cast<double>(steps.back().timeNs - clk.startNs) / clk.periodNs);
    const size_t lastPass = played / edited.size() - 1;
    const std::vector<uint8_t> out = samplesOut(clk.startNs, clk.periodNs, lastPass * edited.size(), edited.size());
    EXPECT_TRUE(out == edited);
}

TEST_F(SignalGeneratorOnPod, WaitsForTrgBlinkingThenGeneratesOnTheChosenClockEdge)
{
    form->TLoop->setCheckState(Qt::Checked);
    for (int click = 0; click < 2; ++click)
        form->TrigSetting[0]->click(); // start on a falling TRG
    for (const bool rising : {true, false}) {
        // TRG is held high, so the falling start condition cannot occur until it is set low.
        pod->setTrg(podsim::constantLevel(true));
        (rising ? form->CLKRise : form->CLKFall)->click();
        // The two cases differ only in bit 7 (0x82 against 0x02), which follows the chosen CLK
        // edge.
        EXPECT_EQ(FlagsByte(module->GenerateTrigger, rising), rising ? 0x82 : 0x02);
        form->Command1->click();
        const QColor cyan = bgrColor(0xFFFF00), blue = bgrColor(0xFF0000);
        EXPECT_EQ(form->Status->palette().color(QPalette::Window), cyan);
        // While waiting, each timer tick swaps the status colour between cyan and blue; bgrColor
        // takes blue-green-red order. Nothing may be output yet.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        module->Timer1Timer();
        EXPECT_EQ(form->Status->palette().color(QPalette::Window), blue);
        EXPECT_EQ(form->Status->text(), "Waiting for Trigger");
        module->Timer1Timer();
        EXPECT_EQ(form->Status->palette().color(QPalette::Window), cyan);
        EXPECT_TRUE(pod->outputs().empty());

        // Dropping TRG to low gives the falling edge the generation waits for.
        pod->setTrg(podsim::constantLevel(false));
        // Green from the first block sent; the bar grows once a part of the pass is out.
        ASSERT_TRUE(pollUntil([&] {
            return form->Status->text() == "Triggered - Generating Data" && module->Status.StatusFull > 0;
        }));
        EXPECT_EQ(form->Status->palette().color(QPalette::Window), bgrColor(0xFF00));
        EXPECT_TRUE(module->Generating) << "a loop runs until Stop";
        const QImage &bar = form->Progress->image();
        EXPECT_EQ(bar.pixelColor(0, 0), QColor(0, 0, 255));

        // Data changes on the chosen CLK edge.
        const podsim::ClockRun clk = pod->clkOutputs().back();
        const auto steps = pod->outputs();
        ASSERT_GT(steps.size(), 2u);
        // Counts clock periods from the clock start to the second output step. A whole number
        // means data change on the rising edge; a half means the falling one. Example: period 500
        // and a step 1250 ns after start gives 2.5, fraction 0.5.
        const double cycles = (static_cast<double>(steps[1].timeNs) - static_cast<double>(clk.startNs)) / clk.periodNs;
        EXPECT_NEAR(cycles - std::floor(cycles), rising ? 0 : 0.5, 1e-3);

        // Stop: no message, the pod no longer generates.
        form->Command1->click();
        EXPECT_FALSE(module->Generating);
        EXPECT_EQ(form->Status->text(), "Stopped");
        EXPECT_EQ(libraryRunning(), 0);
        EXPECT_TRUE(services.messages.isEmpty());
        // A fresh default pod, opened through the library, starts the second case with an empty
        // record.
        sim->unplug(pod);
        pod = sim->plug(podsim::DeviceSpec{});
        ASSERT_EQ(InitializeQVPodMirel(1), 1);
    }
}

TEST_F(SignalGeneratorOnPod, AnUnderrunEndsTheGenerationWithTheBreakMessage)
{
    // Real-time pacing with a host taking 10e6 bytes a second cannot keep up with 24 Msps at one
    // byte a sample. Loop mode keeps the generation going, so only the break can end it.
    podsim::setGeneratorRealTime(true);
    podsim::CaptureModel model;
    model.hostBytesPerSecond = 10e6; // a computer that cannot keep up with 24 Msps
    podsim::setCaptureModel(model);
    services.messageAnswers = {quelb::toolkit::MessageAnswer::No};
    const int index = form->RateList->findText("24 Msps");
    form->RateList->setCurrentIndex(index);
    form->RateList->activated(index);
    form->TLoop->setCheckState(Qt::Checked);
    services.messages.clear();
    form->Command1->click();
    ASSERT_TRUE(pollUntil([&] { return !module->Generating; }));
    ASSERT_EQ(services.messages.size(), 1);
    EXPECT_TRUE(services.messages[0].startsWith("There was a break in the waveform.  You may want to reduce"));
    // After the break the module keeps the chosen rate rather than lowering it.
    EXPECT_EQ(module->RateCode, 247) << "the rate is kept";
    EXPECT_EQ(libraryRunning(), 0);
}

TEST_F(SignalGeneratorOnPod, WhatRemakesTheBufferOrReopensThePodStopsALoopFirst)
{
    // Each action is expected to stop a running loop, without a message, before it rebuilds the
    // buffer or reopens the pod.
    const std::pair<const char *, std::function<void()>> actions[] = {
        {"size list", [&] {
             form->SizeList->setCurrentIndex(1);
             form->SizeList->activated(1);
         }},
        {"pod list", [&] { form->PodList->activated(0); }},
    };
    for (const auto &[name, action] : actions) {
        form->TLoop->setCheckState(Qt::Checked);
        form->Command1->click();
        // Waits until the library runs and output has appeared, so the action interrupts a live
        // stream.
        ASSERT_TRUE(pollUntil([&] { return libraryRunning() && !pod->outputs().empty(); })) << name;
        ASSERT_TRUE(module->Generating);
        action();
        EXPECT_FALSE(module->Generating) << name;
        EXPECT_EQ(form->Status->text(), "Stopped") << name;
        EXPECT_EQ(libraryRunning(), 0) << name;
        EXPECT_TRUE(services.messages.isEmpty()) << name;
    }
    // Choosing size index 1 left 2031616 samples with the buffer refilled with 0xFF, and reopening
    // through the pod list left the module out of demo mode.
    EXPECT_EQ(module->NumberOfSamples, 2031616);
    EXPECT_EQ(module->LogicBuffer[0], 0xFF);
    EXPECT_FALSE(module->DemoMode) << "the pod opened again";
}

TEST_F(SignalGeneratorOnPod, ACaptureReadsWhatWasGenerated)
{
    form->Command1->click();
    ASSERT_TRUE(pollUntil([&] { return !module->Generating; }));
    const std::vector<uint8_t> generated = waveform();
    // Each generated sample lies in the middle of a captured one.
    podsim::replayOutputs(*pod, 250e-9);
    podsim::CaptureModel model;
    model.pacing = podsim::Pacing::AsFastAsRead;
    podsim::setCaptureModel(model);
    uint8_t *captured = MakeBuffer(kSamples);
    ASSERT_NE(captured, nullptr);
    uint8_t anything[2] = {0, 0};
    // Asks for kSamples samples at RateCode 27; a return of 1 means the capture started.
    ASSERT_EQ(StartCapture(27, 2, anything, 1, captured, kSamples, kSamples), 1);
    uint8_t status = 0, running = 1, triggered = 0, full = 0;
    int32_t start = 0, end = 0, trigger = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    // Polls until the capture reports it is no longer running, giving up after ten seconds.
    while (running && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        CaptureStatus(&status, &running, &triggered, &start, &end, &trigger, &full);
    }
    StopCapture();
    // The capture begins within a few samples of the replayed waveform.
    bool found = false;
    // Compares the first 100000 generated samples with the captured ones at offsets 0..15.
    for (int offset = 0; offset < 16 && !found; ++offset)
        found = std::equal(generated.begin(), generated.begin() + 100000, captured + offset);
    EXPECT_TRUE(found);
    DeleteBuffer(captured);
}

namespace {

// Stores v in four little-endian bytes at `at`. Example: 1048576 (0x00100000) becomes 00 00 10 00.
// It overwrites in place and never grows `file`, so at + 4 must not exceed its size.
void putWord(QByteArray &file, int at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        file[at + i] = static_cast<char>(v >> (8 * i));
}

} // namespace

TEST_F(SignalGeneratorOnPod, SaveWritesEverySlotAndOpenRestoresThem)
{
    form->SignalLabel[0]->setText("clock");
    // A 25-character label, of which the file keeps 20.
    form->SignalLabel[1]->setText(QString(25, 'n'));
    for (int i = 2; i < 8; ++i)
        form->SignalLabel[i]->setText("");
    form->TLoop->setCheckState(Qt::Checked);
    for (int click = 0; click < 2; ++click)
        form->TrigSetting[0]->click();
    form->CLKFall->click();
    form->Trig[0]->click();                       // search: signal 0 high
    form->Trig[1]->click();
    form->Trig[1]->click();                       // signal 1 low
    module->CursorX = 4990;
    module->CursorO = -10;
    module->ScaleP = 0;
    module->SubScale = 8;
    // With 8 pixels a sample, traceWidthHalf() / 8 samples lie left of the centre, so sample 5000
    // lands in the middle of the trace.
    module->ScreenStart = 5000 - traceWidthHalf() / 8;
    module->RefreshDisplay();
    services.fileAnswers = {"wave.qdb"};
    form->Command21->click();

    // The header as the slots say, built by hand.
    QByteArray header(232, '\0');
    header.replace(0, 5, "clock");
    header.replace(20, 20, QByteArray(20, 'n'));
    header[160] = 27;
    putWord(header, 161, 1048576);
    header[165] = 0x02;
    header[166] = 1;
    header[167] = 1;
    header[168] = 2;
    // CenterSample is whatever the redraw computed, not a value fixed by the test.
    putWord(header, 208, static_cast<uint32_t>(module->CenterSample));
    putWord(header, 216, 8);
    putWord(header, 220, 4990);
    putWord(header, 224, static_cast<uint32_t>(-10));
    putWord(header, 228, 1);
    QFile file("wave.qdb");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    // Compares byte by byte so a failure names its offset. The samples follow the 232-byte header.
    for (int at = 0; at < 232; ++at)
        EXPECT_EQ(static_cast<uint8_t>(saved[at]), static_cast<uint8_t>(header[at])) << "offset " << at;
    EXPECT_EQ(saved.mid(232), QByteArray(reinterpret_cast<const char *>(module->LogicBuffer), kSamples));

    // A fresh window opens it as it was.
    const std::vector<uint8_t> samples = waveform();
    // A new module and form, built without the pod being reopened, must restore every saved slot
    // from the file alone.
    form.reset();
    module = std::make_unique<SGModule>(services);
    form = std::make_unique<SGForm>(*module);
    form->Load();
    services.fileAnswers = {"wave.qdb"};
    form->Command19->click();
    EXPECT_EQ(waveform(), samples);
    EXPECT_FALSE(module->DemoMode);
    EXPECT_EQ(form->SignalLabel[0]->text(), "clock");
    EXPECT_EQ(form->SignalLabel[1]->text(), QString(20, 'n'));
    EXPECT_EQ(module->RateCode, 27);
    EXPECT_EQ(form->RateList->count(), 9);
    EXPECT_EQ(form->RateList->currentText(), " 2 Msps");
    EXPECT_EQ(module->GenerateTrigger, 0x02);
    EXPECT_TRUE(form->CLKFall->isChecked());
    EXPECT_EQ(form->TrigSetting[0]->icon().cacheKey(), form->Fall.cacheKey());
    EXPECT_EQ(form->TLoop->checkState(), Qt::Checked);
    EXPECT_EQ(form->Trig[0]->icon().cacheKey(), form->High.cacheKey());
    EXPECT_EQ(form->Trig[1]->icon().cacheKey(), form->Low.cacheKey());
    EXPECT_EQ(module->CursorX, 4990);
    EXPECT_EQ(module->CursorO, -10);
    EXPECT_EQ(module->PixelsPerSample, 8);
    // CenterSample is recomputed on redraw, so it may differ from 5000 by one.
    EXPECT_NEAR(module->CenterSample, 5000, 1) << "the redraw centres again from the restored view";
    EXPECT_TRUE(module->DataValid);
    EXPECT_TRUE(services.messages.isEmpty());
}

TEST_F(SignalGeneratorOnPod, ALogicAnalyzerFileOpensWithoutLoopOrStartConditionOnTheFallingEdge)
{
    // A hand-built file with rate byte 247, a sample count and 2 in the word at 212. The trigger
    // byte and loop flag are left zero.
    QByteArray file(232, '\0');
    file[160] = static_cast<char>(247);
    putWord(file, 161, 1048576);
    putWord(file, 212, 2);
    putWord(file, 228, 1);
    file += QByteArray(1048576, '\x11');
    QFile out("capture.qdb");
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(file);
    out.close();
    // The loop is checked beforehand to show that opening the file clears it.
    form->TLoop->setCheckState(Qt::Checked);
    services.fileAnswers = {"capture.qdb"};
    form->Command19->click();
    EXPECT_EQ(module->LogicBuffer[1000], 0x11);
    EXPECT_EQ(module->GenerateTrigger, 0);
    EXPECT_TRUE(form->CLKFall->isChecked());
    EXPECT_EQ(form->TLoop->checkState(), Qt::Unchecked);
    EXPECT_EQ(module->RateCode, 247);
    // The word at 212 comes back as SamplesPerPixel.
    EXPECT_EQ(module->SamplesPerPixel, 2);
}

TEST_F(SignalGeneratorOnPod, ExitWhileGeneratingStopsThePodFirst)
{
    form->TLoop->setCheckState(Qt::Checked);
    form->Command1->click();
    ASSERT_TRUE(pollUntil([&] { return !pod->outputs().empty(); }));
    form->ExitMenu->trigger();
    // Exit during a loop asks once to end and leaves the library stopped.
    EXPECT_EQ(services.endRequests, 1);
    EXPECT_EQ(libraryRunning(), 0);
}

TEST_F(SignalGeneratorOnPod, StartUpFollowsTheStoredMaximumRate)
{
    // The rate is capped at the stored maximum. When the stored rate exceeds the maximum, no list
    // entry is selected. With " 17" as the maximum, only one entry remains.
    const struct { const char *rate, *maxRate; uint8_t code; int entries; const char *selected; } cases[] = {
        {" 247", " 87", 87, 6, ""},         // faster than the maximum: the maximum, nothing selected
        {" 47", " 87", 47, 6, " 4 Msps"},
        {" 87", " 17", 17, 1, ""},          // 1 Msps measured: always 1 Msps
    };
    for (const auto &c : cases) {
        QSettings settings("quelb", "quelbwjsg");
        settings.setValue("Startup/Rate", c.rate);
        settings.setValue("Startup/MaxRate", c.maxRate);
        // Syncs so that the new module reads these values. The fixture's own window is left alone;
        // each case builds and loads its own.
        settings.sync();
        SGModule fresh(services);
        SGForm window(fresh);
        window.Load();
        EXPECT_FALSE(fresh.DemoMode);
        EXPECT_EQ(fresh.RateCode, c.code) << c.rate << c.maxRate;
        EXPECT_EQ(window.RateList->count(), c.entries) << c.rate << c.maxRate;
        EXPECT_EQ(window.RateList->currentText(), c.selected) << c.rate << c.maxRate;
        // Load only reads the stored rate and never writes it back.
        EXPECT_EQ(settings.value("Startup/Rate").toString(), c.rate) << "nothing stored";
    }
}

TEST_F(SignalGeneratorOnPod, FirstStartRunsTheSpeedTest)
{
    // With no stored settings, Load has to measure the rate.
    QSettings("quelb", "quelbwjsg").clear();
    // The pod streams in real time on a clock that runs 20 times fast; the
    // computer takes at most 14 MB/s.
    quelb::testing::StreamingClock fast(pod, 20);
    // The fast clock replaces the global clock only while Load runs. It is reset to nullptr right
    // after, so later calls use the real clock.
    quelb::setClock(&fast);
    podsim::CaptureModel model;
    model.hostBytesPerSecond = 14e6;
    podsim::setCaptureModel(model);
    SGModule fresh(services);
    SGForm window(fresh);
    window.Load();
    quelb::setClock(nullptr);
    // At 14 MB/s the measured maximum is 127 ("12 Msps"). It is stored with a leading space and
    // also taken as the current rate, and the default size of 1048576 samples filled with 0xFF is
    // in place.
    EXPECT_EQ(fresh.MaxRateCode, 127);
    EXPECT_EQ(fresh.RateCode, 127);
    EXPECT_EQ(QSettings("quelb", "quelbwjsg").value("Startup/MaxRate").toString(), " 127");
    EXPECT_EQ(window.RateList->currentText(), "12 Msps");
    EXPECT_EQ(fresh.NumberOfSamples, 1048576);
    EXPECT_EQ(window.SizeList->currentIndex(), 0);
    EXPECT_EQ(fresh.LogicBuffer[1048575], 0xFF);
    EXPECT_EQ(window.Status->text(), "Stopped");
}
