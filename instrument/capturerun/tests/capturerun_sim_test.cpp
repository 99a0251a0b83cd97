// Captures end to end on the simulated pod: the capture run with the
// library's engine, the worker, and the display of the result.
#include "host_fixture.h"
#include "libraryengine.h"

#include "colors.h"
#include "numtext.h"
#include "podsim/capture.h"
#include "podsim/sim.h"
#include "timetext.h"

#include <chrono>
#include <thread>

using namespace quelb::capturerun;
using quelb::toolkit::bgrColor;

namespace {

constexpr int32_t kBlock = 65536;

struct Rate {
    uint8_t code;
    double hertz;
};

class CaptureOnSim : public HostFixture<LibraryCaptureEngine> {
protected:
    CaptureOnSim() : HostFixture(4 * kBlock) {}

    void SetUp() override
    {
        HostFixture::SetUp();
        sim = podsim::install();
        podsim::DeviceSpec spec;
        spec.podId = 1;
        spec.productId = 20;
        pod = sim->plug(spec);
        podsim::CaptureModel model;
        model.pacing = podsim::Pacing::AsFastAsRead;
        podsim::setCaptureModel(model);
        ASSERT_EQ(InitializeQVPodMirel(1), 1);
    }
    void TearDown() override
    {
        ClosePod();
        podsim::setCaptureModel({});
        podsim::uninstall();
        HostFixture::TearDown();
    }

    // The known signal set at a sample rate: a clock of 4 samples on
    // signal 0, a counter stepping every 16 samples on signals 1-3, and a
    // square of 40000 samples on signal 7 that rises first at sample 60000.
    void knownSignals(double hertz)
    {
        const double t = 1 / hertz;
        pod->setLine(0, podsim::squareClock(4 * t, -t / 2));
        for (int line = 1; line <= 3; ++line)
            pod->setLine(line, podsim::counterBit(line - 1, 16 * t, -t / 2));
        for (int line = 4; line <= 6; ++line)
            pod->setLine(line, podsim::constantLevel(false));
        pod->setLine(7, podsim::squareClock(40000 * t, 40000 * t - 60000 * t - t / 2));
    }

    // Polls as the 250 ms timer would, until the capture has ended.
    bool pollToEnd()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (run->Capturing() && std::chrono::steady_clock::now() < deadline) {
            run->Timer1Timer();
            if (run->Capturing())
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return !run->Capturing();
    }

    // Rising edge of signal 7: low in one step, high in the next.
    void triggerOnSignal7Rising()
    {
        patterns[0] = 0x80;
        patterns[1] = 0x00;
        patterns[2] = 0x80;
        patterns[3] = 0x80;
    }

    std::shared_ptr<podsim::Sim> sim;
    std::shared_ptr<podsim::Pod> pod;
};

} // namespace

