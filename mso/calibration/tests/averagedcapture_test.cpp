// The averaged capture on the simulated pod: the mean of the corrected
// samples, the order in which it calls its hooks, and how a capture that
// breaks, never ends or is abandoned ends its poll.
#include "averagedcapture.h"

#include "clock.h"
#include "podsim/capture.h"
#include "podsim/sim.h"

#include <quelbpod/quelbpod.h>

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

using namespace quelb::calibration;

namespace {

// A clock that moves on at every look: the library's correction then stops
// after each block of samples and asks to be called again.
class TickingClock final : public quelb::Clock {
public:
    uint32_t tickMs() override { return ++ms_; }
    void sleepMs(uint32_t ms) override { ms_ += ms; }

private:
    uint32_t ms_ = 0;
};

TEST(AveragedCapture, PostTriggerIsTheCountAndOneBlockInWholeBlocks)
{
    const std::pair<int32_t, uint32_t> cases[] = {
        {65535, 65536}, {65536, 131072}, {1048576, 1114112}, {1065535, 1114112}, {1114111, 1114112}};
    for (const auto &[count, post] : cases)
        EXPECT_EQ(AveragedPostTrigger(count), post) << count;
}

class AveragedCaptureOnPod : public ::testing::Test {
protected:
    static constexpr uint32_t Samples = 262144;

    void SetUp() override
    {
        sim = podsim::install();
        pod = sim->plug(podsim::DeviceSpec{});
        ASSERT_EQ(InitializeQVPodMirel(1), 1);
        podsim::CaptureModel model;
        model.pacing = podsim::Pacing::AsFastAsRead;
        podsim::setCaptureModel(model);
        logic = MakeBuffer16(Samples);
        scope = MakeBufferScope(Samples);
        ASSERT_TRUE(logic && scope);
        seam.tickMs = [this] { return tick += tickStep; };
        seam.yield = [this] { calls.push_back("yield"); };
        seam.betweenReads = [this] { calls.push_back("pause"); };
        seam.abandoned = [this] { return abandoned; };
        seam.beforeRead = [this] { calls.push_back("read"); };
        seam.result = [this](int32_t result) { calls.push_back("result " + std::to_string(result)); };
    }
    void TearDown() override
    {
        StopCapture16();
        DeleteBuffer16(logic);
        ClosePod();
        podsim::setCaptureModel({});
        podsim::uninstall();
    }

    AveragedCapture capture(uint32_t channel, int32_t count)
    {
        return {channel, 0, 47, patterns.data(), 4, logic, scope, count, 1000};
    }
    // Stops the capture and corrects it with `values`; `keep` says whether it gives an average.
    std::function<bool(const PolledCapture &)> stopAndCorrect(const CalibrationValues &values, uint32_t channel,
                                                               bool keep = true)
    {
        return [=, this](const PolledCapture &p) {
            ended.push_back(p);
            calls.push_back("end");
            StopCapture16();
            TickingClock ticking;
            quelb::setClock(&ticking);
            CorrectAnalogSamples(CalibrateScopeArguments(values, static_cast<int>(channel)));
            quelb::setClock(nullptr);
            return keep;
        };
    }

