#include "frequencyrules.h"

#include "numtext.h"

#include <cmath>

namespace quelb::tools {

namespace {
struct Rate {
    uint8_t code;
    double samplesPerSecond;
};
// Fastest first: the order a break steps down in.
constexpr std::array<Rate, 9> kRates = {{{247, 24e6},
                                         {167, 16e6},
                                         {127, 12e6},
                                         {87, 8e6},
                                         {67, 6e6},
                                         {47, 4e6},
                                         {37, 3e6},
                                         {27, 2e6},
                                         {17, 1e6}}};
} // namespace

double SamplesPerSecond(uint8_t rateCode)
{
    for (const Rate &rate : kRates)
        if (rate.code == rateCode)
            return rate.samplesPerSecond;
    return 0;
}

uint8_t NextLowerRate(uint8_t rateCode)
{
    for (size_t k = 0; k + 1 < kRates.size(); ++k)
        if (kRates[k].code == rateCode)
            return kRates[k + 1].code;
    return kRates.back().code;
}

double FrequencyOf(int32_t changes, uint8_t rateCode)
{
    const double gateSeconds = kCounterBufferSize / SamplesPerSecond(rateCode);
    return changes / gateSeconds / 2;
}

std::string ReadingText(double hertz)
{
    return numtext::format(hertz, "##,###,##0.00") + " Hz";
}

std::string LiveLogLine(const std::array<double, 8> &hertz)
{
    std::string line;
    for (size_t i = 0; i < hertz.size(); ++i)
        line += (i ? "," : "") + numtext::format(hertz[i], "#######0.00");
    return line;
}

DemoReading DemoReadingOf(double r)
{
    const double count = numtext::roundHalfEven(r - 2 + 34890);
    const double hertz = count / 65536 * 120000;
    return {hertz, numtext::format(hertz, "#,###,##0") + " Hz", numtext::format(hertz, "######0")};
}

std::string FrequencyLogRecord(const std::string &line, const std::string &time)
{
    const double value = numtext::roundHalfEven(numtext::val(line));
    return std::to_string(static_cast<long long>(value)) + ",\"" + time + "\"\r\n";
}

} // namespace quelb::tools