TEST_F(CaptureOnSim, KnownSignalsAtSeveralRatesWithATrigger)
{
    triggerOnSignal7Rising();
    for (const Rate rate : {Rate{247, 24e6}, Rate{87, 8e6}, Rate{17, 1e6}}) {
        SCOPED_TRACE(rate.code);
        knownSignals(rate.hertz);
        rateCode = rate.code;
        view = {};
        view.ScaleP = view.SamplesPerPixel = 1;
        run->Controls().TriggerPositionScroll->setValue(50);
        run->Command1Click();
        ASSERT_TRUE(pollToEnd());
        EXPECT_EQ(statusText, "Stopped");
        EXPECT_TRUE(services.messages.isEmpty());
        EXPECT_EQ(view.ValidSamples, samples);

        // Signal 7 rose within the samples that completed the trigger steps.
        const int32_t t = view.TriggerSample;
        ASSERT_GE(t, 4);
        ASSERT_LT(t, samples);
        EXPECT_EQ(buffer[t - 4] & 0x80, 0);
        EXPECT_EQ(buffer[t - 1] & 0x80, 0x80);
        // Contiguous samples: the counter steps by one every 16 samples and
        // the clock repeats every 4.
        for (int32_t i = 0; i + 16 < samples; i += 997) {
            EXPECT_EQ(((buffer[i + 16] >> 1) & 7), ((buffer[i] >> 1) + 1) & 7) << i;
            EXPECT_EQ(buffer[i + 4] & 1, buffer[i] & 1) << i;
            EXPECT_NE(buffer[i + 2] & 1, buffer[i] & 1) << i;
        }

        // Centred on the trigger at one sample per column: signal 7 low left
        // of the centre, high right of it.
        EXPECT_NEAR(view.CenterSample, t, 1);   // an odd trace width rounds the centre column
        const int centre = display->TraceWidth() / 2;
        const int bottom = display->Pictures().Wave[7]->height() - 4;
        const QColor violet = bgrColor(0xC000C0);
        EXPECT_EQ(tracePixel(7, centre - 30, bottom), violet);
        EXPECT_EQ(tracePixel(7, centre + 30, 4), violet);
        EXPECT_NE(tracePixel(7, centre + 30, bottom), violet);

        const QString hex = QString::fromStdString(quelb::numtext::hex(buffer[t]));
        EXPECT_EQ(quelb::display::MakeReadouts(view, {buffer, samples, rateCode, true, false, {}}).TValue,
                  " 0.0ns HexValue:" + hex);
    }
}

TEST_F(CaptureOnSim, WithoutATriggerTheWholeBufferHoldsData)
{
    knownSignals(24e6);
    rateCode = 247;
    run->Command1Click();
    ASSERT_TRUE(pollToEnd());
    EXPECT_EQ(view.ValidSamples, samples);
    EXPECT_GE(view.TriggerSample, 0);
    EXPECT_TRUE(dataValid);
    EXPECT_TRUE(services.messages.isEmpty());
}

TEST_F(CaptureOnSim, ADataBreakEndsTheCaptureAndLowersTheRate)
{
    knownSignals(24e6);
    podsim::CaptureModel model;
    model.pacing = podsim::Pacing::RealTime;
    model.hostBytesPerSecond = 1e6;   // far below 24 MB/s
    podsim::setCaptureModel(model);
    triggerOnSignal7Rising();
    rateCode = 247;
    run->Command1Click();
    ASSERT_TRUE(pollToEnd());
    ASSERT_EQ(services.messages.size(), 1);
    EXPECT_TRUE(services.messages[0].startsWith("There was a break in the sampled data."));
    EXPECT_EQ(slowerRates, 1);
    EXPECT_NE(lastResult, 0);
    EXPECT_TRUE(dataValid);
    EXPECT_EQ(redraws, 1);
}

TEST_F(CaptureOnSim, StopBeforeTheTrigger)
{
    knownSignals(1e6);
    podsim::CaptureModel model;
    model.pacing = podsim::Pacing::RealTime;
    model.fifoBytes = 1u << 26;   // the pod keeps what the host does not read
    podsim::setCaptureModel(model);
    // The host gets one block, then its reads stay pending: the ring cannot
    // wrap however late a loaded machine makes the stop.
    podsim::Fault hold;
    hold.kind = podsim::Fault::Kind::Hold;
    hold.endpoint = 0x86;
    hold.skip = 1;
    hold.times = -1;
    pod->addFault(hold);
    patterns[0] = patterns[1] = 0x10;   // signal 4 high: never
    rateCode = 17;
    run->Command1Click();
    // Polled until the first block of 65536 samples is stored.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (run->LastStatus().StatusEnd == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        run->Timer1Timer();
    }
    EXPECT_EQ(statusText, "Waiting for Trigger");
    run->Command1Click();
    EXPECT_FALSE(run->Capturing());
    EXPECT_EQ(statusText, "Stopped");
    EXPECT_EQ(run->LastStatus().StatusStart, 0);
    EXPECT_GT(view.ValidSamples, 0);
    EXPECT_LT(view.ValidSamples, samples);             // not wrapped
    EXPECT_EQ(view.ValidSamples, run->LastStatus().StatusEnd);
    EXPECT_TRUE(services.messages.isEmpty());
}
