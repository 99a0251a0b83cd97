// Capture control through the exported calls, on a scripted pod link: start
// commands, the worker handshake, stops, unroll and split, streaming, and
// every fault path ending without a hang.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "capture/capture_control.h"
#include "clock.h"
#include "fake_link.h"
#include "fast_clock.h"
#include "quelbpod/quelbpod.h"

namespace quelb {
namespace {

using testing::FakeLink;
// Every size below is a whole number of kBlockBytes blocks, so a 4 * B buffer is a four-block ring
// and a post-trigger length of 2 * B means two blocks.
constexpr uint32_t B = kBlockBytes;

// Holds the seven values that CaptureStatus writes through its pointers, plus its return code;
// tests compare that code with the pod's stream status or expect it to be nonzero after a fault.
struct Status {
    uint8_t pod = 0, running = 0, triggered = 0, percent = 0;
    int32_t oldest = 0, write = 0, trigger = 0;
    int32_t result = 0;
};

// Takes a fresh reading on each call, so tests call it again after a stop, since unrolling changes
// oldest, write and trigger.
Status status()
{
    Status s;
    s.result = CaptureStatus(&s.pod, &s.running, &s.triggered, &s.oldest, &s.write, &s.trigger, &s.percent);
    return s;
}

// Polls (in real time, bounded) until the condition holds.
template <class Condition>
bool eventually(Condition condition, int ms = 5000)
{
    // Each pass sleeps about 1 ms, so the default bound is roughly five seconds of real time. The
    // check after the loop gives the condition one last chance.
    for (int i = 0; i < ms; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
}

// Each test gets a new FakeLink as the capture link, and bufferStart points at this fixture's
// buffer; later tests compare against that pointer to show that a refused start or an average left
// it unchanged.
class CaptureControl : public ::testing::Test {
protected:
    FakeLink link;
    std::vector<uint8_t> buffer = std::vector<uint8_t>(4 * B);

    void SetUp() override
    {
        setCaptureLink(&link);
        state().buffers.bufferStart = buffer.data();
    }
    void TearDown() override
    {
        // Stopping before the link is cleared ends any capture a test left running while its
        // worker can still reach this link. It must succeed even after the test already stopped.
        EXPECT_TRUE(StopRunningActivity(state(), link));
        setCaptureLink(nullptr);
    }
    // Checked right after a stop call, to show that the call waited for the worker thread.
    bool finished() const { return state().capture.threadFinished.load() == 1; }
    // With an empty pairs vector and steps -1, this is the untriggered start used throughout. The
    // capacity is always the whole four-block buffer.
    int32_t startLogic(uint32_t rate, uint32_t selector, std::vector<uint8_t> pairs, int32_t steps,
                       uint32_t post = 0)
    {
        return StartCapture(rate, selector, pairs.data(), steps, buffer.data(), 4 * B, post);
    }
};

TEST_F(CaptureControl, StartBlocksAndImagesPerRateAndSelector)
{
    // In every case the start block's second byte is ClockDivisor of the rate, e.g. 37 gives 15
    // and the unlisted 99 gives 1. Only selectors 1, 4 and 9 expect StopCapture to end with the
    // stop block {0x00, 0x01}.
    struct Case { uint32_t rate, selector; int image; std::vector<uint8_t> start; bool stopBlock; };
    const std::vector<Case> cases = {
        {247, 2, 1, {0x01, 1}, false}, {37, 2, 1, {0x01, 15}, false}, {17, 2, 1, {0x01, 47}, false},
        {99, 2, 1, {0x01, 1}, false},  {87, 1, 2, {0x01, 5}, true},   {127, 4, 3, {0x01, 3}, true},
        {27, 9, 8, {0x01, 23}, true},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(startLogic(c.rate, c.selector, {}, -1), 1) << c.rate << "/" << c.selector;
        EXPECT_EQ(link.images().back(), c.image);
        EXPECT_EQ(link.commands().back(), c.start);
        EXPECT_EQ(StopCapture(), 1);
        EXPECT_TRUE(finished());
        const bool stopSent = link.commands().back() == std::vector<uint8_t>{0x00, 0x01};
        EXPECT_EQ(stopSent, c.stopBlock) << c.selector;
    }
}

TEST_F(CaptureControl, RefusedStartsChangeNothing)
{
    // Sized for 513 two-byte steps, so the 513-step case is refused for its count and not for a
    // short array.
    std::vector<uint8_t> pairs(2 * 513);
    struct Case { const char *name; uint32_t selector; int32_t steps; uint32_t capacity; };
    for (const Case c : {Case{"selector 0", 0, -1, 4 * B}, Case{"selector 3", 3, -1, 4 * B},
                         Case{"selector 10", 10, -1, 4 * B}, Case{"capacity 0", 2, -1, 0},
                         Case{"513 steps", 2, 513, 4 * B}, Case{"steps -2", 2, -2, 4 * B}})
        EXPECT_EQ(StartCapture(247, c.selector, pairs.data(), c.steps, buffer.data(), c.capacity, 0), 0) << c.name;
    // No image was loaded, so every refusal came before the pod was touched.
    EXPECT_TRUE(link.images().empty());

    ASSERT_EQ(startLogic(247, 2, {}, -1), 1);
    // While a capture runs, a second start of either kind must send nothing and must keep the
    // running capture's buffer pointer and capacity.
    const auto commands = link.commands().size();
    std::vector<uint8_t> other(B);
    EXPECT_EQ(StartCapture(247, 2, nullptr, -1, other.data(), B, 0), 0);
    EXPECT_EQ(StartCapture16Bit(3, 0, 128, 247, 2, nullptr, -1, other.data(), other.data(), B / 2, 0), 0);
    EXPECT_EQ(link.commands().size(), commands);
    EXPECT_EQ(state().buffers.bufferStart.load(), buffer.data());
    EXPECT_EQ(state().buffers.capacity.load(), 4 * B);
    StopCapture();
}

TEST_F(CaptureControl, TriggeredCaptureEndsByItselfAndUnrolls)
{
    // A marker byte at sample X (the counter never reaches 0xFF) in block 6
    // of a 4-block ring; two blocks after the trigger block end the capture.
    const uint64_t x = 6 * uint64_t{B} + 1000;
    // The counter k % 251 never exceeds 250, so 0xFF occurs only at sample x, and the single step
    // {0xFF, 0xFF} can match nothing else.
    link.source = [x](uint64_t k) { return k == x ? uint8_t{0xFF} : static_cast<uint8_t>(k % 251); };
    // The trigger lands in block 6, and post-trigger 2 * B lets blocks 7 and 8 fill, so the ring
    // ends holding samples 5B to 9B - 1.
    ASSERT_EQ(startLogic(247, 2, {0xFF, 0xFF}, 1, 2 * B), 1);
    ASSERT_TRUE(eventually([] { return status().running == 0; }));
    const Status s = status();
    EXPECT_EQ(s.pod, 0);
    EXPECT_EQ(s.triggered, 1);
    EXPECT_EQ(s.percent, 100);
    EXPECT_EQ(StopCapture(), 1);
    // The marker sits at index x - 5B = B + 1000 of the unrolled buffer, and the trigger reports
    // one past it: B + 1001.
    EXPECT_EQ(status().trigger, static_cast<int32_t>(x + 1 - 5 * uint64_t{B}));
    EXPECT_EQ(status().write, static_cast<int32_t>(4 * B));
    EXPECT_EQ(status().oldest, 0);
    for (uint32_t i = 0; i < 4 * B; ++i)
        ASSERT_EQ(buffer[i], link.source(5 * uint64_t{B} + i)) << i;
}

TEST_F(CaptureControl, UserStopOfAWrappedRingGivesTheOldestFirst)
{
    ASSERT_EQ(startLogic(247, 2, {}, -1), 1);
    // A nonzero oldest index means the writer has wrapped and overwritten block 0.
    ASSERT_TRUE(eventually([] { return status().oldest != 0; }));
    EXPECT_EQ(status().running, 1);
    EXPECT_EQ(StopCapture(), 1);
    EXPECT_EQ(status().oldest, 0);
    // Continuous up to the block that the next write would have taken.
    for (uint32_t i = 0; i + 1 < 3 * B; ++i)
        ASSERT_EQ(buffer[i + 1], (buffer[i] + 1) % 251) << i;
}

TEST_F(CaptureControl, PodNeverReadyGivesUpAfterTwoSeconds)
{
    // Time advances only when the library sleeps, so the readiness wait costs no real time and its
    // length is exact.
    struct VirtualClock final : Clock {
        std::atomic<uint32_t> now{0};
        uint32_t tickMs() override { return now; }
        void sleepMs(uint32_t ms) override { now += ms; }
    } virtualClock;
    setClock(&virtualClock);
    link.ready = false;
    EXPECT_EQ(startLogic(247, 2, {}, -1), 0);
    // The wait must have slept at least 2000 ms and given up before 2600 ms.
    EXPECT_GE(virtualClock.now.load(), 2000u);
    EXPECT_LT(virtualClock.now.load(), 2600u);
    EXPECT_TRUE(finished());
    EXPECT_EQ(state().capture.running.load(), 0);
    EXPECT_NE(status().result, 0);
    const uint32_t before = virtualClock.now;
    EXPECT_EQ(StopCapture16(), 1); // no worker: returns at once
    EXPECT_LT(virtualClock.now - before, 10u);
    setClock(nullptr);

    // With the pod ready but the image load failing, the start is refused as well and the worker
    // still finishes.
    link.ready = true;
    link.imageLoads = false;
    EXPECT_EQ(startLogic(247, 2, {}, -1), 0);
    EXPECT_TRUE(finished());
}

TEST_F(CaptureControl, UnplugMidCaptureEndsEveryLoop)
{
    ASSERT_EQ(startLogic(247, 2, {}, -1), 1);
    // More than 8B delivered means the four-block ring has wrapped at least twice before the
    // unplug.
    ASSERT_TRUE(eventually([this] { return link.bytesDelivered() > 8 * B; }));
    link.unplug();
    EXPECT_NE(status().result, 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(StopCapture(), 1);
    EXPECT_TRUE(finished());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

TEST_F(CaptureControl, OverdueReadsAbortTheQueueAndTheCaptureGoesOn)
{
    // Reads hang while stall is set. The capture must drop the overdue reads, report the pod's
    // 0x03, keep running, and deliver again once the stall clears.
    link.stall = true;
    link.streamStatus = 0x03; // the pod reports the broken stream
    ASSERT_EQ(startLogic(247, 2, {}, -1), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(status().running, 1);
    EXPECT_EQ(status().result, 0x03);
    link.stall = false;
    ASSERT_TRUE(eventually([this] { return link.bytesDelivered() > 2 * B; }));
    EXPECT_EQ(StopCapture(), 1);
    EXPECT_TRUE(finished());
}

TEST_F(CaptureControl, StopRunningActivityStopsWithoutUnrolling)
{
    ASSERT_EQ(startLogic(247, 2, {}, -1), 1);
    ASSERT_TRUE(eventually([] { return status().oldest != 0; }));
    EXPECT_TRUE(StopRunningActivity(state(), captureLink()));
    EXPECT_TRUE(finished());
    // Because the ring wrapped, only a stop without unroll can leave write below 4B.
    EXPECT_LT(status().write, static_cast<int32_t>(4 * B)); // an unroll would make it 4 blocks
}

TEST_F(CaptureControl, ExternalClockShortAndEmptyDeliveries)
{
    // Read 3 comes back short (later reads ask that much), reads 5 and 9 empty.
    link.deliver = [](uint64_t r, uint32_t asked) -> uint32_t {
        if (r == 3)
            return 1000;
        return r == 5 || r == 9 ? 0 : asked;
    };
    // The marker is at byte 3B + 77. Capacity 2 * B with post-trigger B makes a two-block ring
    // that must stop on its own after the trigger.
    const uint64_t x = 3 * uint64_t{B} + 77;
    link.source = [x](uint64_t k) { return k == x ? uint8_t{0xFF} : static_cast<uint8_t>(k % 251); };
    // With selector 6, unlike selector 2, the stop sends the stop block checked below.
    ASSERT_EQ(StartCapture(247, 6, std::vector<uint8_t>{0xFF, 0xFF}.data(), 1, buffer.data(), 2 * B, B), 1);
    ASSERT_TRUE(eventually([] { return status().running == 0; }));
    EXPECT_EQ(status().triggered, 1);
    EXPECT_EQ(StopCapture(), 1);
    EXPECT_EQ(link.commands().back(), (std::vector<uint8_t>{0x00, 0x01}));
    // Ended by itself: the ring holds the newest bytes in order.
    const int32_t trigger = status().trigger;
    ASSERT_GT(trigger, 0);
    EXPECT_EQ(buffer[trigger - 1], 0xFF);
    int32_t breaks = 0;
    for (int32_t i = 0; i + 1 < static_cast<int32_t>(2 * B); ++i) {
        // The two pairs touching the marker byte break the counter by design and are skipped. Any
        // other break would mean a short or empty read lost or repeated bytes.
        const bool aroundMarker = i + 1 == trigger - 1 || i == trigger - 1;
        if (!aroundMarker && buffer[i + 1] != (buffer[i] + 1) % 251) {
            ++breaks;
        }
    }
    EXPECT_EQ(breaks, 0);
}

TEST_F(CaptureControl, StreamingFillsTheRingAndReportsTheDrop)
{
    ASSERT_EQ(StartStreamingCapture(247, 2, nullptr, -1, buffer.data(), 4 * B, 0), 1);
    // With no reader the queue fills to 199 blocks; after that, further blocks are dropped and
    // streamOverflow is set.
    ASSERT_TRUE(eventually([] { return StreamBufferCount() == 199; }));
    ASSERT_TRUE(eventually([] { return state().capture.streamOverflow.load() != 0; }));
    EXPECT_EQ(StreamBuffersLeft(), 0u);
    EXPECT_EQ(StopStream(), 1);
    // Reading the overflow flag clears it, so the second call returns 0.
    EXPECT_EQ(StreamBufferOverflow(), 1);
    EXPECT_EQ(StreamBufferOverflow(), 0);
    std::vector<uint8_t> block(B);
    ASSERT_EQ(GetNextStreamBuffer(block.data()), 1);
    // The first queued block still holds samples 0 to B - 1: the drop kept the oldest blocks.
    for (uint32_t i = 0; i < B; ++i)
        ASSERT_EQ(block[i], i % 251);
    EXPECT_EQ(StreamBufferCount(), 198u);
    EXPECT_EQ(StreamBuffersLeft(), 1u);
    EXPECT_EQ(status().write, 0); // nothing went into the capture buffer
}

// Mixed-signal: logic byte = sample mod 256, analog 100 with an edge to 200
// at sample F; rising edge at level 128 fires there.
TEST_F(CaptureControl, MixedSignalEdgeSplitAndTriggerPosition)
{
    // Each sample is two bytes, logic then analog, so sample f starts at byte 3B + 1000, in block
    // 3. The analog byte is 200 for samples f to f + 9.
    const uint64_t f = 3 * uint64_t{B} / 2 + 500; // in block 3 of a 4-block ring
    link.source = [f](uint64_t k) {
        const uint64_t sample = k / 2;
        return k % 2 == 0 ? static_cast<uint8_t>(sample) : sample >= f && sample < f + 10 ? uint8_t{200} : uint8_t{100};
    };
    std::vector<uint8_t> samples16(4 * B), scope(2 * B);
    uint8_t anyLogic[] = {0x00, 0x00};
    // Level 128 lies between 100 and 200, so the rising edge fires at sample f. The start block's
    // 2 is ClockDivisor(167).
    ASSERT_EQ(StartCapture16Bit(3, 1, 128, 167, 2, anyLogic, 1, samples16.data(), scope.data(), 2 * B, B), 1);
    EXPECT_EQ(link.commands().back(), (std::vector<uint8_t>{0x07, 2}));
    ASSERT_TRUE(eventually([] { return status().running == 0; }));
    EXPECT_EQ(StopCapture16(), 1);
    const int32_t trigger = status().trigger;
    // The trigger names the sample 4 before the one where the edge fired.
    EXPECT_EQ(scope[trigger + 4], 200);
    EXPECT_EQ(scope[trigger + 3], 100);
    // samples16 receives only the logic bytes (sample mod 256), so neighbours step by one,
    // wrapping through the cast.
    for (uint32_t i = 0; i + 1 < 2 * B; ++i)
        ASSERT_EQ(samples16[i + 1], static_cast<uint8_t>(samples16[i] + 1)) << i;
    // Counts samples: 2B, the capacity passed to the start.
    EXPECT_EQ(state().buffers.actualLength.load(), 2 * B);

    // A second stop, or a logic stop, changes nothing.
    const auto logic = samples16;
    const auto analog = scope;
    EXPECT_EQ(StopCapture16(), 1);
    EXPECT_EQ(StopCapture(), 1);
    EXPECT_EQ(samples16, logic);
    EXPECT_EQ(scope, analog);
    EXPECT_EQ(status().trigger, trigger);
}

TEST_F(CaptureControl, MixedStartBlocksAndSpikeFilter)
{
    std::vector<uint8_t> samples16(2 * B), scope(B);
    struct Case { bool mso; uint32_t channel; uint8_t command; bool spike; };
    for (const Case c : {Case{false, 3, 7, false}, Case{false, 2, 5, false}, Case{true, 1, 7, true}}) {
        // Both start calls share one signature, so a single pointer runs each case. Only the MSO
        // start sets the spike filter.
        auto start = c.mso ? StartCaptureMSO : StartCapture16Bit;
        ASSERT_EQ(start(c.channel, 0, 0, 47, 2, nullptr, -1, samples16.data(), scope.data(), B, 0), 1);
        // 11 is ClockDivisor(47). The first byte follows the channel: 3 and MSO channel 1 give 7,
        // and 2 gives 5.
        EXPECT_EQ(link.commands().back(), (std::vector<uint8_t>{c.command, 11}));
        EXPECT_EQ(state().capture.spikeFilter != 0, c.spike);
        EXPECT_EQ(StopCapture16(), 1);
    }
}

TEST_F(CaptureControl, BufferCallsStopTheRunningCaptureFirst)
{
    uint8_t *made = MakeBuffer(4 * B);
    ASSERT_NE(made, nullptr);
    // The block from MakeBuffer holds 4B, so a capacity of 8B on it is refused.
    EXPECT_EQ(StartCapture(247, 2, nullptr, -1, made, 8 * B, 0), 0); // more than the block holds
    ASSERT_EQ(StartCapture(247, 2, nullptr, -1, made, 4 * B, 0), 1);
    ASSERT_TRUE(eventually([] { return status().oldest != 0; }));
    EXPECT_EQ(DeleteBuffer(made), 1); // a write after this would be a use after free
    // finished() right after DeleteBuffer shows that the worker had ended before the block was
    // freed.
    EXPECT_TRUE(finished());

    ASSERT_EQ(startLogic(247, 2, {}, -1), 1);
    // Making a buffer also stops a running capture, even one writing into the fixture's own
    // vector.
    uint8_t *other = MakeBuffer(B);
    EXPECT_TRUE(finished());
    DeleteBuffer(other);
}

TEST_F(CaptureControl, AnalogAverageOfEachChannelWithItsCalibration)
{
    testing::FastClock fast;
    setClock(&fast);
    // Every analog byte is 130, so channel 1's mean count is 130, returned shifted left by 20.
    link.source = [](uint64_t k) { return k % 2 == 0 ? uint8_t{0x55} : uint8_t{130}; };
    EXPECT_EQ(GetAnalogAverageCount(1), 130u << 20);
    EXPECT_EQ(link.commands().back(), (std::vector<uint8_t>{0x07, 47}));
    // CH2 with its offset at 130 counts: 130 reads as 0 V, count 128.
    link.eeprom[108 + 3] = 0x82;
    EXPECT_EQ(GetAnalogAverageCount(2), 128u << 20);
    EXPECT_EQ(link.commands().back(), (std::vector<uint8_t>{0x05, 47}));
    // The current buffers are the ones from before, not the freed blocks.
    EXPECT_EQ(state().buffers.bufferStart.load(), buffer.data());
    // Channel 3 returns 0, as does a call whose image fails to load.
    EXPECT_EQ(GetAnalogAverageCount(3), 0u);
    link.imageLoads = false;
    EXPECT_EQ(GetAnalogAverageCount(1), 0u);
    setClock(nullptr);
}

TEST(CaptureStatusPercent, ClampedAndZeroBeforeTheTrigger)
{
    FakeLink link;
    struct Case { uint8_t triggered; uint32_t total, left; uint8_t percent; };
    // Half the post-trigger bytes left gives 50, and nothing left gives 100. No trigger, a zero
    // total, or a left count above the total each give 0.
    for (const Case c : {Case{1, 262144, 131072, 50}, Case{0, 262144, 131072, 0}, Case{1, 0, 0, 0},
                         Case{1, 65536, 0xFFFF0000u, 0}, Case{1, 196608, 0, 100}}) {
        // A new LibraryState for each case, read directly with no capture running.
        LibraryState ls;
        ls.capture.triggered = c.triggered;
        ls.capture.postTriggerTotal = c.total;
        ls.capture.postTriggerLeft = c.left;
        CaptureStatusValues v{};
        ReadCaptureStatus(ls, link, v);
        EXPECT_EQ(v.percent, c.percent) << c.total << "/" << c.left;
    }
}

TEST(ClockDivisor, EachRateCodeGivesItsDivisorAndAnyOtherCodeOne)
{
    // Nine codes map to their own divisor; any other value gives 1. That includes 0x100 + 17,
    // whose low byte alone would match 17.
    const struct { uint32_t code; uint8_t divisor; } cases[] = {
        {247, 1}, {167, 2}, {127, 3}, {87, 5}, {67, 7},   {47, 11},        {37, 15},
        {27, 23}, {17, 47}, {0, 1},   {99, 1}, {248, 1}, {0x100 + 17, 1}, {0xFFFFFFFFu, 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ClockDivisor(c.code), c.divisor) << c.code;
}

TEST(StopCapture16Position, HalvedAndMovedBackInAnalogModes)
{
    FakeLink link;
    struct Case { uint8_t mode; uint32_t bytes; uint32_t sample; };
    // In modes 1 and 2 the byte count becomes samples moved back: 1003 bytes, 501 whole samples,
    // yields 496, five fewer. 7 bytes, fewer than five samples, yields 0. Mode 0 only halves, 1004
    // to 502.
    for (const Case c : {Case{1, 1003, 496}, Case{2, 7, 0}, Case{0, 1004, 502}}) {
        LibraryState ls;
        std::vector<uint8_t> samples16(2 * B), scope(B);
        ls.buffers.bufferStart = samples16.data();
        ls.buffers.scopeBufferStart = scope.data();
        // The capacity is B samples, matching two-byte samples16 of 2B and one-byte scope of B.
        ls.buffers.capacity = B;
        ls.capture.layout = RingLayout::Mixed;
        ls.capture.analogTriggerMode = c.mode;
        ls.capture.triggerPosition = c.bytes;
        StopMixedCapture(ls, link);
        EXPECT_EQ(ls.capture.triggerPosition.load(), c.sample) << c.bytes;
    }
}

} // namespace
} // namespace quelb
