// Packet handlers on crafted blocks: ring bookkeeping, trigger arming,
// post-trigger count-down, odd ring sizes and the stream ring.
#include <gtest/gtest.h>

#include "capture/packet_handlers.h"
#include "capture/stream_ring.h"
#include "capture/unroll.h"
#include "ring_fixture.h"

namespace quelb {
namespace {

using testing::Ring;
using testing::streamBytes;

// The tests take B as one full transfer block; the comment in CountsDeliveredBytesAfterTheTrigger
// puts it at 65536 bytes.
constexpr uint32_t B = kBlockBytes;

// One completion's worth of a single byte value; n defaults to a whole block, so most tests
// deliver exactly B per call.
std::vector<uint8_t> filled(uint8_t value, uint32_t n = B) { return std::vector<uint8_t>(n, value); }

TEST(HandleCapturePacket, EarlyTriggerFillsTheRingAndStops)
{
    // A four-block ring whose single trigger step is met by the byte 0x07, asking for one block
    // after the trigger.
    Ring r(4 * B, false, B, {{0xFF, 0x07}});
    auto first = filled(0);
    first[100] = 0x07;
    HandleCapturePacket(*r.ls, first.data(), B);
    EXPECT_EQ(r.cs().triggered, 1);
    // The hit is at byte 100, and the position reads 101: one past the matching byte, as the later
    // tests also show.
    EXPECT_EQ(r.cs().triggerPosition, 101u);
    // An early trigger raises the requested B to 3 * B, which is the 4 * B ring less one block.
    EXPECT_EQ(r.cs().postTriggerTotal, 3 * B);
    // The trigger block plus these three fill the ring exactly, so running must drop after the
    // fourth block and not before.
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(r.cs().running, 1) << "block " << i;
        auto block = filled(static_cast<uint8_t>(i));
        HandleCapturePacket(*r.ls, block.data(), B);
    }
    EXPECT_EQ(r.cs().running, 0);
    // 4 * B bytes into a 4 * B ring wrap the write index to 0, with oldest still at 0 because
    // nothing was overwritten.
    EXPECT_EQ(r.write(), 0u);
    EXPECT_EQ(r.oldest(), 0u);
    EXPECT_EQ(r.ls->buffers.actualLength, 4 * B);
    // Block i lands at i * B, so the last block of value 3 starts at 3 * B.
    EXPECT_EQ(r.bytes[3 * B], 3);
    // Blocks after the stop request are ignored.
    auto late = filled(9);
    HandleCapturePacket(*r.ls, late.data(), B);
    EXPECT_EQ(r.bytes[0], 0);
}

// Ring of two blocks, no post-trigger part; three quiet blocks overwrite the first one before the
// trigger comes.
TEST(HandleCapturePacket, PostTriggerZeroOnAFullRingRunsUntilStopped)
{
    Ring r(2 * B, false, 0, {{0xFF, 0x07}});
    auto quiet = filled(0);
    for (int i = 0; i < 3; ++i)
        HandleCapturePacket(*r.ls, quiet.data(), B);
    // 3 * B written into 2 * B leaves write at B, and oldest has moved to 0.
    EXPECT_EQ(r.oldest(), 0u); // one block ahead of the write position
    auto hit = filled(0x07);
    HandleCapturePacket(*r.ls, hit.data(), B);
    EXPECT_EQ(r.cs().triggered, 1);
    EXPECT_EQ(r.cs().postTriggerLeft, 0u);
    // With nothing left to count down, no number of later blocks ends the capture; only a stop
    // would.
    for (int i = 0; i < 10; ++i)
        HandleCapturePacket(*r.ls, quiet.data(), B);
    EXPECT_EQ(r.cs().running, 1);
}

TEST(HandleCapturePacket, WrappedRingKeepsOldestOneBlockAhead)
{
    Ring r(4 * B, false, 0, {});
    // With no steps and a count of -1, no block triggers, so all six are stored as a plain ring.
    r.cs().triggerStepCount = -1;
    for (int i = 0; i < 6; ++i) {
        auto block = filled(static_cast<uint8_t>(i));
        HandleCapturePacket(*r.ls, block.data(), B);
    }
    // 6 * B mod 4 * B gives write 2 * B; oldest is one block further on, at 3 * B.
    EXPECT_EQ(r.write(), 2 * B);
    EXPECT_EQ(r.oldest(), 3 * B);
    UnrollCaptureBuffer(*r.ls);
    // Oldest intact block first; the block the next write would have taken
    // follows the newest one.
    const uint8_t order[] = {3, 4, 5, 2};
    for (int b = 0; b < 4; ++b)
        EXPECT_EQ(r.bytes[b * B], order[b]) << "block " << b;
}

// Rings of sizes that are not whole blocks: stores continue at the start,
// nothing lands past the end, and the unrolled ring is the newest data in order.
TEST(HandleCapturePacket, OddRingSizesStayInsideAndUnrollInOrder)
{
    // 65535 is one byte short of a block, 3 * B + 1000 ends mid-block, and 100 is far smaller than
    // a block, so each store must wrap inside a single call.
    for (uint32_t capacity : {65535u, 3 * B + 1000, 100u}) {
        Ring r(capacity, false, 0, {});
        r.cs().triggerStepCount = -1;
        uint64_t sent = 0;
        for (int i = 0; i < 5; ++i, sent += B) {
            auto block = streamBytes(sent, B);
            HandleCapturePacket(*r.ls, block.data(), B);
        }
        EXPECT_EQ(r.ls->buffers.actualLength, capacity);
        UnrollCaptureBuffer(*r.ls);
        // A ring longer than a block keeps the block ahead of the write position free.
        const uint32_t valid = capacity > B ? capacity - B : capacity;
        const auto expected = streamBytes(sent - valid, valid);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), r.bytes.begin())) << "capacity " << capacity;
    }
}

