// Captures end to end: the exported calls, the real workers and the device
// layer on the simulated pod's capture images.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "capture/capture_control.h"
#include "fast_clock.h"
#include "fast_sim_fixture.h"
#include "streaming_clock.h"

namespace quelb {
namespace {

constexpr uint32_t B = 65536;
constexpr double k24Msps = 1 / 24e6;

template <class Condition>
bool eventually(Condition condition, int ms = 20000)
{
    for (int i = 0; i < ms && !condition(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return condition();
}

uint8_t running()
{
    uint8_t value = 0;
    CaptureStatus(nullptr, &value, nullptr, nullptr, nullptr, nullptr, nullptr);
    return value;
}

int32_t trigger()
{
    int32_t value = 0;
    CaptureStatus(nullptr, nullptr, nullptr, nullptr, nullptr, &value, nullptr);
    return value;
}

class CaptureOnSim : public FastCaptureSim {
protected:
    // Line n = bit n of the sample number at `samplePeriod` divided by `per`;
    // the count moves half a sample before the sample times.
    void countSamples(double samplePeriod, int per = 1)
    {
        for (int line = 0; line < 8; ++line)
            pod->setLine(line, podsim::counterBit(line, per * samplePeriod, -samplePeriod / 2));
    }
};

TEST_F(CaptureOnSim, TriggeredLogicCaptureHoldsTheSourceFromTheOldestSample)
{
    // Lines 0-6 count samples; line 7 is high only at sample X, in block 6
    // of a 4-block ring, and two blocks follow the trigger block.
    countSamples(k24Msps);
    const uint64_t x = 6 * uint64_t{B} + 1000;
    pod->setLine(7, podsim::scriptedEdges(false, {(x - 0.5) * k24Msps, (x + 0.5) * k24Msps}));
    std::vector<uint8_t> buffer(4 * B);
    uint8_t pairs[] = {0x80, 0x80};
    ASSERT_EQ(StartCapture(247, 2, pairs, 1, buffer.data(), 4 * B, 2 * B), 1);
    ASSERT_TRUE(eventually([] { return running() == 0; }));
    EXPECT_EQ(StopCapture(), 1);
    EXPECT_EQ(trigger(), static_cast<int32_t>(x + 1 - 5 * uint64_t{B}));
    for (uint32_t i = 0; i < 4 * B; ++i) {
        const uint64_t sample = 5 * uint64_t{B} + i;
        ASSERT_EQ(buffer[i], (sample % 128) | (sample == x ? 0x80 : 0)) << i;
    }
}

TEST_F(CaptureOnSim, ExternalClockSamplesOnTheChosenEdgeWhileTrigQualifies)
{
    // CLK 1 MHz; TRG high for 5 of every 10 us. Line 0 copies TRG, line 1
    // copies CLK, so each sample shows the TRG level and the edge it was taken on.
    const auto clk = podsim::squareClock(1e-6);
    const auto trg = podsim::squareClock(10e-6, 0.25e-6);
    pod->setClk(clk);
    pod->setTrg(trg);
    pod->setLine(0, trg);
    pod->setLine(1, clk);
    testing::FastClock fast; // the stop's 500 ms for the stop block
    setClock(&fast);
    struct Case { uint32_t selector; int clkAfterEdge; int trgLevel; }; // -1 = either
    for (const Case c : {Case{4, 1, -1}, Case{5, 0, -1}, Case{6, 1, 1}, Case{7, 0, 1}, Case{8, 1, 0}, Case{9, 0, 0}}) {
        std::vector<uint8_t> buffer(B, 0xEE);
        ASSERT_EQ(StartCapture(247, c.selector, nullptr, -1, buffer.data(), B, 0), 1);
        ASSERT_TRUE(eventually([] { return state().buffers.actualLength.load() >= 20000; }));
        EXPECT_EQ(StopCapture(), 1);
        const uint32_t n = state().buffers.actualLength.load();
        int trgSeen[2] = {0, 0};
        for (uint32_t i = 0; i < n; ++i) {
            ASSERT_EQ((buffer[i] >> 1) & 1, c.clkAfterEdge) << "selector " << c.selector << " sample " << i;
            ++trgSeen[buffer[i] & 1];
        }
        if (c.trgLevel >= 0)
            EXPECT_EQ(trgSeen[1 - c.trgLevel], 0) << c.selector;
        else
            EXPECT_TRUE(trgSeen[0] > 0 && trgSeen[1] > 0) << c.selector;
    }
    setClock(nullptr);
}

TEST_F(CaptureOnSim, MixedSignalAnalogEdgeAndFrontEndError)
{
    // CH1 at -2 V, +2 V from sample F on: the rising edge at 0 V fires there.
    const double period = 3 / 48e6; // rate code 167
    const uint64_t f = 3 * uint64_t{B} / 2 + 500;
    countSamples(period);
    pod->setAnalog(0, podsim::analogFunction([=](double t) { return t < (f - 0.5) * period ? -2.0 : 2.0; }));
    std::vector<uint8_t> samples16(4 * B), scope(2 * B);
    uint8_t anyLogic[] = {0x00, 0x00};
    ASSERT_EQ(StartCapture16Bit(3, 1, 128, 167, 2, anyLogic, 1, samples16.data(), scope.data(), 2 * B, B), 1);
    ASSERT_TRUE(eventually([] { return running() == 0; }));
    EXPECT_EQ(StopCapture16(), 1);
    const int32_t t = trigger();
    ASSERT_GE(t, 0);
    EXPECT_EQ(scope[t + 4], podsim::analogCount(2.0));
    EXPECT_EQ(scope[t + 3], podsim::analogCount(-2.0));
    // The logic bytes, split out, still count on from sample to sample.
    for (uint32_t i = 0; i + 1 < 2 * B; ++i)
        ASSERT_EQ(samples16[i + 1], static_cast<uint8_t>(samples16[i] + 1)) << i;

    // An averaged reading through the front end's gain and zero error.
    podsim::CaptureModel model = podsim::captureModel();
    model.analogGain[1] = 1.1;
    model.analogZeroVolts[1] = 0.2;
    podsim::setCaptureModel(model);
    pod->setAnalog(1, podsim::dcVolts(1.0));
    EXPECT_EQ(GetAnalogAverageCount(2), uint32_t{podsim::analogCount(1.3)} << 20);
}

TEST_F(CaptureOnSim, StreamingWithAnIdleReaderOverflows)
{
    countSamples(k24Msps, 256); // sample i reads i / 256
    std::vector<uint8_t> buffer(B);
    ASSERT_EQ(StartStreamingCapture(247, 2, nullptr, -1, buffer.data(), B, 0), 1);
    ASSERT_TRUE(eventually([] { return state().capture.streamOverflow.load() != 0; }));
    EXPECT_EQ(StreamBufferOverflow(), 1);
    EXPECT_EQ(StopStream(), 1);
    EXPECT_EQ(StreamBufferCount(), 199u);
    std::vector<uint8_t> block(B);
    for (uint32_t b = 0; b < 2; ++b) {
        ASSERT_EQ(GetNextStreamBuffer(block.data()), 1);
        for (uint32_t i = 0; i < B; ++i)
            ASSERT_EQ(block[i], static_cast<uint8_t>((b * B + i) / 256)) << b;
    }
}

// After a mixed-signal capture the library reads no more and sends no stop:
// the pod streams on until its FIFO overflows, and from then on its pacer
// has nothing to do and waits for the host instead of stepping on.
TEST_F(CaptureOnSim, AnIdlePodsPacerWaitsInsteadOfStepping)
{
    podsim::CaptureModel model = podsim::captureModel();
    model.pacing = podsim::Pacing::RealTime;
    model.fifoBytes = 1u << 21; // a second at 1 Msps: a slow reader does not break the capture
    podsim::setCaptureModel(model);
    const uint64_t before = podsim::idleCapturePacerSteps();
    std::vector<uint8_t> samples16(2 * B), scope(B);
    uint8_t pairs[8] = {};
    ASSERT_EQ(StartCapture16Bit(3, 0, 0, 17, 2, pairs, 4, samples16.data(), scope.data(), B, 2 * B), 1);
    ASSERT_TRUE(eventually([] { return running() == 0; }));
    ASSERT_TRUE(eventually([before] { return podsim::idleCapturePacerSteps() > before; }));
    const uint64_t idle = podsim::idleCapturePacerSteps();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(podsim::idleCapturePacerSteps(), idle);
    EXPECT_EQ(StopCapture16(), 1);
}

TEST_F(CaptureOnSim, UnplugMidCaptureEndsThePollAndTheStop)
{
    countSamples(k24Msps);
    std::vector<uint8_t> buffer(4 * B);
    ASSERT_EQ(StartCapture(247, 2, nullptr, -1, buffer.data(), 4 * B, 0), 1);
    ASSERT_TRUE(eventually([] { return state().capture.oldestIndex.load() != 0; }));
    sim->unplug(pod);
    uint8_t status = 0;
    EXPECT_NE(CaptureStatus(&status, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_NE(status, 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(StopCapture(), 1);
    EXPECT_EQ(state().capture.threadFinished.load(), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

TEST_F(CaptureOnSim, ClosePodStopsTheCaptureFirst)
{
    countSamples(k24Msps);
    std::vector<uint8_t> buffer(4 * B);
    ASSERT_EQ(StartCapture(247, 2, nullptr, -1, buffer.data(), 4 * B, 0), 1);
    ASSERT_TRUE(eventually([] { return state().capture.writeIndex.load() != 0; }));
    EXPECT_EQ(ClosePod(), 1);
    EXPECT_EQ(state().capture.threadFinished.load(), 1);
    EXPECT_NE(CaptureStatus(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
}

// Constant-initialised, so its end comes after the library state's: it
// reports through the exit code whether a worker was still running then.
struct ExitProbe {
    bool armed = false;
    ~ExitProbe()
    {
        if (armed)
            std::_Exit(state().capture.threadFinished.load() == 1 ? 3 : 4);
    }
};
constinit ExitProbe exitProbe;

TEST_F(CaptureOnSim, ProcessEndStopsARunningCapture)
{
    countSamples(k24Msps);
    EXPECT_EXIT(
        {
            exitProbe.armed = true;
            // A library block: freed by nobody, as a program's buffer at its end.
            StartCapture(247, 2, nullptr, -1, MakeBuffer(4 * B), 4 * B, 0);
            std::exit(state().capture.threadFinished.load() == 0 ? 0 : 5);
        },
        ::testing::ExitedWithCode(3), "");
}

// Real-time pacing with a host that takes at most a given byte rate; the
// rate tests' 5 s waits last 250 ms of the pod's time, enough for a break to show.
TEST_F(CaptureOnSim, SpeedTestFindsTheFastestRateTheHostSustains)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "an instrumented host cannot keep real-time pacing";
#endif
    testing::StreamingClock fast(pod, 20);
    setClock(&fast);
    struct Case { double hostMBps; int32_t expected; };
    for (const Case c : {Case{14, 127}, Case{1.5, 17}}) {
        podsim::CaptureModel model;
        model.hostBytesPerSecond = c.hostMBps * 1e6;
        podsim::setCaptureModel(model);
        EXPECT_EQ(SpeedTest(), c.expected) << c.hostMBps;
    }
    podsim::CaptureModel model;
    model.hostBytesPerSecond = 10e6;
    podsim::setCaptureModel(model);
    EXPECT_EQ(TestIt16(67), 0);  // 6 Msps of two-byte samples: 12 MB/s
    EXPECT_EQ(TestIt16(47), 47); // 4 Msps: 8 MB/s
    setClock(nullptr);
}

} // namespace
} // namespace quelb
