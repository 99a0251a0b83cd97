/*
 * Derives samples per second and periods from rateMsps. A code outside the nine gives 0.
 */
#include "ratecodes.h"

#include "numtext.h"

#include <cmath>

namespace quelb::numtext {

double samplesPerSecond(int rateCode)
{
    return rateMsps(rateCode) * 1e6;
}

double picosecondsPerSample(int rateCode)
{
    const double rate = samplesPerSecond(rateCode);
    // At 24 Msps, 1e12 / 24e6 = 41666.67, which rounds to 41667.
    return rate == 0 ? 0 : std::round(1e12 / rate);
}

uint8_t knownRateCode(double stored)
{
    const double code = roundHalfEven(stored);
    return code >= 0 && code <= 255 && rateMsps(static_cast<int>(code)) != 0 ? static_cast<uint8_t>(code) : 0;
}

} // namespace quelb::numtext