TEST(HandleCapturePacket16, OddRingAutoStopLeavesOneContinuousRecord)
{
    // The calibration capture: 1065535 samples, a trigger every sample meets
    // and a post-trigger part larger than the ring.
    const uint32_t capacity = 1065535;
    // A 16-bit ring stores two bytes per sample, so it spans 2 * capacity bytes; the trigger pair
    // is met by every sample.
    Ring r(capacity, true, 2 * 1114112, {{0x00, 0x00}});
    uint64_t sent = 0;
    int blocks = 0;
    // The 100-block cap turns a capture that never stops into a failed expectation instead of a
    // hang.
    while (r.cs().running && blocks < 100) {
        auto block = streamBytes(sent, B);
        HandleCapturePacket16(*r.ls, block.data(), B);
        sent += B;
        ++blocks;
    }
    EXPECT_EQ(r.cs().running, 0);
    // The first sample matches, and the position is one sample, two bytes, past it.
    EXPECT_EQ(r.cs().triggerPosition, 2u);
    UnrollCaptureBuffer16(*r.ls);
    const uint32_t ring = 2 * capacity;
    const auto expected = streamBytes(sent - ring, ring);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), r.bytes.begin()));
}

TEST(HandleExternalClockPacket, ShortBlocksSplitAtTheRingEnd)
{
    const uint32_t ring = 2 * B;
    Ring r(ring, false, B, {{0xFF, 0xFF}});
    uint64_t sent = 0;
    // 50000-byte deliveries never line up with the ring end.
    for (int i = 0; i < 7; ++i, sent += 50000) {
        auto block = streamBytes(sent, 50000);
        HandleExternalClockPacket(*r.ls, block.data(), 50000);
    }
    // A zero-length completion stores and counts nothing.
    auto none = filled(0xFF);
    HandleExternalClockPacket(*r.ls, none.data(), 0);
    EXPECT_EQ(r.write(), sent % ring);
    EXPECT_EQ(r.cs().triggered, 0);
    // Valid bytes run from oldest to write, taken modulo the ring because write may sit below
    // oldest.
    const uint32_t valid = (r.write() + ring - r.oldest()) % ring;
    EXPECT_GT(valid, ring / 2);
    UnrollCaptureBuffer(*r.ls);
    const auto expected = streamBytes(sent - valid, valid);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), r.bytes.begin()));
}

