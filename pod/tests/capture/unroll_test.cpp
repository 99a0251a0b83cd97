// Unrolling the ring into a linear buffer and splitting mixed-signal samples.
#include <gtest/gtest.h>

#include <algorithm>

#include "capture/unroll.h"
#include "ring_fixture.h"

namespace quelb {
namespace {

using testing::Ring;
constexpr uint32_t B = kBlockBytes;

// Byte i gets its block number times 16 plus its offset in the block mod 7. Byte 5 of whatever
// block lands at slot b then shows which block it came from.
void markBlocks(Ring &r)
{
    for (size_t i = 0; i < r.bytes.size(); ++i)
        r.bytes[i] = static_cast<uint8_t>(i / B * 16 + i % B % 7);
}

TEST(UnrollCaptureBuffer, FourBlocksFromOldest65536)
{
    struct Case { uint32_t trigger, expected; };
    // With block 1 oldest, positions at or past it drop by B and earlier ones rise by 3B. So 10
    // becomes 196618, 131072 becomes 65536, and the ring's end 4B becomes 3B.
    for (const Case c : {Case{10, 196618}, Case{131072, 65536}, Case{4 * B, 3 * B}}) {
        Ring r(4 * B, false, 0, {});
        markBlocks(r);
        r.cs().oldestIndex = B;
        r.cs().writeIndex = 0;
        r.cs().triggerPosition = c.trigger;
        UnrollCaptureBuffer(*r.ls);
        EXPECT_EQ(r.cs().triggerPosition, c.expected);
        EXPECT_EQ(r.write(), 4 * B);
        EXPECT_EQ(r.oldest(), 0u);
        const uint8_t order[] = {1, 2, 3, 0};
        for (uint32_t b = 0; b < 4; ++b)
            EXPECT_EQ(r.bytes[b * B + 5], order[b] * 16 + 5) << "block " << b;
    }
}

TEST(UnrollCaptureBuffer, OldestZeroChangesNothing)
{
    Ring r(4 * B, false, 0, {});
    markBlocks(r);
    const auto before = r.bytes;
    r.cs().writeIndex = 2 * B;
    r.cs().triggerPosition = 77;
    UnrollCaptureBuffer(*r.ls);
    EXPECT_EQ(r.bytes, before);
    EXPECT_EQ(r.write(), 2 * B);
    EXPECT_EQ(r.cs().triggerPosition, 77u);
}

TEST(UnrollCaptureBuffer, EveryRotationMatchesAPlainRotate)
{
    // Block counts with one and with several permutation cycles.
    for (uint32_t blocks : {1u, 5u, 6u, 12u}) {
        for (uint32_t k = 1; k < blocks; ++k) {
            // k covers every nonzero oldest block; with a single block the loop does not run.
            Ring r(blocks * B, false, 0, {});
            markBlocks(r);
            auto expected = r.bytes;
            std::rotate(expected.begin(), expected.begin() + size_t{k} * B, expected.end());
            r.cs().oldestIndex = k * B;
            UnrollCaptureBuffer(*r.ls);
            EXPECT_EQ(r.bytes, expected) << blocks << " blocks, k " << k;
        }
    }
}

TEST(UnrollCaptureBuffer16, TwoByteRingAndSplit)
{
    Ring r(2 * B, true, 0, {}); // 4 blocks of two-byte samples
    for (size_t i = 0; i < r.bytes.size(); i += 2) {
        const size_t sample = i / 2;
        r.bytes[i] = static_cast<uint8_t>(sample % 253);        // logic
        r.bytes[i + 1] = static_cast<uint8_t>(sample % 241);    // analog
    }
    // Here oldestIndex and triggerPosition are byte offsets. 3B bytes is sample 3B/2, so the
    // unrolled ring starts there and the trigger moves to 6.
    r.cs().oldestIndex = 3 * B;
    r.cs().triggerPosition = 3 * B + 6;
    UnrollCaptureBuffer16(*r.ls);
    EXPECT_EQ(r.cs().triggerPosition, 6u);
    EXPECT_EQ(r.write(), 4 * B);
    std::vector<uint8_t> scope(2 * B);
    // Split on its own, the logic bytes fill the front of the ring and the analog bytes fill
    // scope. The moduli differ (253 and 241), so a swapped or shifted byte shows.
    SplitMixedSamples(r.bytes.data(), scope.data(), 2 * B);
    const size_t firstSample = 3 * B / 2;
    for (size_t i = 0; i < 2 * B; ++i) {
        const size_t sample = (firstSample + i) % (2 * B);
        ASSERT_EQ(r.bytes[i], sample % 253) << i;
        ASSERT_EQ(scope[i], sample % 241) << i;
    }
}

} // namespace
} // namespace quelb
