/*
 * Checks a read header's settings against the knob tables and converts the analog settings to and
 * from their 32-bit slots, limiting values read back to the ranges the controls hold.
 */
#include "msofile.h"

#include <algorithm>
#include <cmath>

namespace quelb::mso {

bool MsoFileHeaderUsable(const MsoFileHeader &header, uint32_t maxSamples)
{
    const uint32_t count = header.sampleCount;
    const uint32_t timebase = header.words[MsoFileHeader::Timebase];
    const uint32_t volts = header.words[MsoFileHeader::VoltsDiv];
    return count >= 1 && count <= maxSamples && timebase <= 23 && timebase != 21 && (volts <= 4 || volts == 7) &&
           header.analogMode <= 4;
}

uint8_t AnalogModeOfFile(uint8_t stored)
{
    return stored >= 3 ? static_cast<uint8_t>(stored - 2) : stored;
}

uint32_t TriggerLevelToFile(int levelBar)
{
    return static_cast<uint32_t>(std::nearbyint((levelBar / 10.0 + 10) * 256 / 20));
}

int TriggerLevelFromFile(uint32_t stored)
{
    // Example: bar 5 is stored as 134, which reads back as floor(4.6875) = 4.
    const double bar = std::floor(10 * (static_cast<int32_t>(stored) * 20.0 / 256 - 10));
    return static_cast<int>(std::clamp(bar, -100.0, 100.0));
}

uint32_t YCursorToFile(float volts)
{
    // Clamped before the cast so large volts stay in int32_t; -0.5 V is stored as -32768.
    const double stored = std::clamp(std::floor(static_cast<double>(volts) * 65536), -2147483648.0, 2147483647.0);
    return static_cast<uint32_t>(static_cast<int32_t>(stored));
}

float YCursorFromFile(uint32_t stored)
{
    return static_cast<float>(static_cast<int32_t>(stored) / 65536.0);
}

int OffsetFromFile(uint32_t stored)
{
    return std::clamp(static_cast<int32_t>(stored), -100, 100);
}

} // namespace quelb::mso
