// The rescale of a waveform to a new rate, against the per-sample loop.
#include "rescale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

using namespace quelb::siggen;

namespace {

// The rescale as the per-sample loop reads and writes it, one sample at a time.
void referenceRescale(std::vector<uint8_t> &s, int oldMsps, int newMsps)
{
    const int64_t n = static_cast<int64_t>(s.size());
    if (newMsps > oldMsps) {
        for (int64_t i = n - 1; i >= 0; --i)
            s[i] = s[i * oldMsps / newMsps];
    } else {
        for (int64_t i = 0; i < n; ++i) {
            const int64_t source = (2 * i * oldMsps + newMsps) / (2 * newMsps);
            s[i] = s[std::min(source, n - 1)];
        }
    }
}

std::vector<uint8_t> counting(size_t n)
{
    std::vector<uint8_t> s(n);
    std::iota(s.begin(), s.end(), 0);
    return s;
}

} // namespace

TEST(Rescale, TwelveToTwentyFourRepeatsEachSampleAndDropsTheSecondHalf)
{
    std::vector<uint8_t> s = counting(8);
    RescaleSamples(s.data(), 8, 12, 24);
    EXPECT_EQ(s, (std::vector<uint8_t>{0, 0, 1, 1, 2, 2, 3, 3}));
}

TEST(Rescale, TwentyFourToSixteenTakesEveryOneAndAHalfAndRepeatsTheLastSample)
{
    std::vector<uint8_t> s = counting(12);
    RescaleSamples(s.data(), 12, 24, 16);
    // 1.5 n rounded half up: 0, 2, 3, 5, 6, 8, 9, 11, then the last sample (11).
    EXPECT_EQ(s, (std::vector<uint8_t>{0, 2, 3, 5, 6, 8, 9, 11, 11, 11, 11, 11}));
}

TEST(Rescale, EveryPairOfRatesMatchesThePerSampleLoop)
{
    const int msps[] = {24, 16, 12, 8, 6, 4, 3, 2, 1};
    std::mt19937 random(7);
    std::vector<uint8_t> original(65536 + 37);
    for (uint8_t &b : original)
        b = static_cast<uint8_t>(random());
    for (int from : msps) {
        for (int to : msps) {
            std::vector<uint8_t> expected = original;
            referenceRescale(expected, from, to);
            std::vector<uint8_t> fast = original;
            RescaleSamples(fast.data(), static_cast<int64_t>(fast.size()), from, to);
            EXPECT_EQ(fast, expected) << from << " -> " << to;
        }
    }
    // One sample, and lengths shorter than a period.
    for (size_t n : {1u, 2u, 5u}) {
        std::vector<uint8_t> expected = counting(n), fast = counting(n);
        referenceRescale(expected, 3, 16);
        RescaleSamples(fast.data(), static_cast<int64_t>(n), 3, 16);
        EXPECT_EQ(fast, expected) << n;
    }
}
