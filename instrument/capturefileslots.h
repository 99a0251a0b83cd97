#pragma once
// The logic analyzer's capture file as the library stores it: eight names,
// the rate code, the sample count, 35 setting bytes and eight 32-bit
// settings, and which program value goes into which slot. No widgets.
#include <array>
#include <cstdint>
#include <string>

namespace quelb::instrument {

struct CaptureFileSlots {
    std::array<std::string, 8> names;   // Windows-1252 bytes, at most 20 kept
    uint8_t rateCode = 0;
    uint32_t sampleCount = 0;
    std::array<uint8_t, 35> bytes{};    // setting bytes 1..35
    std::array<uint32_t, 8> words{};    // 32-bit settings 1..8

    // Setting bytes 3..34 hold the trigger conditions, byte 35 the clock.
    static constexpr size_t FirstTriggerByte = 2;
    static constexpr size_t ClockByte = 34;
    enum Word : size_t { TriggerPosition, TriggerSample, CenterSample, SamplesPerPixel, PixelsPerSample,
                         CursorX, CursorO, PodId };

    int32_t word(Word w) const { return static_cast<int32_t>(words[w]); }
};

// Writes the fields and the current buffer's first bytes; 1 when written whole.
int32_t SaveCaptureSlots(const CaptureFileSlots &fields, const std::string &path);
// Reads the fields and the samples into the current buffer; the sample bytes
// read, -1 when the file could not be read or not every sample its count
// claims was read into the buffer (then the fields are unchanged).
int32_t OpenCaptureSlots(CaptureFileSlots &fields, const std::string &path);

// A zoom read from a file is used only when it is one the zoom buttons
// make: S >= 1 with P = 0, or S = 0 with P = 1..128.
bool UsableFileZoom(int32_t samplesPerPixel, int32_t pixelsPerSample);

// The size list entry for a file of `count` samples: the next whole million
// above it; -1 when the count is too large for any entry of `entries`.
int SizeEntryForFile(uint32_t count, int entries);

} // namespace quelb::instrument
