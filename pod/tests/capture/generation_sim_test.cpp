// Generation end to end: the library's calls drive the simulated pod, whose
// recorded outputs show what came out of the pod and when.
#include "../sim_fixture.h"
#include "podsim/generator.h"
#include "library_state.h"
#include "quelbpod/quelbpod.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <span>
#include <thread>

using podsim::OutputStep;
using Clock = std::chrono::steady_clock;

namespace {

constexpr uint32_t kBlock = 65536;

struct Status {
    int status;
    char pod, running, started, percent;
};

Status generateStatus()
{
    Status s{};
    s.status = GenerateStatus(&s.pod, &s.running, &s.started, &s.percent);
    return s;
}

class Generation : public SimTest {
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        pod = plug(3);
        ASSERT_EQ(InitializeQVPodMirel(3), 1);
    }
    void TearDown() override
    {
        StopGenerate();
        podsim::setGeneratorRealTime(false);
        if (!pattern.empty())
            DeleteBuffer(pattern.data());
        ClosePod();
        SimTest::TearDown();
    }

    void makePattern(uint32_t samples, uint8_t (*value)(uint32_t))
    {
        uint8_t *buffer = MakeBuffer(samples);
        ASSERT_NE(buffer, nullptr);
        pattern = std::span(buffer, samples);
        for (uint32_t i = 0; i < samples; ++i)
            pattern[i] = value(i);
    }

    // The pod takes the first `blocks` pattern writes; later ones stay pending.
    void holdWritesAfter(int blocks)
    {
        podsim::Fault hold;
        hold.kind = podsim::Fault::Kind::Hold;
        hold.endpoint = 0x02;
        hold.skip = blocks;
        hold.times = -1;
        pod->addFault(hold);
    }