TEST(HandleExternalClockPacket, CountsDeliveredBytesAfterTheTrigger)
{
    Ring r(4 * B, false, B, {{0xFF, 0xFF}});
    auto hit = filled(0xFF, 1000);
    // The trigger is met at byte 0, so the position is 1.
    HandleExternalClockPacket(*r.ls, hit.data(), 1000);
    EXPECT_EQ(r.cs().triggered, 1);
    EXPECT_EQ(r.cs().triggerPosition, 1u);
    // Early trigger: the count grows to the free space less one block.
    EXPECT_EQ(r.cs().postTriggerLeft, 3 * B);
    auto part = filled(1, 30000);
    int deliveries = 0;
    // Left after k deliveries is 196608 - 30000 k: 166608, 136608, 106608, 76608, then 46608,
    // which falls below a block and ends the capture.
    while (r.cs().running && deliveries < 100) {
        HandleExternalClockPacket(*r.ls, part.data(), 30000);
        ++deliveries;
    }
    // Ends once fewer than a block of bytes is left: 196608 - 5 x 30000 < 65536.
    EXPECT_EQ(deliveries, 5);
    EXPECT_EQ(r.write(), 1000u + 5 * 30000);
}

TEST(HandleCapturePacket16, FirstPacketAndSpikeFilter)
{
    Ring r(2 * B, true, 0, {});
    r.cs().triggerStepCount = -1;
    // Both the first-packet flag and the spike filter act on this single block.
    r.cs().firstPacket = 1;
    r.cs().spikeFilter = 0x40;
    std::vector<uint8_t> block(B, 0);
    // Analog values sit in the odd byte of each two-byte sample.
    const uint8_t counts[] = {1, 2, 3, 4, 50, 50, 90, 50, 50};
    for (int i = 0; i < 9; ++i)
        block[2 * i + 1] = counts[i];
    HandleCapturePacket16(*r.ls, block.data(), B);
    // The four opening values and the lone 90 all come out as 50, and the first-packet flag is
    // cleared afterwards.
    const uint8_t expected[] = {50, 50, 50, 50, 50, 50, 50, 50, 50};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(r.bytes[2 * i + 1], expected[i]) << "sample " << i;
    EXPECT_EQ(r.cs().firstPacket, 0);
}

TEST(FilterAnalogSpikes, OneSampleSpikesOnly)
{
    struct Case { const char *name; std::vector<int> in, out; };
    const std::vector<Case> cases = {
        {"upward spike", {10, 10, 60, 10, 10}, {10, 10, 10, 10, 10}},
        {"downward spike", {90, 90, 20, 90, 90}, {90, 90, 90, 90, 90}},
        {"a step is kept", {10, 10, 60, 60, 60}, {10, 10, 60, 60, 60}},
        {"noise of one count is kept", {10, 11, 10, 9, 10}, {10, 11, 10, 9, 10}},
        {"first and last sample are not filtered", {90, 10, 10, 10, 90}, {90, 10, 10, 10, 90}},
        {"a ramp is kept", {10, 20, 30, 40, 50}, {10, 20, 30, 40, 50}},
    };
    for (const auto &c : cases) {
        std::vector<uint8_t> block;
        for (int v : c.in) {
            // The even byte of each pair is filler that the filter must leave as 0xAA.
            block.push_back(0xAA);
            block.push_back(static_cast<uint8_t>(v));
        }
        FilterAnalogSpikes(block.data(), static_cast<uint32_t>(block.size()));
        for (size_t i = 0; i < c.out.size(); ++i) {
            EXPECT_EQ(block[2 * i + 1], c.out[i]) << c.name << " sample " << i;
            EXPECT_EQ(block[2 * i], 0xAA) << c.name;
        }
    }
}

