#pragma once
// The mixed-signal capture file's header under this program's slot names,
// the checks a read header must pass before anything is changed, and the
// conversions of the analog settings to and from their slots. The header's
// bytes are the library's to decode.
#include <array>
#include <cstddef>
#include <cstdint>

namespace quelb::mso {

struct MsoFileHeader {
    uint8_t rateCode = 0;
    uint32_t sampleCount = 0;
    std::array<uint32_t, 13> words{};   // 32-bit settings 1..13
    uint8_t analogMode = 0;             // the analog trigger's mode

    // The settings words by their meaning (word k at index k - 1).
    enum Word : size_t { TriggerPosition, TriggerSample, CenterSample, Timebase, Channel, CursorX, CursorO,
                         PodId, VoltsDiv, Offset, CursorY1, CursorY2, TriggerLevel };
    int32_t word(Word w) const { return static_cast<int32_t>(words[w]); }
};

// Whether a file with this header can be shown: a count of 1..maxSamples,
// a time base 0..23 but not 21, a volts/division index 0..4 or 7 and an
// analog mode 0..4. The rate code, and whether the file holds the samples
// it counts, are the caller's to check.
bool MsoFileHeaderUsable(const MsoFileHeader &header, uint32_t maxSamples);

// The analog trigger mode of a file: the oscilloscope's edge codes 3 and 4
// read as rising (1) and falling (2).
uint8_t AnalogModeOfFile(uint8_t stored);

// The trigger level bar (tenths of volts) as its count and back; a count
// read from a file gives a bar value within -100..100.
uint32_t TriggerLevelToFile(int levelBar);
int TriggerLevelFromFile(uint32_t stored);

// A Y cursor (volts) in 1/65536 V, rounded down, two's complement.
uint32_t YCursorToFile(float volts);
float YCursorFromFile(uint32_t stored);

// The trace position bar as read from a file, within -100..100.
int OffsetFromFile(uint32_t stored);

} // namespace quelb::mso
