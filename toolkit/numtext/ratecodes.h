#pragma once
// The pod's nine sample rates: the one table of rate codes. Every list of
// rates, their texts, the pod's clock divisors and the sample periods are
// taken from it. Pure C++, so the library and the programs read the same table.
#include <array>
#include <cstdint>

namespace quelb::numtext {

// Fastest first: ten times the rate in Msps, plus 7.
inline constexpr std::array<uint8_t, 9> kRateCodes = {247, 167, 127, 87, 67, 47, 37, 27, 17};

// Msps of one of the nine codes; 0 for any other code.
constexpr int rateMsps(int rateCode)
{
    for (const uint8_t code : kRateCodes)
        if (code == rateCode)
            return (code - 7) / 10;
    return 0;
}

// Samples per second of a rate code; 0 for any other code.
double samplesPerSecond(int rateCode);

// The sample period of a rate code in whole picoseconds (41667 at 24 Msps):
// the rounded period the programs' times and time-outs are reckoned in; 0 for
// any other code.
double picosecondsPerSample(int rateCode);

// A rate code as stored or read from a file: rounded half to even, one of
// the nine codes, else 0 (as on a first start).
uint8_t knownRateCode(double stored);

} // namespace quelb::numtext
