/*
 * Turns scope settings into the raw numbers the capture and screen use: trigger counts, time-outs,
 * mode bits, zoom arguments, labels, buffer sizes and calibration checks. Each function is a
 * stand-alone calculation with no shared state. AutoTimeoutMs builds on AutoSamplePeriod and
 * SizeEntryHolding on SizeEntrySamples, and both zoom functions share one saturation, so their
 * limits move together.
 */
#include "scoperules.h"

#include "numtext.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quelb::scope {

uint32_t TriggerLevelCount(int levelTenths, double voltsPerCount, double zeroCount)
{
    // l maps -10..+10 V onto 0..256, so 0.078125 × (l − 128) gives back the volts; 10 tenths gives
    // l = 140.8 and 1 V, which at 0.078125 V per count over a zero of 128 is 140.8, rounded to
    // 141.
    const double l = (levelTenths / 10.0 + 10.0) * 256.0 / 20.0;
    const double level = numtext::roundHalfEven(0.078125 * (l - 128.0) / voltsPerCount + zeroCount);
    // With a zero gain a non-zero level is infinite and is cut to 255 below, while a level of 0 V
    // gives NaN.
    if (!(level >= 0))   // NaN from a zero gain too
        return 0;
    return static_cast<uint32_t>(std::min(level, 255.0));
}

double AutoSamplePeriod(uint8_t rateCode)
{
    return numtext::picosecondsPerSample(rateCode) / 1e12;
}

int32_t AutoTimeoutMs(uint8_t rateCode, int32_t numberOfSamples)
{
    // The time-out is 2.5 times the capture's length in milliseconds; an unknown rate code gives
    // period 0 and so the 500 ms floor.
    const double ms = numtext::roundHalfEven(2.5 * (1000.0 * (AutoSamplePeriod(rateCode) * numberOfSamples)));
    return static_cast<int32_t>(std::clamp(ms, 500.0, double(std::numeric_limits<int32_t>::max())));
}

uint32_t CaptureFlags(uint8_t edgeCondition, bool freeRun, double secondsPerDiv)
{
    uint32_t mode = 0;
    if (!freeRun)
        mode = edgeCondition == 3 ? 1 : (edgeCondition == 4 ? 2 : 0);
    if (secondsPerDiv >= 2e-6)
        mode += 64;
    return mode + 128;
}

BrokenCaptureStep NextBrokenCount(int count, bool broken)
{
    // Broken captures count 1..11; the one that finds 11 resets to 0 and asks for the step down,
    // and any good capture resets at once.
    if (!broken)
        return {0, false};
    if (count < 11)
        return {count + 1, false};
    return {0, true};
}

int AutoSetupVoltsIndex(double d)
{
    // 30 V and above, 0.6 V and below, and NaN all fall through to 4.
    if (d > 12 && d < 30)
        return 7;
    if (d > 6 && d <= 12)
        return 0;
    if (d > 3 && d <= 6)
        return 1;
    if (d > 1.2 && d <= 3)
        return 2;
    if (d > 0.6 && d <= 1.2)
        return 3;
    return 4;
}

int AutoSetupBar(double midVolts, int barLimit)
{
    const double tenths = std::floor(10.0 * midVolts);
    return static_cast<int>(std::clamp(tenths, double(-barLimit), double(barLimit)));
}

namespace {
int32_t saturate(double v)
{
    // Clamping before the cast keeps the int32 conversion in range, and a product below 1 still
    // gives 1.
    return static_cast<int32_t>(std::clamp(v, 1.0, double(std::numeric_limits<int32_t>::max())));
}
} // namespace

int32_t ZoomTimes3500(double samplesPerPixel)
{
    return saturate(std::floor(samplesPerPixel * 3500.0));
}

int32_t ZoomArgument(double samplesPerPixel)
{
    return saturate(numtext::roundHalfEven(samplesPerPixel * 3500.0));
}

int ReductionParts(double samplesPerPixel)
{
    // 613566 × 3500 still fits in one int32 part; 613567 needs two.
    const double parts = std::ceil(samplesPerPixel * 3500.0 / std::numeric_limits<int32_t>::max());
    if (!(parts > 1))   // NaN too
        return 1;
    return static_cast<int>(std::min(parts, double(MaxReductionParts)));
}

std::string VoltsPerDivLabel(float voltsPerDiv)
{
    return numtext::strSingle(voltsPerDiv) + " V/div";
}

std::string SecondsPerDivLabel(double secondsPerDiv)
{
    // The unit is chosen on the magnitude in nanoseconds: 2e-6 s is 2000 ns, so it shows as 2
    // us/div.
    const double t = secondsPerDiv * 1e9;
    const double a = std::fabs(t);
    double value = t / 1e9;
    const char *unit = " s/div";
    if (a < 1000) {
        value = t;
        unit = " ns/div";
    } else if (a < 1e6) {
        value = t / 1000;
        unit = " us/div";
    } else if (a < 1e9) {
        value = t / 1e6;
        unit = " ms/div";
    }
    return " " + numtext::format(value, "##0") + unit;
}

std::string SizeEntryText(int entry)
{
    return numtext::str(100.0 * entry) + " K";
}

int32_t SizeEntrySamples(int index)
{
    // Adding 65535 and masking the low 16 bits rounds up to whole 65536 blocks, in 64 bits; index
    // 0 turns 165535 into 131072.
    return static_cast<int32_t>(((int64_t(index) + 1) * 100000 + 65535) & ~int64_t(0xFFFF));
}

bool CalibrationZeroAccepted(float zeroCount)
{
    return zeroCount >= 126 && zeroCount <= 136;
}

std::optional<float> CalibrationGain(double volts, float reading, float zeroCount)
{
    const float span = reading - zeroCount;
    if (span == 0)
        return std::nullopt;
    const auto gain = static_cast<float>(volts / span);
    // The negated test refuses a NaN gain too; the limits are compared in single precision.
    if (!(gain >= 0.06f && gain <= 0.09f))
        return std::nullopt;
    return gain;
}

int SizeEntryHolding(uint32_t samples, int entries)
{
    for (int entry = 0; entry < entries; ++entry)
        if (static_cast<uint32_t>(SizeEntrySamples(entry)) >= samples)
            return entry;
    return -1;
}

uint8_t AnalogModeOfScopeFile(uint8_t stored)
{
    return stored == 1 || stored == 2 ? static_cast<uint8_t>(stored + 2) : stored;
}

} // namespace quelb::scope
