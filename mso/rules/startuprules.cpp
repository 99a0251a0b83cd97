/*
 * Sizes the sample buffers in whole 65536-sample blocks and builds the speed test's code and
 * caption table at compile time from the rate codes.
 */
#include "startuprules.h"

#include "analogscale.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace quelb::mso {

namespace {
int32_t wholeBlocks(double samples)
{
    const double blocks = std::floor(samples / SampleBlock);
    // The upper limit keeps the product within int32_t; anything below one block is raised to one.
    return static_cast<int32_t>(std::clamp(blocks, 1.0, double(INT32_MAX / SampleBlock))) * SampleBlock;
}

// "24Msps..." down to "2Msps...": the Msps without a leading blank.
constexpr auto kSpeedCaptions = [] {
    // Sized for the longest caption plus its terminator; zero filling ends the shorter ones.
    std::array<std::array<char, sizeof "24Msps...">, SpeedStepCount> captions{};
    for (size_t i = 0; i < captions.size(); ++i) {
        const int msps = numtext::rateMsps(numtext::kRateCodes[i]);
        char *at = captions[i].data();
        if (msps >= 10)
            *at++ = static_cast<char>('0' + msps / 10);
        *at++ = static_cast<char>('0' + msps % 10);
        for (const char c : std::string_view("Msps..."))
            *at++ = c;
    }
    return captions;
}();
} // namespace

int32_t MsoMaxSamples(uint32_t maxBufferSize)
{
    return wholeBlocks(std::nearbyint(maxBufferSize / 3.0));
}

int32_t StoredSampleCount(double stored, int32_t maxSamples)
{
    // A non-finite value becomes 0, which the block rounding raises to one block.
    const double rounded = std::isfinite(stored) ? std::nearbyint(stored) : 0;
    return std::min(wholeBlocks(rounded), maxSamples);
}

constinit const std::array<SpeedStep, SpeedStepCount> SpeedSteps = [] {
    std::array<SpeedStep, SpeedStepCount> steps{};
    for (size_t i = 0; i < steps.size(); ++i)
        steps[i] = {numtext::kRateCodes[i], kSpeedCaptions[i].data()};
    return steps;
}();

} // namespace quelb::mso
