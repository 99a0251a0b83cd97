// Rate tests on a scripted pod whose stream breaks above a rate ceiling,
// with the 5 s waits run on a fast clock.
#include <gtest/gtest.h>

#include "capture/capture_control.h"
#include "clock.h"
#include "fake_link.h"
#include "fast_clock.h"
#include "quelbpod/quelbpod.h"

namespace quelb {
namespace {

using testing::FakeLink;
using testing::FastClock;

// Each test runs on the scripted link and fast clock that SetUp installs, with the library's
// buffer pointers aimed at vectors the fixture owns, so a test can check that a rate test hands
// those same buffers back afterwards.
class RateTests : public ::testing::Test {
protected:
    FakeLink link;
    FastClock fast;
    std::vector<uint8_t> own = std::vector<uint8_t>(4 * 65536);
    std::vector<uint8_t> ownScope = std::vector<uint8_t>(4 * 65536);

    void SetUp() override
    {
        setCaptureLink(&link);
        setClock(&fast);
        state().buffers.bufferStart = own.data();
        state().buffers.scopeBufferStart = ownScope.data();
    }
    void TearDown() override
    {
        // The activity is stopped before the clock and link are uninstalled, so the stop still
        // runs against the fake link it is given.
        EXPECT_TRUE(StopRunningActivity(state(), link));
        setClock(nullptr);
        setCaptureLink(nullptr);
    }
};

TEST_F(RateTests, SpeedTestFindsTheFastestRateUnderTheCeiling)
{
    struct Case { double ceiling; int32_t expected; };
    for (const Case c : {Case{12.5, 127}, Case{100, 247}, Case{1.0, 17}, Case{0.5, 0}}) {
        link.ceilingMsps = c.ceiling;
        EXPECT_EQ(SpeedTest(), c.expected) << c.ceiling;
        // Case after case, the speed test must leave the fixture's buffer in place, capacity at
        // 65536 and its worker finished.
        EXPECT_EQ(state().buffers.bufferStart.load(), own.data());
        EXPECT_EQ(state().buffers.capacity.load(), 65536u);
        EXPECT_EQ(state().capture.threadFinished.load(), 1);
    }
}

TEST_F(RateTests, MixedSignalRateTests)
{
    link.ceilingMsps = 8;
    EXPECT_EQ(TestIt16(167), 0);
    EXPECT_EQ(TestIt16(87), 87);
    EXPECT_EQ(link.commands().back().front(), 7); // CH1
    EXPECT_EQ(SpeedTest16(), 87);
    EXPECT_EQ(state().buffers.bufferStart.load(), own.data());
    EXPECT_EQ(state().buffers.scopeBufferStart.load(), ownScope.data());
    // The mixed-signal test leaves capacity at 131072, twice what the logic-only speed test
    // leaves, and both buffer pointers restored.
    EXPECT_EQ(state().buffers.capacity.load(), 131072u);
}

TEST_F(RateTests, FailedStartReturnsAtOnce)
{
    // With the image refusing to load, neither start may sit through its long wait: under 1000 ms
    // of fast-clock time may pass across both calls.
    link.imageLoads = false;
    const uint32_t before = fast.tickMs();
    EXPECT_EQ(TestIt(247), 0);
    EXPECT_EQ(TestIt16(247), 0);
    EXPECT_LT(fast.tickMs() - before, 1000u);
    EXPECT_EQ(state().buffers.bufferStart.load(), own.data());
}

} // namespace
} // namespace quelb
