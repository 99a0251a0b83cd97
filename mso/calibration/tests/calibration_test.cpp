// The calibration values: their EEPROM format, and the start-up's read and
// repair on the simulated pod.
#include "calibration.h"

#include "podsim/sim.h"

#include <quelbpod/quelbpod.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace quelb::calibration;
using Bytes = std::array<uint8_t, 4>;

namespace {

// Both directions are checked with exact equality, so each listed float must be one the format
// holds without loss; the largest case pins the top of what encoding still accepts.
TEST(CalibrationFormat, EncodesAndDecodesTheStoredBytes)
{
    struct Case {
        float value;
        Bytes bytes; // address order
    };
    const Case cases[] = {
        {0.078125f, {0x00, 0x00, 0x14, 0x00}},
        {128.0f, {0x00, 0x00, 0x00, 0x80}},
        {0.0f, {0, 0, 0, 0}},
        {255.99998f, {0x00, 0xFF, 0xFF, 0xFF}}, // the largest single below 256
    };
    for (const Case &c : cases) {
        EXPECT_EQ(EncodeCalibrationValue(c.value), c.bytes) << c.value;
        EXPECT_EQ(DecodeCalibrationValue(c.bytes), c.value) << c.value;
    }
    // A blank EEPROM reads as a gain far outside its range.
    EXPECT_FLOAT_EQ(DecodeCalibrationValue({0xFF, 0xFF, 0xFF, 0xFF}), 256.0f);
}

// Zero counts lie between 120 and 140, well above 1, so they come back unchanged; gains lie below
// 1 and lose whatever falls below a 2^-24 step, because encoding rounds down.
TEST(CalibrationFormat, RoundTripsZeroCountsAndFloorsGains)
{
    // Single-precision values of 1 and more have no bits below 2^-24.
    for (float zero : {127.3f, 120.0f, 139.99f})
        EXPECT_EQ(DecodeCalibrationValue(*EncodeCalibrationValue(zero)), zero);

    // 0.0775 times 2^24 is 1300234.24, so the stored gain is 1300234 / 2^24, a little under
    // 0.0775; the same floor carries 0.06 just below the gain range's inclusive lower limit.
    const float stored = DecodeCalibrationValue(*EncodeCalibrationValue(0.0775f));
    EXPECT_LE(stored, 0.0775f);
    EXPECT_EQ(stored, static_cast<float>(std::floor(0.0775 * 16777216.0) / 16777216.0));
    // The lower gain limit does not survive the format: the next start-up refuses it.
    EXPECT_FALSE(VoltsPerCountAccepted(DecodeCalibrationValue(*EncodeCalibrationValue(0.06f))));
}

// Encoding answers an empty optional for negatives, 256 and above, NaN and infinity, so only
// values from 0 up to just under 256 are stored; since 256 is refused, what a blank EEPROM decodes
// to can never be written back.
TEST(CalibrationFormat, RefusesValuesTheFormatCannotHold)
{
    for (float bad : {-0.001f, 256.0f, 1e9f, std::numeric_limits<float>::quiet_NaN(),
                      std::numeric_limits<float>::infinity()})
        EXPECT_FALSE(EncodeCalibrationValue(bad).has_value()) << bad;
}

// Both ranges are closed: gains from 0.06 to 0.09 volts per count and zero counts from 120 to 140
// pass, and values just outside either end do not.
TEST(CalibrationRanges, IncludeTheirLimits)
{
    EXPECT_TRUE(VoltsPerCountAccepted(0.06f));
    EXPECT_TRUE(VoltsPerCountAccepted(0.09f));
    EXPECT_FALSE(VoltsPerCountAccepted(0.05f));
    EXPECT_FALSE(VoltsPerCountAccepted(0.0900001f));
    EXPECT_TRUE(ZeroCountAccepted(120.0f));
    EXPECT_TRUE(ZeroCountAccepted(140.0f));
    EXPECT_FALSE(ZeroCountAccepted(119.99f));
    EXPECT_FALSE(ZeroCountAccepted(140.01f));
}

// Channel code 3 takes the CH1 values and every other code tried, 0 and 7 included, takes CH2's;
// offset and gain are the zero count and volts per count times 2^20, truncated, so 0.078125 gives
// 81920 and 128 gives 128 << 20.
TEST(CalibrationFormat, ScopeCorrectionTakesTheChannelsValuesWithTwentyFractionBits)
{
    CalibrationValues values{.Ch1VoltsPerCount = 0.078125f, .Ch2VoltsPerCount = 0.0775f,
                             .Ch1ZeroCount = 128.0f, .Ch2ZeroCount = 127.3f};
    const ScopeCorrection ch1 = CalibrateScopeArguments(values, 3);
    EXPECT_EQ(ch1.offset, 128u << 20);
    EXPECT_EQ(ch1.gain, 81920u);
    for (int other : {2, 0, 7}) {
        const ScopeCorrection ch2 = CalibrateScopeArguments(values, other);
        EXPECT_EQ(ch2.offset, static_cast<uint32_t>(127.3f * 1048576.0f));
        EXPECT_EQ(ch2.gain, static_cast<uint32_t>(0.0775f * 1048576.0f));
    }
}

// The logs pin the rules: a failure pause follows every failed attempt, the fifth included, a
// success pause follows the kept one, and the give-up check runs before each attempt, so a program
// already ending makes no attempt at all.
TEST(CalibrationStep, TriesUntilKeptAtMostFiveTimesWithItsPauses)
{
    // The log: 'a' an attempt, '+' kept or '-' not, 'F' and 'S' the pauses
    // after a failure and after a success.
    struct Case {
        const char *what;
        int keptAt;        // the attempt that keeps its value; 0 none
        int givenUpAfter;  // the program ends after this many attempts; -1 never
        bool kept;
        const char *log;
    };
    const Case cases[] = {
        {"kept at once", 1, -1, true, "a+S"},
        {"kept at the third", 3, -1, true, "a-Fa-Fa+S"},
        {"kept at the fifth", 5, -1, true, "a-Fa-Fa-Fa-Fa+S"},
        {"never kept: five attempts", 0, -1, false, "a-Fa-Fa-Fa-Fa-F"},
        {"the program ends after two", 3, 2, false, "a-Fa-F"},
        {"the program ended before", 1, 0, false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string log;
        int attempts = 0;
        const auto attempt = [&] {
            const bool kept = ++attempts == c.keptAt;
            log += kept ? "a+" : "a-";
            return kept;
        };
        const auto givenUp = [&] { return attempts == c.givenUpAfter; };
        // The options are the give-up check, then the pause after a failure, then the pause after
        // a success.
        EXPECT_EQ(RetryCalibrationStep(attempt, {givenUp, [&] { log += 'F'; }, [&] { log += 'S'; }}), c.kept);
        EXPECT_EQ(log, c.log);

        // Without pauses the same attempts.
        log.clear();
        attempts = 0;
        // Empty pauses are allowed; the result and attempts must match the run with pauses, only
        // without the pause letters.
        EXPECT_EQ(RetryCalibrationStep(attempt, {givenUp, {}, {}}), c.kept);
        std::string bare = c.log;
        std::erase_if(bare, [](char ch) { return ch == 'F' || ch == 'S'; });
        EXPECT_EQ(log, bare);
    }
}

// Each test gets a freshly installed simulator with one default pod plugged in and opened, so
// EEPROM writes never carry over between tests.
class CalibrationOnPod : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim = podsim::install();
        pod = sim->plug(podsim::DeviceSpec{});
        ASSERT_EQ(InitializeQVPodMirel(1), 1);
    }
    void TearDown() override
    {
        // The pod is closed before the simulator goes, the reverse of the set-up order.
        ClosePod();
        podsim::uninstall();
    }

