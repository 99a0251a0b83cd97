#include "startuprules.h"

#include "analogscale.h"
#include "numtext.h"

#include <algorithm>
#include <cmath>

namespace quelb::mso {

namespace {
int32_t wholeBlocks(double samples)
{
    const double blocks = std::floor(samples / SampleBlock);
    return static_cast<int32_t>(std::clamp(blocks, 1.0, double(INT32_MAX / SampleBlock))) * SampleBlock;
}
} // namespace

int32_t MsoMaxSamples(uint32_t maxBufferSize)
{
    return wholeBlocks(std::nearbyint(maxBufferSize / 3.0));
}

int32_t StoredSampleCount(double stored, int32_t maxSamples)
{
    const double rounded = std::isfinite(stored) ? std::nearbyint(stored) : 0;
    return std::min(wholeBlocks(rounded), maxSamples);
}

uint8_t StoredMsoRateCode(double stored)
{
    const double code = std::isfinite(stored) ? std::nearbyint(stored) : 0;
    if (code < 0 || code > 255)
        return 0;
    const auto c = static_cast<uint8_t>(code);
    return numtext::samplesPerSecond(c) != 0 ? c : 0;
}

} // namespace quelb::mso
