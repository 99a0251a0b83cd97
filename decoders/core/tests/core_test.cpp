/*
 * Checks the shared decoding helpers. The fast change search and the reusable change scanner are
 * compared with a sample-by-sample scan on random level buffers. Progress reporting is compared
 * with a literal walk over multiples of the step. Position rounding is checked for half-to-even
 * ties and for saturation, and the range, fraction and rate helpers are checked on fixed cases.
 * The random tests use fixed seeds, so a failure repeats, and each assertion prints the size,
 * positions and mask needed to replay it.
 */
#include "decodecore/core.h"

#include "numtext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace quelb::decode {
namespace {

// The scan as the decoders' steps say it: one sample at a time.
int64_t literalFindChange(const SampleSpan &s, int64_t from, int64_t to, uint8_t mask, uint8_t value)
{
    // Returns the first index in [from, to) whose masked sample differs from value, or `to` when
    // none does; when from >= to it returns from unchanged. It reads through SampleSpan::at, so
    // out-of-buffer indices read exactly what findChange reads.
    int64_t i = from;
    while (i < to && (s.at(i) & mask) == value)
        ++i;
    return i;
}

TEST(FindChange, MatchesTheLiteralScanOnRandomBuffers)
{
    // A fixed seed makes every failing buffer reproducible from the printed size and positions.
    std::mt19937_64 rng(7);
    for (int round = 0; round < 400; ++round) {
        // Long runs with rare changes, so the vector blocks and the tails all run.
        std::vector<uint8_t> buf(rng() % 600);
        // A random starting level means each line begins high or low.
        uint8_t level = static_cast<uint8_t>(rng());
        for (auto &b : buf) {
            // About one sample in 97 flips a single line, so runs are long and changes rare.
            if (rng() % 97 == 0)
                level ^= static_cast<uint8_t>(1u << (rng() % 8));
            b = level;
        }
        const SampleSpan s{buf.data(), static_cast<int64_t>(buf.size())};
        const int64_t n = s.size;
        for (int k = 0; k < 20; ++k) {
            // from and to each span -20 to n+19, so starts before the buffer and ends past it are
            // exercised; with n = 0 both fall in -20..19.
            const int64_t from = static_cast<int64_t>(rng() % (n + 40)) - 20;
            const int64_t to = static_cast<int64_t>(rng() % (n + 40)) - 20;
            // At least one bit is always set, and in about half the draws random extra bits are
            // ORed in.
            const uint8_t mask = static_cast<uint8_t>(1u << (rng() % 8)) | static_cast<uint8_t>(rng() % 2 ? 0 : rng());
            // Taking value from the sample at from makes the scan run to a real change instead of
            // stopping at once.
            const uint8_t value = s.at(from) & mask;
            ASSERT_EQ(findChange(s, from, to, mask, value), literalFindChange(s, from, to, mask, value))
                << "size " << n << " from " << from << " to " << to << " mask " << int(mask);
        }
    }
}

TEST(ChangeScanner, FindsEachNextChangeAsTheLiteralScan)
{
    std::mt19937_64 rng(8);
    for (int round = 0; round < 200; ++round) {
        std::vector<uint8_t> buf(rng() % 3000);
        // meanRun ranges from 1 to 300, giving anything from changes on every sample to long runs.
        const int meanRun = 1 + static_cast<int>(rng() % 300);
        uint8_t level = static_cast<uint8_t>(rng());
        for (auto &b : buf) {
            if (static_cast<int>(rng() % static_cast<uint64_t>(meanRun)) == 0)
                level ^= static_cast<uint8_t>(1u << (rng() % 8));
            b = level;
        }
        const SampleSpan s{buf.data(), static_cast<int64_t>(buf.size())};
        // The shift binds tighter than the OR, so the mask is a random byte with at least one bit
        // forced on.
        const uint8_t mask = static_cast<uint8_t>(rng() | 1u << (rng() % 8));
        // One scanner serves all the calls for this buffer, so any state it keeps between calls
        // must stay right when p moves backwards.
        ChangeScanner scanner(s, mask);
        // Forward walks, now and then jumping back, as the decoders move.
        int64_t p = static_cast<int64_t>(rng() % 20) - 10;
        // limit falls between size - 29 and size + 10, so it lands both inside and past the
        // buffer.
        const int64_t limit = s.size + 10 - static_cast<int64_t>(rng() % 40);
        for (int k = 0; k < 400 && p < limit; ++k) {
            // The expected answer is the first sample after p whose masked value differs from the
            // one at p.
            const int64_t literal = literalFindChange(s, p + 1, limit, mask, s.at(p) & mask);
            ASSERT_EQ(scanner.next(p, limit), literal) << "size " << s.size << " p " << p << " limit " << limit;
            // About one step in ten jumps back by up to 99 samples; otherwise the walk goes on
            // from the change just found.
            p = rng() % 10 == 0 ? p - static_cast<int64_t>(rng() % 100) : literal;
        }
    }
}

TEST(FindChange, ReadsPastTheBufferAsItsLastSample)
{
    const std::vector<uint8_t> buf = {1, 1, 1, 0};
    const SampleSpan s{buf.data(), 4};
    EXPECT_EQ(findChange(s, -1, 10, 1, 1), -1); // -1 reads the last sample (0)
    EXPECT_EQ(findChange(s, 0, 10, 1, 1), 3);
    // From 5 on, every read is the last sample (0), which matches value 0, so the scan runs out at
    // `to`.
    EXPECT_EQ(findChange(s, 5, 10, 1, 0), 10);
    EXPECT_EQ(findChange(s, 5, 10, 1, 1), 5);
    EXPECT_EQ(findChange(s, 7, 3, 1, 1), 7); // an empty stretch stops where it began
}

TEST(ReportProgress, ReportsWhatALiteralScanPasses)
{
    // The literal check finds multiples with p & (step - 1), which works only for a power-of-two
    // step.
    const int64_t step = kProgressStep;
    const struct {
        int64_t after, upTo;
    } cases[] = {{0, 0}, {0, step - 1}, {0, step}, {step, step}, {step - 1, 3 * step}, {-5, 2}, {10, 5}};
    for (const auto &c : cases) {
        std::vector<int64_t> fast, literal;
        DecodeCallbacks cb;
        cb.progress = [&](int64_t p) { fast.push_back(p); };
        reportProgress(cb, c.after, c.upTo);
        // The literal walk records each multiple of step in (after, upTo]; for example {step - 1,
        // 3 * step} gives step, 2 * step and 3 * step.
        for (int64_t p = c.after + 1; p <= c.upTo; ++p)
            if ((p & (step - 1)) == 0)
                literal.push_back(p);
        EXPECT_EQ(fast, literal) << c.after << ".." << c.upTo;
    }
    DecodeCallbacks cb; // no callback: nothing to do, nothing to crash
    reportProgress(cb, 0, 10 * step);
}

TEST(RoundPosition, HalvesToEvenAndSaturates)
{
    // Ties go to the even neighbour: 2.5 gives 2 and 3751.5 gives 3752. 2^52 + 1 checks a value
    // with no fractional bits.
    for (const double x : {0.5, 1.5, 2.5, -0.5, -1.5, -2.5, 3750.5, 3751.5, 2.4999, 1e15 + 0.5, 4503599627370497.0})
        EXPECT_EQ(roundPosition(x), static_cast<int64_t>(numtext::roundHalfEven(x))) << x;
    constexpr auto max = std::numeric_limits<int64_t>::max(), min = std::numeric_limits<int64_t>::min();
    EXPECT_EQ(roundPosition(1e30), max);
    EXPECT_EQ(roundPosition(INFINITY), max);
    EXPECT_EQ(roundPosition(-INFINITY), min);
    // 2^63 is just past the int64 range and clamps to max; -2^63 is exactly min.
    EXPECT_EQ(roundPosition(9223372036854775808.0), max);
    EXPECT_EQ(roundPosition(-9223372036854775808.0), min);
}

TEST(DecodeFrame, RangeAndProgressFraction)
{
    // With a first cursor of 0 the range is the whole buffer 0..999; the 700 and 200 cursors are
    // put in order as 200..700.
    EXPECT_EQ(decodeRange(0, 500, 1000).start, 0);
    EXPECT_EQ(decodeRange(0, 500, 1000).end, 999);
    EXPECT_EQ(decodeRange(700, 200, 1000).start, 200);
    EXPECT_EQ(decodeRange(700, 200, 1000).end, 700);
    const DecodeRange r{100, 300};
    // The fraction is (p - start) / (end - start), clamped to 0..1: (200 - 100) / 200 = 0.5, while
    // 301 gives 1.005, which clamps to 1.
    EXPECT_EQ(progressFraction(200, r), 0.5);
    EXPECT_EQ(progressFraction(301, r), 1.0); // the two-wire decoder ends at RangeEnd + 1
    EXPECT_EQ(progressFraction(0, r), 0.0);
    const DecodeRange empty{50, 50};
    // An empty range gives 0 at its start and 1 past it, with no division by zero.
    EXPECT_EQ(progressFraction(50, empty), 0.0);
    EXPECT_EQ(progressFraction(51, empty), 1.0);
    // Rate code 36 maps to 0 samples per second, and the serial decoder refuses that with BadRate.
    EXPECT_EQ(samplesPerSecond(37), 3000000);
    EXPECT_EQ(samplesPerSecond(36), 0);
}

} // namespace
} // namespace quelb::decode
