#pragma once
// The frequency counter's rules without widgets or pod: rates and gate
// times, readings, log lines and the frequency log's records.
#include <array>
#include <cstdint>
#include <string>

namespace quelb::tools {

inline constexpr uint32_t kCounterBufferSize = 25165824; // 384 blocks of 65536 samples

// The next lower rate after a break; 1 Msps stays.
uint8_t NextLowerRate(uint8_t rateCode);

// Level changes over one buffer at the rate, as hertz.
double FrequencyOf(int32_t changes, uint8_t rateCode);
// "##,###,##0.00 Hz"
std::string ReadingText(double hertz);
// The eight frequencies, "#######0.00" each, joined by ",".
std::string LiveLogLine(const std::array<double, 8> &hertz);

struct DemoReading {
    double hertz;
    std::string reading; // "#,###,##0 Hz"
    std::string logLine; // "######0"
};
// The simulated signal 0 for a value r of the random sequence.
DemoReading DemoReadingOf(double r);

// Line 1 of a frequency log, before the date.
inline constexpr char FrequencyLogHeader[] = "Quelb QV Frequency Counter Log   ";
// A record: the number at the head of the line, rounded to whole hertz, and
// the time as "hh:mm:ss AMPM" in quotes.
std::string FrequencyLogRecord(const std::string &line, const std::string &time);

} // namespace quelb::tools