    // Waits until the worker has ended by itself (a single pass), 60 s at most.
    static bool waitUntilEnded()
    {
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        while (generateStatus().running) {
            if (Clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // The level of the lines `periodNs` × (n + 1/2) after the first step,
    // sample by sample: what a receiver clocked by the pod would read.
    std::vector<uint8_t> samplesOut(double periodNs, size_t count) const { return samplesOutOf(*pod, periodNs, count); }

    static std::vector<uint8_t> samplesOutOf(const podsim::Pod &from, double periodNs, size_t count)
    {
        const std::vector<OutputStep> steps = from.outputs();
        if (steps.empty())
            return {};
        return samplesAt(steps, steps.front().timeNs, periodNs, 0, count);
    }

    // Samples first .. first + count - 1 of a clock starting at `startNs`.
    static std::vector<uint8_t> samplesAt(const std::vector<OutputStep> &steps, int64_t startNs, double periodNs,
                                          size_t first, size_t count)
    {
        std::vector<uint8_t> samples;
        size_t at = 0;
        for (size_t n = first; n < first + count; ++n) {
            const double t = static_cast<double>(startNs) + periodNs * (static_cast<double>(n) + 0.5);
            while (at + 1 < steps.size() && static_cast<double>(steps[at + 1].timeNs) <= t)
                ++at;
            samples.push_back(steps[at].levels);
        }
        return samples;
    }

    std::shared_ptr<podsim::Pod> pod;
    std::span<uint8_t> pattern;
};

uint8_t counting(uint32_t i) { return static_cast<uint8_t>(i * 7 + i / 4099); }

TEST_F(Generation, ASinglePassComesOutExactlyThenTheLastSampleStays)
{
    makePattern(2 * kBlock, counting);
    ASSERT_EQ(StartGenerate(27, 0x80, pattern.data(), 2 * kBlock), 1);
    ASSERT_TRUE(waitUntilEnded());
    const Status s = generateStatus();
    EXPECT_EQ(s.status, 0);
    EXPECT_EQ(s.started, 1);
    EXPECT_EQ(s.percent, 100);

    const double periodNs = 500; // 2 Msps
    const auto out = samplesOut(periodNs, 3 * kBlock);
    ASSERT_EQ(out.size(), 3 * kBlock);
    EXPECT_TRUE(std::equal(pattern.begin(), pattern.end(), out.begin()));
    EXPECT_EQ(std::count(out.begin() + 2 * kBlock, out.end(), pattern.back()), kBlock) << "the idle block";
}

TEST_F(Generation, EachRateHasItsSamplePeriod)
{
    makePattern(kBlock, [](uint32_t i) { return static_cast<uint8_t>(i); });
    struct Case {
        uint32_t rate;
        int64_t ns48; // 48 samples
    };
    for (const Case c : {Case{247, 2000}, Case{167, 3000}, Case{127, 4000}, Case{87, 6000}, Case{67, 8000},
                         Case{47, 12000}, Case{37, 16000}, Case{27, 24000}, Case{17, 48000}}) {
        pod->clearRequestLog();
        const size_t before = pod->outputs().size();
        ASSERT_EQ(StartGenerate(c.rate, 0x80, pattern.data(), kBlock), 1) << c.rate;
        ASSERT_TRUE(waitUntilEnded());
        const auto steps = pod->outputs();
        ASSERT_GE(steps.size(), before + 49);
        EXPECT_EQ(steps[before + 48].timeNs - steps[before].timeNs, c.ns48) << "rate " << c.rate;
    }
}

TEST_F(Generation, StartsOnItsConditionOnTrgAndChangesOnTheChosenClkEdge)
{
    // TRG: low, high from 1 ms to 2 ms, low again.
    pod->setTrg(podsim::logicFunction([](double t) { return t >= 1e-3 && t < 2e-3; }));
    makePattern(kBlock, [](uint32_t i) { return static_cast<uint8_t>(i); });
    struct Case {
        uint8_t flags;
        double startNs;
    };
    for (const Case c : {Case{0x81, 1e6}, Case{0x82, 2e6}, Case{0x83, 1e6}, Case{0x04, 500}}) {
        // A fresh image restarts at pod time 0 only on a fresh pod.
        auto fresh = plug(4);
        ASSERT_EQ(InitializeQVPodMirel(4), 1);
        fresh->setTrg(podsim::logicFunction([](double t) { return t >= 1e-3 && t < 2e-3; }));
        ASSERT_EQ(StartGenerate(17, c.flags, pattern.data(), kBlock), 1);
        ASSERT_TRUE(waitUntilEnded());
        const auto steps = fresh->outputs();
        ASSERT_FALSE(steps.empty());
        EXPECT_NEAR(static_cast<double>(steps.front().timeNs), c.startNs, 50) << "flags " << int(c.flags);
        sim->unplug(fresh);
    }
}

// Outputs are recorded as changes: these patterns change now and then only,
// so a pod that takes the writes as fast as they come records few of them.
uint8_t slowCounting(uint32_t i) { return static_cast<uint8_t>(i / 64 * 7 + i / 4099); }

TEST_F(Generation, ALoopRepeatsThePatternUntilStopped)
{
    // The pod takes four passes, then holds every later write: the first
    // passes stay in the record however far a fast host runs ahead of the
    // loop below.
    holdWritesAfter(8);
    makePattern(2 * kBlock, slowCounting);
    ASSERT_EQ(StartLoopGenerate(247, 0x80, pattern.data(), 2 * kBlock, 1), 1);
    const auto deadline = Clock::now() + std::chrono::seconds(120);
    while (pod->outputsRecorded() < 3 * pattern.size() / 64 && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(pod->outputsDropped(), 0u);
    EXPECT_EQ(generateStatus().running, 1) << "a loop runs until it is stopped";
    ASSERT_EQ(StopGenerate(), 1);
    EXPECT_EQ(generateStatus().running, 0);

    const auto out = samplesOut(1000.0 / 24, 3 * pattern.size());
    for (size_t pass = 0; pass < 3; ++pass)
        EXPECT_TRUE(std::equal(pattern.begin(), pattern.end(), out.begin() + static_cast<long>(pass * pattern.size())))
            << "pass " << pass;
}

TEST_F(Generation, EditsDuringALoopReachTheNextPass)
{
    makePattern(2 * kBlock, slowCounting);
    ASSERT_EQ(StartLoopGenerate(247, 0x80, pattern.data(), 2 * kBlock, 1), 1);
    const auto waitForSteps = [this](uint64_t steps) {
        const auto deadline = Clock::now() + std::chrono::seconds(120);
        while (pod->outputsRecorded() < steps && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return pod->outputsRecorded() >= steps;
    };
    ASSERT_TRUE(waitForSteps(1));
    // Every editing call while the worker streams the pattern (the
    // sanitizer build watches the shared bytes).
    for (uint32_t round = 0; round < 20; ++round) {
        ASSERT_EQ(SaveUndo(0, static_cast<int32_t>(pattern.size()) - 1), 1);
        ASSERT_EQ(SetBlockData(3, static_cast<uint32_t>(pattern.size()) - 2, 7, round % 2), 1);
        ASSERT_EQ(SetData(round, static_cast<uint8_t>(round)), 1);
        ASSERT_EQ(Undo(), static_cast<int32_t>(pattern.size()));
    }
    ASSERT_EQ(Copy(100, 299), 1);
    ASSERT_EQ(Paste(5000), 200);
    ASSERT_EQ(SetBlockData(1, 60000, 6, 0), 1);
    const std::vector<uint8_t> edited(pattern.begin(), pattern.end());
    // Two whole passes after the edit are out once this many steps are.
    ASSERT_TRUE(waitForSteps(pod->outputsRecorded() + 3 * pattern.size() / 64));
    const std::vector<OutputStep> steps = pod->outputs();
    ASSERT_EQ(StopGenerate(), 1);

    // The record keeps only the newest steps: passes count from the start
    // of the sample clock.
    const double periodNs = 1000.0 / 24;
    const int64_t startNs = pod->clkOutputs().back().startNs;
    const auto played = static_cast<size_t>(static_cast<double>(steps.back().timeNs - startNs) / periodNs);
    const size_t lastPass = played / pattern.size() - 1;
    const auto out = samplesAt(steps, startNs, periodNs, lastPass * pattern.size(), pattern.size());
    EXPECT_TRUE(out == edited);
}

TEST_F(Generation, StopCaptureEndsAGenerationAndLeavesThePatternAsItIs)
{
    // As a capture that wrapped its ring leaves the state.
    quelb::CaptureState &cs = quelb::state().capture;
    cs.layout = quelb::RingLayout::Logic;
    cs.oldestIndex = 5000;
    cs.writeIndex = 5000;
    makePattern(2 * kBlock, slowCounting);
    const std::vector<uint8_t> before(pattern.begin(), pattern.end());
    ASSERT_EQ(StartLoopGenerate(247, 0x80, pattern.data(), 2 * kBlock, 1), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(StopCapture(), 1);
    EXPECT_EQ(generateStatus().running, 0);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), pattern.begin()));
}

TEST_F(Generation, StopEndsAGenerationWaitingForItsStartCondition)
{
    pod->setTrg(podsim::constantLevel(false));
    makePattern(kBlock, counting);
    ASSERT_EQ(StartGenerate(247, 0x01, pattern.data(), kBlock), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Status s = generateStatus();
    EXPECT_EQ(s.running, 1);
    EXPECT_EQ(s.started, 0);

    const auto before = Clock::now();
    ASSERT_EQ(StopGenerate(), 1);
    EXPECT_LT(Clock::now() - before, std::chrono::seconds(3));
    s = generateStatus();
    EXPECT_EQ(s.running, 0);
    EXPECT_EQ(s.percent, 0);
    EXPECT_TRUE(pod->outputs().empty());
    EXPECT_EQ(StartGenerate(247, 0x00, pattern.data(), kBlock), 1) << "nothing is left running";
}

TEST_F(Generation, AWriteThatDoesNotArriveInTimeIsAnUnderrun)
{
    podsim::setGeneratorRealTime(true);
    holdWritesAfter(3); // the pod gets three blocks, then nothing more
    makePattern(4 * kBlock, counting);
    ASSERT_EQ(StartLoopGenerate(247, 0x80, pattern.data(), 4 * kBlock, 1), 1);
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    Status s = generateStatus();
    while (s.status == 0 && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        s = generateStatus();
    }
    EXPECT_NE(s.status, 0);
    EXPECT_EQ(s.status, s.pod);
    EXPECT_EQ(s.running, 1) << "the generation goes on";
}

TEST_F(Generation, RefusesWhatThePodCannotPlay)
{
    makePattern(kBlock, counting);
    EXPECT_EQ(StartGenerate(247, 0x05, pattern.data(), kBlock), 0) << "no start condition 5";
    EXPECT_EQ(StartGenerate(247, 0x00, pattern.data(), kBlock - 1), 0) << "not whole blocks";
    EXPECT_EQ(StartGenerate(247, 0x00, pattern.data(), 2 * kBlock), 0) << "longer than the buffer";
    EXPECT_EQ(StartGenerate(247, 0x00, nullptr, kBlock), 0);
    EXPECT_EQ(StartGenerateOld(247, 5, pattern.data(), kBlock), 0);
    EXPECT_TRUE(pod->outputs().empty());
}

TEST_F(Generation, OlderImagesStartWithTheDivisorCommand)
{
    makePattern(kBlock, [](uint32_t i) { return static_cast<uint8_t>(i); });
    ASSERT_EQ(StartGenerateOld(87, 0, pattern.data(), kBlock), 1);
    ASSERT_TRUE(waitUntilEnded());
    EXPECT_EQ(pod->runningImage(), (quelb::firmware::ImageId{quelb::firmware::ImageKind::OldGenerator, 0}));
    const auto commands = requestsOf(*pod, quelb::usb::kDirectTransfer);
    bool sent = false;
    for (const auto &r : commands)
        sent = sent || (r.endpoint == 0x01 && r.data == std::vector<uint8_t>{0x01, 5});
    EXPECT_TRUE(sent);
    const auto out = samplesOut(1000.0 / 8, kBlock);
    EXPECT_TRUE(std::equal(pattern.begin(), pattern.end(), out.begin()));
}

TEST_F(Generation, AShorterVariableLoopPlaysOnlyItsPart)
{
    // Samples 0..799 count up every fourth sample, the rest stays 0xEE.
    makePattern(2 * kBlock, [](uint32_t i) { return static_cast<uint8_t>(i < 800 ? i / 4 : 0xEE); });
    ASSERT_EQ(StartVariableLoopGenerate(247, 0x80, pattern.data(), 2 * kBlock, 1), 1);
    EXPECT_EQ(ChangeBufferLength(0), 0);
    EXPECT_EQ(ChangeBufferLength(2 * kBlock + 1), 0);
    ASSERT_EQ(ChangeBufferLength(800), 1);
    // What played before the change and the 32 blocks queued then (about
    // 3300 steps of the whole pattern) come first; what comes after them is
    // the looped part only. Count from the change, however late a slow
    // machine let this thread make it, rather than wait for a time.
    const uint64_t wanted = pod->outputsRecorded() + 10000;
    const auto deadline = Clock::now() + std::chrono::seconds(120);
    while (pod->outputsRecorded() < wanted && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GE(pod->outputsRecorded(), wanted);
    // The last samples played before the stop are the looped part over and
    // over; what the stop itself puts out is not the loop's.
    const auto steps = pod->outputs();
    ASSERT_EQ(StopGenerate(), 1);
    for (size_t k = steps.size() - 1000; k + 1 < steps.size(); ++k)
        ASSERT_EQ(steps[k + 1].levels, (steps[k].levels + 1) % 200) << k;
}

TEST_F(Generation, ALongLoopedBusyGenerationKeepsTheOutputRecordBounded)
{
    pod->setOutputLimit(5000);
    makePattern(kBlock, [](uint32_t i) { return static_cast<uint8_t>(i); }); // a change every sample
    ASSERT_EQ(StartLoopGenerate(247, 0x80, pattern.data(), kBlock, 1), 1);
    const auto deadline = Clock::now() + std::chrono::seconds(120);
    while (pod->outputsDropped() < 40 * kBlock && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GE(pod->outputsDropped(), 40 * kBlock) << "forty passes";
    ASSERT_EQ(StopGenerate(), 1);
    // The newest steps are kept, in order.
    const auto steps = pod->outputs();
    ASSERT_EQ(steps.size(), 5000u);
    for (size_t k = 0; k + 1 < steps.size(); ++k) {
        ASSERT_EQ(steps[k + 1].levels, static_cast<uint8_t>(steps[k].levels + 1)) << k;
        ASSERT_LT(steps[k].timeNs, steps[k + 1].timeNs) << k;
    }
}

} // namespace

TEST_F(Generation, AStartConditionBeyondTheLookAheadOrSetWhileWaitingStillStarts)
{
    makePattern(kBlock, counting);
    // TRG rises 200 ms after the start: far beyond the first look.
    pod->setTrg(podsim::logicFunction([](double t) { return t >= 0.2; }));
    ASSERT_EQ(StartGenerate(27, 0x81, pattern.data(), kBlock), 1);
    ASSERT_TRUE(waitUntilEnded());
    ASSERT_FALSE(pod->outputs().empty());
    EXPECT_NEAR(static_cast<double>(pod->outputs().front().timeNs), 0.2e9, 50);

    // TRG held low, then set high through the test API while the pod waits.
    auto fresh = plug(4);
    ASSERT_EQ(InitializeQVPodMirel(4), 1);
    fresh->setTrg(podsim::constantLevel(false));
    ASSERT_EQ(StartGenerate(27, 0x83, pattern.data(), kBlock), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(generateStatus().started, 0);
    EXPECT_TRUE(fresh->outputs().empty());
    fresh->setTrg(podsim::constantLevel(true));
    ASSERT_TRUE(waitUntilEnded());
    EXPECT_EQ(samplesOutOf(*fresh, 500, kBlock), std::vector<uint8_t>(pattern.begin(), pattern.end()));
    sim->unplug(fresh);
}

TEST_F(Generation, ClkRunsAtTheSampleRateAndTheDataChangesOnTheChosenEdge)
{
    makePattern(kBlock, [](uint32_t i) { return static_cast<uint8_t>(i); });
    for (const uint8_t flags : {uint8_t{0x80}, uint8_t{0x00}}) {
        ASSERT_EQ(StartGenerate(17, flags, pattern.data(), kBlock), 1);
        ASSERT_TRUE(waitUntilEnded());
        const podsim::ClockRun clk = pod->clkOutputs().back();
        EXPECT_DOUBLE_EQ(clk.periodNs, 1000);
        EXPECT_GE(clk.cycles, kBlock) << "the pattern, then the idle blocks";
        // Every change lies on a rising edge (bit 7 set) or a falling edge.
        const double phase = flags & 0x80 ? 0 : 0.5;
        const auto steps = pod->outputs();
        for (size_t i = steps.size() - 200; i < steps.size(); ++i) {
            const double cycles = (static_cast<double>(steps[i].timeNs) - static_cast<double>(clk.startNs)) / clk.periodNs;
            EXPECT_NEAR(cycles - std::floor(cycles), phase, 1e-3) << "flags " << int(flags) << " step " << i;
        }
    }
}

TEST_F(Generation, AHostSlowerThanTheRateUnderrunsInRealTime)
{
    podsim::setGeneratorRealTime(true);
    const podsim::CaptureModel before = podsim::captureModel();
    podsim::CaptureModel model = before;
    model.hostBytesPerSecond = 10e6;
    podsim::setCaptureModel(model);
    makePattern(2 * kBlock, counting);
    // The rate the host keeps up with is slow enough for a loaded machine
    // under a sanitizer to queue each write well before the pod takes it.
    for (const auto &[rate, broken] : {std::pair{17u, false}, std::pair{247u, true}}) {
        auto fresh = plug(static_cast<uint16_t>(rate));
        ASSERT_EQ(InitializeQVPodMirel(rate), 1);
        ASSERT_EQ(StartGenerate(rate, 0x80, pattern.data(), 2 * kBlock), 1);
        Status s = generateStatus();
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        while (s.running && s.status == 0 && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            s = generateStatus();
        }
        EXPECT_EQ(s.status != 0, broken) << "rate " << rate;
        StopGenerate();
        sim->unplug(fresh);
    }
    podsim::setCaptureModel(before);
}
