/*
 * Tests the generator's start command, the pattern feeder and the loop window. startCommand(rate,
 * flags) gives an optional 33-byte command; the tests compare it whole against tables and also
 * check its two rate bytes. PatternFeeder fills kBlockSize blocks from a pattern and shares a
 * GenerationProgress with the test, and only the test's confirm calls move the progress forward.
 * LoopWindow repeats the first length samples of a pattern across blocks, and another thread may
 * change that length while it fills.
 */
#include "generator/feeders.h"
#include "generator/waveforms.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>
#include <vector>

namespace {

using namespace quelb::generator;

using Bytes = std::vector<uint8_t>;

// An absent command becomes an empty vector, so a refused case fails the comparison with a
// readable message instead of dereferencing an empty optional.
Bytes commandBytes(uint32_t rate, uint8_t flags)
{
    const auto command = startCommand(rate, flags);
    return command ? Bytes(command->begin(), command->end()) : Bytes{};
}

TEST(GeneratorStartCommand, CarriesTheTableForRateClkEdgeAndCondition)
{
    struct Case {
        uint32_t rate;
        uint8_t flags;
        Bytes expected;
    };
    // Each row holds the full 33 bytes expected for one rate and flags pair; the test below picks
    // out bytes 5 and 6 on their own.
    const Case cases[] = {
        {27, 0x81, {0x01, 0x22, 0x01, 0x13, 0x23, 0x0B, 0x0C, 0x3C, 0x07, 0x03, 0x02, 0x03, 0x03, 0x02, 0x02, 0x07,
                    0x00, 0xE3, 0xE3, 0xE3, 0xE3, 0xE3, 0xE0, 0xE2, 0xE3, 0x3F, 0x47, 0x00, 0x00, 0x00, 0x00, 0x36,
                    0x3F}},
        {247, 0x04, {0x01, 0x2A, 0x01, 0x15, 0x01, 0x01, 0x01, 0x3D, 0x07, 0x03, 0x02, 0x03, 0x02, 0x02, 0x02, 0x07,
                     0x00, 0xE1, 0xE1, 0xE1, 0xE1, 0xE1, 0xE2, 0xE0, 0xE1, 0x3F, 0x47, 0x00, 0x00, 0x00, 0x00, 0x36,
                     0x3F}},
        {247, 0x82, {0x01, 0x2A, 0x01, 0x1A, 0x1D, 0x01, 0x01, 0x3D, 0x07, 0x03, 0x02, 0x03, 0x03, 0x02, 0x02, 0x07,
                     0x00, 0xE3, 0xE3, 0xE3, 0xE3, 0xE3, 0xE0, 0xE2, 0xE3, 0x3F, 0x47, 0x00, 0x00, 0x00, 0x00, 0x36,
                     0x3F}},
        {17, 0x03, {0x01, 0x22, 0x01, 0x22, 0x01, 0x17, 0x18, 0x3C, 0x07, 0x03, 0x02, 0x03, 0x02, 0x02, 0x02, 0x07,
                    0x00, 0xE1, 0xE1, 0xE1, 0xE1, 0xE1, 0xE2, 0xE0, 0xE1, 0x3F, 0x47, 0x00, 0x00, 0x00, 0x00, 0x36,
                    0x3F}},
        {167, 0x80, {0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x3C, 0x07, 0x02, 0x02, 0x02, 0x02, 0x02, 0x02, 0x07,
                     0x00, 0xE3, 0xE3, 0xE3, 0xE3, 0xE3, 0xE0, 0xE2, 0xE3, 0x3F, 0x47, 0x00, 0x00, 0x00, 0x00, 0x36,
                     0x3F}},
        {247, 0x00, {0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x3D, 0x07, 0x02, 0x02, 0x02, 0x02, 0x02, 0x02, 0x07,
                     0x00, 0xE1, 0xE1, 0xE1, 0xE1, 0xE1, 0xE2, 0xE0, 0xE1, 0x3F, 0x47, 0x00, 0x00, 0x00, 0x00, 0x36,
                     0x3F}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(commandBytes(c.rate, c.flags), c.expected) << "rate " << c.rate << " flags " << int(c.flags);
}

TEST(GeneratorStartCommand, PatchesTheRatePairForEveryRateButTheFastest)
{
    struct Case {
        uint32_t rate;
        uint8_t d, e;
    };
    // The rates run from slowest to fastest in one sequence, so each command follows the one
    // before it; the expected pair shrinks as the rate rises, e.g. 17 gives 23 and 24, 127 gives 1
    // and 2, and 167 and 247 both give 1 and 1.
    for (const Case c : {Case{17, 23, 24}, Case{27, 11, 12}, Case{37, 7, 8}, Case{47, 5, 6}, Case{67, 3, 4},
                         Case{87, 2, 3}, Case{127, 1, 2}, Case{167, 1, 1}, Case{247, 1, 1}}) {
        const Bytes command = commandBytes(c.rate, 0x01);
        ASSERT_EQ(command.size(), 33u);
        EXPECT_EQ(command[5], c.d) << "rate " << c.rate;
        EXPECT_EQ(command[6], c.e) << "rate " << c.rate;
    }
    // After the patched slower rates above, byte 1 for rate 247 must still be 0x2A, the same value
    // as in the 247 row of the table test.
    EXPECT_EQ(commandBytes(247, 0x01)[1], 0x2A) << "a slower rate before leaves the fastest table as it is";
}

TEST(GeneratorStartCommand, HasNoTableForConditionsAboveFour)
{
    // Both 0x05 and 0xFF are refused, the second even with rate 27, which is valid in the table
    // test.
    EXPECT_FALSE(startCommand(247, 0x05));
    EXPECT_FALSE(startCommand(27, 0xFF));
}

// Neighbouring samples differ by 7 modulo 256, and the i / 65536 term keeps samples 65536 apart
// from matching: sample 0 is 0, while sample 65536 is (458752 + 1) & 0xFF = 1.
Bytes numbered(size_t size)
{
    Bytes pattern(size);
    for (size_t i = 0; i < size; ++i)
        pattern[i] = static_cast<uint8_t>(i * 7 + i / 65536);
    return pattern;
}

TEST(PatternFeeder, SinglePassSendsThePatternThenItsLastSampleRepeated)
{
    const Bytes pattern = numbered(2 * kBlockSize);
    GenerationProgress progress;
    // restart sets the pass length in samples; percent is the confirmed samples measured against
    // this length.
    progress.restart(static_cast<uint32_t>(pattern.size()));
    PatternFeeder feeder(pattern, false, progress);
    std::array<uint8_t, kBlockSize> block{};

    feeder.fill(block);
    EXPECT_TRUE(std::equal(block.begin(), block.end(), pattern.begin()));
    feeder.fill(block);
    EXPECT_TRUE(std::equal(block.begin(), block.end(), pattern.begin() + kBlockSize));
    feeder.fill(block);
    // The third fill is past the end of a single pass, so all kBlockSize samples must equal the
    // pattern's last sample.
    EXPECT_EQ(std::count(block.begin(), block.end(), pattern.back()), static_cast<long>(kBlockSize));

    // Filling never moves progress; only confirm does, and confirm returns true once the confirmed
    // samples reach the pass length, here 2 of 2 blocks.
    EXPECT_EQ(progress.percent(), 0) << "nothing confirmed yet";
    EXPECT_FALSE(progress.confirm(kBlockSize));
    EXPECT_EQ(progress.percent(), 50);
    EXPECT_TRUE(progress.confirm(kBlockSize)) << "the pass ends after its two blocks";
    EXPECT_EQ(progress.percent(), 100);
}

TEST(PatternFeeder, LoopStartsThePatternAgainAndItsProgressFromZero)
{
    const Bytes pattern = numbered(2 * kBlockSize);
    GenerationProgress progress;
    progress.restart(static_cast<uint32_t>(pattern.size()));
    PatternFeeder feeder(pattern, true, progress);
    std::array<uint8_t, kBlockSize> block{};
    feeder.fill(block);
    feeder.fill(block);
    // One block confirmed out of two gives 50 percent, even though two blocks have already been
    // filled.
    progress.confirm(kBlockSize);
    EXPECT_EQ(progress.percent(), 50);

    // The third fill wraps to the pattern's start, and in loop mode that wrap resets progress to 0
    // whatever has been confirmed.
    feeder.fill(block);
    EXPECT_TRUE(std::equal(block.begin(), block.end(), pattern.begin()));
    EXPECT_EQ(progress.percent(), 0);
    feeder.fill(block);
    EXPECT_TRUE(std::equal(block.begin(), block.end(), pattern.begin() + kBlockSize));
}

TEST(LoopWindow, RepeatsTheLoopedPartAcrossBlocksAndRestartsOnAChange)
{
    const Bytes pattern = numbered(1000);
    LoopWindow loop;
    // reset sets the loop length directly to 3, without checking it against any pattern.
    loop.reset(3);
    std::array<uint8_t, kBlockSize> block{};
    loop.fill(pattern, block);
    for (size_t i = 0; i < 10; ++i)
        EXPECT_EQ(block[i], pattern[i % 3]) << i;
    loop.fill(pattern, block);
    // The second block begins at kBlockSize mod 3, so the position carries over rather than
    // restarting at each block.
    EXPECT_EQ(block[0], pattern[kBlockSize % 3]) << "the position carries over to the next block";

    // An accepted change restarts the loop at sample 0; indices 998, 999 and 1000 check both sides
    // of the first wrap.
    ASSERT_TRUE(loop.change(999, pattern.size()));
    loop.fill(pattern, block);
    for (size_t i : {size_t{0}, size_t{998}, size_t{999}, size_t{1000}, kBlockSize - 1})
        EXPECT_EQ(block[i], pattern[i % 999]) << i;
}

TEST(LoopWindow, RefusesLengthZeroAndLengthsBeyondThePattern)
{
    LoopWindow loop;
    loop.reset(100);
    // Both refusals leave the length at 100, while a length equal to the pattern size is the
    // largest one accepted.
    EXPECT_FALSE(loop.change(0, 1000));
    EXPECT_FALSE(loop.change(1001, 1000));
    EXPECT_EQ(loop.length(), 100u);
    EXPECT_TRUE(loop.change(1000, 1000));
}

// The pattern is sized exactly, so a read past it shows under AddressSanitizer.
TEST(LoopWindow, ChangesWhileFillingNeverReadPastThePattern)
{
    const Bytes pattern = numbered(4099);
    LoopWindow loop;
    loop.reset(static_cast<uint32_t>(pattern.size()));
    std::atomic<bool> done{false};
    // Runs change on a second thread while the main thread fills, with no other synchronization
    // between them.
    std::thread changer([&] {
        uint32_t length = 1;
        while (!done.load()) {
            loop.change(length, static_cast<uint32_t>(pattern.size()));
            // length * 5 % 4099 + 1 keeps every length within 1..4099, so each change is a valid
            // one, e.g. 1, 6, 31, 156.
            length = length * 5 % static_cast<uint32_t>(pattern.size()) + 1;
        }
    });
    std::array<uint8_t, kBlockSize> block{};
    // Sixty-four blocks give the changer many chances to change the length partway through a fill.
    for (int i = 0; i < 64; ++i)
        loop.fill(pattern, block);
    done = true;
    changer.join();
    SUCCEED();
}

} // namespace