TEST(HandleCapturePacket16, PreFillHoldsTheSearchUntilThePreTriggerPartIsWritten)
{
    Ring r(2 * B, true, 2 * B, {{0x00, 0x00}});
    // The search waits until 2 * B bytes of pre-trigger data are in the ring.
    r.cs().preFillPending = 0x80;
    r.cs().preTriggerBytes = 2 * B;
    auto block = filled(0);
    HandleCapturePacket16(*r.ls, block.data(), B);
    EXPECT_EQ(r.cs().triggered, 0);
    EXPECT_EQ(r.cs().preFillPending, 0x80);
    // The second block completes the pre-trigger part and clears the flag; the trigger is still
    // not searched in it.
    HandleCapturePacket16(*r.ls, block.data(), B);
    EXPECT_EQ(r.cs().preFillPending, 0);
    EXPECT_EQ(r.cs().triggered, 0);
    HandleCapturePacket16(*r.ls, block.data(), B);
    // The first sample of the third block triggers: 2 * B bytes in, plus one sample.
    EXPECT_EQ(r.cs().triggered, 1);
    EXPECT_EQ(r.cs().triggerPosition, 2 * B + 2);
}

TEST(StreamRing, HoldsAtMost199BlocksThenDrops)
{
    // In streaming mode, blocks go to the stream ring, not to the one-block capture ring.
    Ring r(B, false, 0, {});
    r.cs().streamingMode = 1;
    r.cs().prepareStreamRing();
    for (uint32_t i = 0; i < 199; ++i) {
        auto block = filled(static_cast<uint8_t>(i));
        HandleCapturePacket(*r.ls, block.data(), B);
    }
    EXPECT_EQ(StreamBlocksWaiting(r.cs()), 199u);
    EXPECT_EQ(StreamSlotsFree(r.cs()), 0u);
    EXPECT_EQ(r.cs().streamOverflow, 0);
    auto dropped = filled(0xEE);
    // The ring's 199 slots are full, so the 200th block is dropped and raises the 0x80 overflow
    // flag.
    HandleCapturePacket(*r.ls, dropped.data(), B);
    EXPECT_EQ(r.cs().streamOverflow, 0x80);
    EXPECT_EQ(r.write(), 0u); // the capture buffer is not touched
    std::vector<uint8_t> out(B, 0x55);
    for (uint32_t i = 0; i < 199; ++i) {
        ASSERT_TRUE(PopStreamBlock(r.cs(), out.data()));
        // Blocks come out first in, first out; block i was filled with i, so its last byte tells
        // the order.
        EXPECT_EQ(out[B - 1], static_cast<uint8_t>(i));
    }
    out.assign(B, 0x55);
    // Popping an empty ring fails and leaves the output buffer as it was.
    EXPECT_FALSE(PopStreamBlock(r.cs(), out.data()));
    EXPECT_EQ(out[0], 0x55);
    // Counting stays right across the index wrap.
    for (int i = 0; i < 5; ++i)
        HandleCapturePacket(*r.ls, dropped.data(), B);
    EXPECT_EQ(StreamBlocksWaiting(r.cs()), 5u);
    EXPECT_EQ(StreamSlotsFree(r.cs()), 194u);
}

TEST(StreamRing, ExternalClockDeliversWholeBlocksOnly)
{
    Ring r(B, false, 0, {});
    r.cs().streamingMode = 1;
    r.cs().prepareStreamRing();
    uint64_t sent = 0;
    // Of the 140000 bytes delivered, two whole blocks (131072) are queued; the remaining 8928 wait
    // for more, and the zero-length delivery adds nothing.
    for (uint32_t n : {40000u, 0u, 40000u, 60000u}) {
        auto block = streamBytes(sent, B);
        HandleExternalClockPacket(*r.ls, block.data(), n);
        sent += n;
    }
    EXPECT_EQ(StreamBlocksWaiting(r.cs()), 2u);
    std::vector<uint8_t> out(B);
    for (uint64_t first : {uint64_t{0}, uint64_t{B}}) {
        ASSERT_TRUE(PopStreamBlock(r.cs(), out.data()));
        // Each popped block is consecutive stream bytes, so a block joined from two partial
        // deliveries keeps its order.
        EXPECT_EQ(out, streamBytes(first, B));
    }
}

} // namespace
} // namespace quelb
