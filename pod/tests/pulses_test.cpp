/*
 * Unit tests for the edge counter and the pulse-train builder, with no pod involved. An
 * EdgeCounter is armed with a gate by start, fed blocks of samples by count and read back by
 * counts; the tests check the gate, the carry of the last sample across blocks, the reset on start
 * and agreement with a plain per-sample count. buildPulseTrain fills a fixed PulsePattern and
 * returns the used length, or nothing when it refuses the train.
 */
#include "pulses/edge_counter.h"
#include "pulses/pulse_train.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace quelb::pulses;
using Counts = std::array<int32_t, 8>;

TEST(EdgeCounter, CountsAChangeWhenTheLaterSamplePassesTheGate)
{
    EdgeCounter counter;
    counter.start(0x80, 0x80);
    // Signal 0 toggles while signal 7 is low (not counted), then signal 7
    // rises together with a change of signal 0 (both counted), then signal 0
    // toggles twice while signal 7 is high, and signal 7 falls (not counted).
    counter.count(std::vector<uint8_t>{0x00, 0x01, 0x00, 0x81, 0x80, 0x81, 0x01});
    EXPECT_EQ(counter.counts(), (Counts{3, 0, 0, 0, 0, 0, 0, 1}));
}

TEST(EdgeCounter, CarriesTheLastSampleIntoTheNextBlock)
{
    EdgeCounter counter;
    counter.start(0, 0);
    counter.count(std::vector<uint8_t>{0x10, 0x10});
    EXPECT_EQ(counter.counts(), Counts{}) << "the first sample of the first block is no change";
    // 0x10 to 0x13 flips bits 0 and 1, and 0x13 to 0x12 flips bit 0 again, giving counts 2 and 1;
    // this holds only if 0x10 from the earlier block is kept as the previous sample.
    counter.count(std::vector<uint8_t>{0x13});
    counter.count(std::vector<uint8_t>{0x12, 0x12});
    EXPECT_EQ(counter.counts(), (Counts{2, 1, 0, 0, 0, 0, 0, 0}));

    counter.start(0, 0);
    counter.count(std::vector<uint8_t>{0xFF});
    EXPECT_EQ(counter.counts(), Counts{}) << "a new count starts from its own first sample";
}

TEST(EdgeCounter, AgreesWithCountingSampleBySample)
{
    std::vector<uint8_t> samples(100000);
    uint32_t seed = 12345;
    // A fixed-seed linear congruential sequence, using bits 16 to 23 of each state, keeps the
    // samples the same on every run.
    for (uint8_t &s : samples) {
        seed = seed * 1103515245 + 12345;
        s = static_cast<uint8_t>(seed >> 16);
    }
    for (const auto &[mask, value] : {std::pair<uint8_t, uint8_t>{0, 0}, {0x80, 0x80}, {0x0F, 0x05}}) {
        Counts expected{};
        // A change into sample i counts only when sample i passes the gate; mask 0 with value 0
        // passes every sample.
        for (size_t i = 1; i < samples.size(); ++i)
            if ((samples[i] & mask) == value)
                for (int bit = 0; bit < 8; ++bit)
                    expected[bit] += ((samples[i] ^ samples[i - 1]) >> bit) & 1;
        EdgeCounter counter;
        counter.start(mask, value);
        // Splitting at 33333 puts a block boundary inside the data, so the carried sample is
        // checked as well.
        counter.count(std::span(samples).first(33333));
        counter.count(std::span(samples).subspan(33333));
        EXPECT_EQ(counter.counts(), expected) << "gate " << int(mask) << "/" << int(value);
    }
}

std::vector<uint8_t> sent(const PulsePattern &pattern, std::optional<size_t> length)
{
    // An empty result stands for a refused train.
    return length ? std::vector<uint8_t>(pattern.begin(), pattern.begin() + static_cast<long>(*length))
                  : std::vector<uint8_t>{};
}

TEST(PulseTrain, BuildsThePulsesOfEverySignalFromByteOne)
{
    PulsePattern pattern{};
    const int32_t eight[] = {2, 1, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(sent(pattern, buildPulseTrain(pattern, eight, 3, 0x00)),
              (std::vector<uint8_t>{0x00, 0x03, 0x03, 0x03, 0x00, 0x00, 0x00, 0x01, 0x01, 0x01, 0x00, 0x00, 0x00}));

    const int32_t none[] = {0, 0, 0, 0};
    EXPECT_EQ(sent(pattern, buildPulseTrain(pattern, none, 5, 0x80)), std::vector<uint8_t>{0x80});

    // A negative count gives no pulses: signals 0 and 3 rise together (0x59), then only signal 3
    // (0x58), each state one byte long.
    const int32_t four[] = {1, -3, 0, 2};
    EXPECT_EQ(sent(pattern, buildPulseTrain(pattern, four, 1, 0x50)),
              (std::vector<uint8_t>{0x50, 0x59, 0x50, 0x58, 0x50}));
}

TEST(PulseTrain, RefusesTrainsLongerThanOneTransferAndNegativeWidths)
{
    PulsePattern pattern{};
    pattern.back() = 0xAB;
    const int32_t fits[] = {16383, 0};
    EXPECT_EQ(buildPulseTrain(pattern, fits, 1, 0), 32767u);
    const int32_t tooMany[] = {16384, 0};
    EXPECT_FALSE(buildPulseTrain(pattern, tooMany, 1, 0));
    const int32_t huge[] = {0x7FFFFFFF};
    // These counts and widths put the length far beyond one transfer, and a negative width is
    // refused as well.
    EXPECT_FALSE(buildPulseTrain(pattern, huge, 0x7FFFFFFF, 0));
    EXPECT_FALSE(buildPulseTrain(pattern, fits, -1, 0));
}

} // namespace
