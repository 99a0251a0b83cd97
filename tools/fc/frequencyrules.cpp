/*
 * Holds the counter's arithmetic and text rules: stepping to a slower rate, turning level-change
 * counts into hertz, and formatting readings, log lines and demo values.
 */
#include "frequencyrules.h"

#include "numtext.h"

#include <cmath>

namespace quelb::tools {

uint8_t NextLowerRate(uint8_t rateCode)
{
    const auto &codes = numtext::kRateCodes; // fastest first: the order a break steps down in
    for (size_t k = 0; k + 1 < codes.size(); ++k)
        if (codes[k] == rateCode)
            return codes[k + 1];
    // A code that is last, or not in the table at all, maps to the slowest code.
    return codes.back();
}

double FrequencyOf(int32_t changes, uint8_t rateCode)
{
    const double gateSeconds = kCounterBufferSize / numtext::samplesPerSecond(rateCode);
    // Each cycle has two level changes, hence the halving; with a 0.5 s gate, 100 changes give 100
    // Hz.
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
    // With r = 0, the count rounds to 34888, giving 34888 / 65536 × 120000 = 63881.8359375 Hz.
    const double hertz = count / 65536 * 120000;
    return {hertz, numtext::format(hertz, "#,###,##0") + " Hz", numtext::format(hertz, "######0")};
}

std::string FrequencyLogRecord(const std::string &line, const std::string &time)
{
    const double value = numtext::roundHalfEven(numtext::val(line));
    return std::to_string(static_cast<long long>(value)) + ",\"" + time + "\"\r\n";
}

} // namespace quelb::tools