    std::shared_ptr<podsim::Sim> sim;
    std::shared_ptr<podsim::Pod> pod;
    uint8_t *logic = nullptr;
    uint8_t *scope = nullptr;
    std::array<uint8_t, 8> patterns{};   // every step don't care
    PollSeam seam;
    uint32_t tick = 0, tickStep = 0;
    bool abandoned = false;
    std::vector<std::string> calls;
    std::vector<PolledCapture> ended;
};

TEST_F(AveragedCaptureOnPod, MeansTheSamplesOfTheChannelAfterItsCorrection)
{
    // With the default gain a count reads (count - zero) + 128.
    struct Case {
        uint32_t channel;
        int32_t count;
        float zero;
        float mean;
    };
    const Case cases[] = {{3, 65535, 126.0f, 132.0f}, {2, static_cast<int32_t>(Samples), 131.0f, 127.0f}};
    pod->setAnalog(0, podsim::dcVolts(2 * 0.078125));    // count 130
    pod->setAnalog(1, podsim::dcVolts(2 * 0.078125));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.channel);
        CalibrationValues values;
        (c.channel == 3 ? values.Ch1ZeroCount : values.Ch2ZeroCount) = c.zero;
        calls.clear();
        EXPECT_EQ(MeasureAveragedCapture(capture(c.channel, c.count), seam, stopAndCorrect(values, c.channel)),
                  c.mean);
        // The start's result (1: started), one yield, then a read and its
        // result until the capture stopped, a pause between reads; the end last.
        ASSERT_GE(calls.size(), 5u);
        EXPECT_EQ(calls[0], "result 1");
        EXPECT_EQ(calls[1], "yield");
        EXPECT_EQ(calls.back(), "end");
        for (size_t i = 2; i + 1 < calls.size(); i += 3) {
            EXPECT_EQ(calls[i], "read");
            EXPECT_EQ(calls[i + 1], "result 0");
            EXPECT_EQ(calls[i + 2], i + 3 == calls.size() ? "end" : "pause");
        }
        EXPECT_EQ(ended.back().end, PollEnd::Stopped);
        EXPECT_EQ(ended.back().last.StatusRunning, 0);
    }
}

TEST_F(AveragedCaptureOnPod, ACaptureThatNeverEndsIsGivenUpAtItsLimitAsABrokenOne)
{
    // A trigger on all eight lines low never comes while their pull-ups hold
    // them high: the capture runs on.
    patterns = {0xFF, 0x00, 0, 0, 0, 0, 0, 0};
    tickStep = 10;
    EXPECT_FALSE(MeasureAveragedCapture(capture(3, 65536), seam, stopAndCorrect({}, 3, false)).has_value());
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].end, PollEnd::TimedOut);
    EXPECT_EQ(ended[0].result, 0);
    EXPECT_EQ(ended[0].last.StatusRunning, 1);
    EXPECT_NE(ended[0].last.StatusBreaks, 0);
    // Given up once the limit passed, after one last read without a pause.
    const auto reads = std::count(calls.begin(), calls.end(), "read");
    const auto pauses = std::count(calls.begin(), calls.end(), "pause");
    EXPECT_EQ(pauses, reads - 2);
    EXPECT_GE(tick, 1000u);
    EXPECT_LE(tick, 1000u + 3 * tickStep);
}

TEST_F(AveragedCaptureOnPod, AStreamThatBreaksEndsThePollAtOnce)
{
    patterns = {0xFF, 0x00, 0, 0, 0, 0, 0, 0};   // never triggers: only the break ends it
    int reads = 0;
    seam.beforeRead = [&] {
        if (++reads == 3)
            pod->withLock([](podsim::Pod &p) { p.setStatus(1); });
    };
    EXPECT_FALSE(MeasureAveragedCapture(capture(3, 65536), seam, stopAndCorrect({}, 3, false)).has_value());
    EXPECT_EQ(reads, 3);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].end, PollEnd::Stopped);
    EXPECT_NE(ended[0].result, 0);
}

TEST_F(AveragedCaptureOnPod, AnAbandonedPollReadsNoMoreAndEndsNothing)
{
    struct Case {
        const char *what;
        int readsBeforeExit;
    };
    for (const Case &c : {Case{"before the first read", 0}, Case{"after two reads", 2}}) {
        SCOPED_TRACE(c.what);
        patterns = {0xFF, 0x00, 0, 0, 0, 0, 0, 0};   // never triggers: runs until stopped
        calls.clear();
        int reads = 0;
        abandoned = c.readsBeforeExit == 0;
        seam.beforeRead = [&] {
            if (++reads == c.readsBeforeExit)
                abandoned = true;
        };
        EXPECT_FALSE(MeasureAveragedCapture(capture(3, 65536), seam, stopAndCorrect({}, 3)).has_value());
        EXPECT_EQ(reads, c.readsBeforeExit);
        EXPECT_TRUE(ended.empty());
        StopCapture16();
    }
}

} // namespace
