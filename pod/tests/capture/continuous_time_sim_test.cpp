// The simulated pod's outside world: sources of known slope filled in runs,
// continuous time across captures, and firmware downloads under a stream.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <numbers>
#include <thread>

#include "clock.h"
#include "fast_sim_fixture.h"

namespace quelb {
namespace {

constexpr uint32_t B = 65536;

uint8_t running()
{
    uint8_t value = 0;
    CaptureStatus(nullptr, &value, nullptr, nullptr, nullptr, nullptr, nullptr);
    return value;
}

bool ended()
{
    for (int i = 0; i < 20000 && running() != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return running() == 0;
}

// The library's time moves only by what it sleeps (each sleep lasts as long
// in real time) and by what a test skips: pod time in continuous time then
// depends on neither the machine's speed nor its load.
class VirtualClock final : public Clock {
public:
    explicit VirtualClock(uint32_t startMs) : ms_(startMs) {}
    uint32_t tickMs() override { return ms_; }
    void sleepMs(uint32_t ms) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        ms_ += ms;
    }
    void skipMs(uint32_t ms) { ms_ += ms; }

private:
    std::atomic<uint32_t> ms_;
};

class OutsideWorld : public FastCaptureSim {
protected:
    // One CH1 capture of B samples at 4 Msps, its analog counts.
    std::vector<uint8_t> captureCh1()
    {
        std::vector<uint8_t> samples16(2 * B), scope(B);
        uint8_t pairs[8] = {};
        EXPECT_EQ(StartCapture16Bit(3, 0, 0, 47, 2, pairs, 4, samples16.data(), scope.data(), B, 2 * B), 1);
        EXPECT_TRUE(ended());
        EXPECT_EQ(StopCapture16(), 1);
        return scope;
    }
};

TEST_F(OutsideWorld, SourcesOfKnownSlopeReadAsWhenSampledOneByOne)
{
    podsim::CaptureModel model = podsim::captureModel();
    model.analogGain[0] = 1.1;
    model.analogZeroVolts[0] = 0.2;
    podsim::setCaptureModel(model);
    const struct { const char *name; std::shared_ptr<podsim::AnalogSource> sloped; std::function<double(double)> plain; } cases[] = {
        {"sine", podsim::sineVolts(5, 1000), [](double t) { return 5 * std::sin(2 * std::numbers::pi * 1000 * t); }},
        {"slow sine", podsim::sineVolts(5, 0.5, 1), [](double t) { return 1 + 5 * std::sin(2 * std::numbers::pi * 0.5 * t); }},
        {"ramp", podsim::rampWave(-10, 10, 1e-3), [](double t) { return -10 + 20 * std::fmod(t / 1e-3, 1.0); }},
        {"dc", podsim::dcVolts(-3.3), [](double) { return -3.3; }},
    };
    for (const auto &c : cases) {
        pod->setAnalog(0, c.sloped);
        const auto runs = captureCh1();
        pod->setAnalog(0, podsim::analogFunction(c.plain));
        const auto oneByOne = captureCh1();
        EXPECT_EQ(runs, oneByOne) << c.name;
    }
}

TEST_F(OutsideWorld, ContinuousTimeRunsOnWhileIdleAndCapturesReadTheSourcesThen)
{
    // Kept beyond the test: the pod's pacing thread may still read it.
    // It starts where the library's clock stands, so pod time runs on from there.
    static VirtualClock virtualTime(clock().tickMs());
    setClock(&virtualTime);
    podsim::CaptureModel model = podsim::captureModel();
    model.continuousTime = true;
    podsim::setCaptureModel(model);
    pod->setAnalog(0, podsim::rampWave(-10, 10, 1000)); // 0.02 V a second
    const auto average = [](const std::vector<uint8_t> &scope) {
        double sum = 0;
        for (uint8_t count : scope)
            sum += count;
        return sum / static_cast<double>(scope.size());
    };
    virtualTime.skipMs(500000); // idle: the ramp moves on to about 0 V
    EXPECT_NEAR(average(captureCh1()), podsim::analogCount(0.0), 1);
    virtualTime.skipMs(250000);
    EXPECT_NEAR(average(captureCh1()), podsim::analogCount(5.0), 1);
    SetMode(0); // after the captures: no stream to break
    EXPECT_TRUE(pod->downloadsDuringStream().empty());

    // A firmware switch while the host still reads a capture is listed: one
    // in real time that waits for a rising edge that never comes.
    model.pacing = podsim::Pacing::RealTime;
    model.fifoBytes = 1u << 26; // a slow reader (a sanitizer's) never breaks it
    podsim::setCaptureModel(model);
    std::vector<uint8_t> samples16(2 * B), scope(B);
    uint8_t pairs[2] = {};
    ASSERT_EQ(StartCapture16Bit(3, 1, 250, 47, 2, pairs, 1, samples16.data(), scope.data(), B, B), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(running(), 1);
    SetMode(0);
    const auto downloads = pod->downloadsDuringStream();
    ASSERT_EQ(downloads.size(), 1u);
    EXPECT_EQ(downloads[0].streaming.kind, firmware::ImageKind::MixedSignal);
    StopCapture16();
    setClock(nullptr);
}

} // namespace
} // namespace quelb