    // Reads straight from the simulator's EEPROM, not through the calibration code under test.
    Bytes stored(uint32_t address) const
    {
        const auto eeprom = pod->eepromContents();
        return {eeprom[address], eeprom[address + 1], eeprom[address + 2], eeprom[address + 3]};
    }

    std::shared_ptr<podsim::Sim> sim;
    std::shared_ptr<podsim::Pod> pod;
};

TEST_F(CalibrationOnPod, WritesAndReadsOneValue)
{
    // Address 108 is the map's CH2 zero count; 127.3 survives the format, so it reads back
    // exactly.
    EXPECT_EQ(WriteCalibrationValue(EepromCalibrationMap::Ch2ZeroCount, 127.3f), 0);
    EXPECT_EQ(ReadCalibrationValue(108), 127.3f);
    EXPECT_EQ(stored(108), *EncodeCalibrationValue(127.3f));

    // A refused value makes the write return -1 and leaves every EEPROM byte as it was.
    const auto before = pod->eepromContents();
    EXPECT_EQ(WriteCalibrationValue(96, -0.5f), -1);
    EXPECT_EQ(pod->eepromContents(), before);
}

// Start-up keeps each stored value that decodes into its range and replaces the others with the
// default in memory and in the EEPROM; the last case pins the one value repaired in memory only.
TEST_F(CalibrationOnPod, StartUpKeepsValuesInRangeAndRepairsTheOthers)
{
    const Bytes blank{0xFF, 0xFF, 0xFF, 0xFF};
    const Bytes gain005 = *EncodeCalibrationValue(0.05f);
    const Bytes defaultGain{0x00, 0x00, 0x14, 0x00}, defaultZero{0x00, 0x00, 0x00, 0x80};
    struct Case {
        const char *what;
        // Addresses 96, 100, 104 and 108 hold CH1 gain, CH2 gain, CH1 zero count and CH2 zero
        // count, as the second case's expectations show.
        Bytes in[4]; // 96, 100, 104, 108
        CalibrationValues expected;
        Bytes out[4];
    };
    const Case cases[] = {
        {"blank EEPROM", {blank, blank, blank, blank}, {}, {defaultGain, defaultGain, defaultZero, defaultZero}},
        {"gain 0.05 on CH2, zeros at the limits",
         {defaultGain, gain005, *EncodeCalibrationValue(120.0f), *EncodeCalibrationValue(140.0f)},
         {.Ch1ZeroCount = 120.0f, .Ch2ZeroCount = 140.0f},
         {defaultGain, defaultGain, *EncodeCalibrationValue(120.0f), *EncodeCalibrationValue(140.0f)}},
        {"zero below its range, gains in range",
         {*EncodeCalibrationValue(0.0775f), *EncodeCalibrationValue(0.08f), *EncodeCalibrationValue(119.5f),
          *EncodeCalibrationValue(127.3f)},
         {.Ch1VoltsPerCount = DecodeCalibrationValue(*EncodeCalibrationValue(0.0775f)),
          .Ch2VoltsPerCount = DecodeCalibrationValue(*EncodeCalibrationValue(0.08f)),
          .Ch2ZeroCount = 127.3f},
         {*EncodeCalibrationValue(0.0775f), *EncodeCalibrationValue(0.08f), defaultZero,
          *EncodeCalibrationValue(127.3f)}},
        {"four zero bytes, as a failed read leaves, get the default in memory only",
         {Bytes{}, defaultGain, Bytes{}, defaultZero},
         {},
         {Bytes{}, defaultGain, Bytes{}, defaultZero}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Every case writes all four values because the cases share one pod, whose EEPROM still
        // holds the previous case's repairs.
        for (int i = 0; i < 4; ++i)
            pod->setEepromContents(96 + 4 * i, {c.in[i].begin(), c.in[i].end()});
        const CalibrationValues v = LoadCalibration(false);
        EXPECT_EQ(v.Ch1VoltsPerCount, c.expected.Ch1VoltsPerCount);
        EXPECT_EQ(v.Ch2VoltsPerCount, c.expected.Ch2VoltsPerCount);
        EXPECT_EQ(v.Ch1ZeroCount, c.expected.Ch1ZeroCount);
        EXPECT_EQ(v.Ch2ZeroCount, c.expected.Ch2ZeroCount);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(stored(96 + 4 * i), c.out[i]) << "address " << 96 + 4 * i;
    }
}

TEST_F(CalibrationOnPod, DemoModeUsesTheDefaultsWithoutTouchingThePod)
{
    pod->setEepromContents(96, {0xFF, 0xFF, 0xFF, 0xFF});
    pod->clearRequestLog();
    // Demo mode must give the defaults without a single pod request, so even the blank value at 96
    // stays unrepaired.
    const CalibrationValues v = LoadCalibration(true);
    EXPECT_EQ(v.Ch1VoltsPerCount, DefaultVoltsPerCount);
    EXPECT_EQ(v.Ch2VoltsPerCount, DefaultVoltsPerCount);
    EXPECT_EQ(v.Ch1ZeroCount, DefaultZeroCount);
    EXPECT_EQ(v.Ch2ZeroCount, DefaultZeroCount);
    EXPECT_TRUE(pod->requestLog().empty());
    EXPECT_EQ(stored(96), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
}

} // namespace
