#pragma once
// The USB decoders written step by step as described, one sample read at a
// time: the window's and the library's. The fast core must give the same
// text, records and progress positions on any buffer.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace usbliteral {

struct WindowRun {
    std::string file;               // "temp.fil"
    std::vector<int64_t> progress;  // DrawDecodeProgress positions
};

// `samples` is the whole buffer (reads past it give its last sample).
WindowRun window(const std::vector<uint8_t> &samples, int64_t rangeStart, int64_t rangeEnd, int dPlus, int dMinus,
                 bool fullSpeed, double samplesPerSecond, double addressFilter, bool sof,
                 const std::function<std::string(int64_t)> &timeText);

struct LibraryRun {
    std::string file; // "usb.txt"
    std::vector<uint8_t> records;
    int32_t returned = 0;
};

LibraryRun library(const std::vector<uint8_t> &samples, int32_t endpointFilter, int32_t addressFilter, int32_t outSize,
                   int32_t start, int32_t end, int32_t dpChannel, int32_t dmChannel, int32_t fullSpeed,
                   int32_t rateCode, int32_t showSof);

} // namespace usbliteral
