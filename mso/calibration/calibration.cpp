/*
 * Keeps each channel's gain and zero point in the pod's EEPROM as 4-byte fixed point, replaces
 * stored values out of range at start-up, and turns the values into the 20-fraction-bit arguments
 * of CalibrateScope. Encoding and decoding invert each other to within the 24 fraction bits. The
 * read and write overloads take a raw address or a map slot alike.
 */
#include "calibration.h"

#include <quelbpod/quelbpod.h>

#include <algorithm>
#include <cmath>

namespace quelb::calibration {

bool VoltsPerCountAccepted(float voltsPerCount)
{
    return voltsPerCount >= 0.06f && voltsPerCount <= 0.09f;
}

bool ZeroCountAccepted(float zeroCount)
{
    return zeroCount >= 120.0f && zeroCount <= 140.0f;
}

std::optional<std::array<uint8_t, 4>> EncodeCalibrationValue(float value)
{
    if (!(value >= 0.0f && value < 256.0f))
        return std::nullopt;
    std::array<uint8_t, 4> bytes{};
    float f = value;
    // Base-256 digits from the whole part down: 128.5 puts 128 in bytes[3], then 0.5 × 256 = 128
    // in bytes[2], then 0 and 0.
    for (int digit = 3; digit >= 0; --digit) {
        const float whole = std::floor(f);
        bytes[digit] = static_cast<uint8_t>(whole);
        f = (f - whole) * 256.0f;
    }
    return bytes;
}

float DecodeCalibrationValue(const std::array<uint8_t, 4> &bytes)
{
    // Summed in double, where all 32 bits are exact, then rounded once to float.
    const double value = bytes[3] + bytes[2] / 256.0 + bytes[1] / 65536.0 + bytes[0] / 16777216.0;
    return static_cast<float>(value);
}

float ReadCalibrationValue(uint32_t address)
{
    // The bytes start at zero and the read's result is not checked, so a read that writes nothing
    // decodes to 0.
    std::array<uint8_t, 4> bytes{};
    ReadEEPROM(address, 4, bytes.data());
    return DecodeCalibrationValue(bytes);
}

float ReadCalibrationValue(EepromCalibrationMap slot)
{
    return ReadCalibrationValue(static_cast<uint32_t>(slot));
}

int32_t WriteCalibrationValue(uint32_t address, float value)
{
    auto bytes = EncodeCalibrationValue(value);
    if (!bytes)
        return -1;
    return WriteEEPROM(address, 4, bytes->data());
}

int32_t WriteCalibrationValue(EepromCalibrationMap slot, float value)
{
    return WriteCalibrationValue(static_cast<uint32_t>(slot), value);
}

namespace {

float ReadOrRepair(EepromCalibrationMap slot, bool (*accepted)(float), float fallback)
{
    const float value = ReadCalibrationValue(slot);
    if (accepted(value))
        return value;
    // Four zero bytes are what a failed read leaves: the stored value may be
    // sound, so it is not overwritten.
    if (value != 0.0f)
        WriteCalibrationValue(slot, fallback);
    return fallback;
}

uint32_t Fixed20(float value)
{
    // Truncates; the EEPROM format holds only 0 <= v < 256.
    return value > 0.0f ? static_cast<uint32_t>(std::min(value, 4095.0f) * 1048576.0f) : 0;
}

} // namespace

CalibrationValues LoadCalibration(bool demoMode)
{
    CalibrationValues values;
    // Demo mode returns the defaults with no EEPROM access.
    if (demoMode)
        return values;
    using enum EepromCalibrationMap;
    values.Ch1VoltsPerCount = ReadOrRepair(Ch1VoltsPerCount, VoltsPerCountAccepted, DefaultVoltsPerCount);
    values.Ch2VoltsPerCount = ReadOrRepair(Ch2VoltsPerCount, VoltsPerCountAccepted, DefaultVoltsPerCount);
    values.Ch1ZeroCount = ReadOrRepair(Ch1ZeroCount, ZeroCountAccepted, DefaultZeroCount);
    values.Ch2ZeroCount = ReadOrRepair(Ch2ZeroCount, ZeroCountAccepted, DefaultZeroCount);
    return values;
}

bool RetryCalibrationStep(const std::function<bool()> &attempt, const StepRetry &retry)
{
    // givenUp is asked before every attempt, including the first. A step whose attempts all fail
    // calls attempt and pauseAfterFailure five times each.
    for (int i = 0; i < StepAttempts; ++i) {
        if (retry.givenUp())
            return false;
        if (attempt()) {
            if (retry.pauseAfterSuccess)
                retry.pauseAfterSuccess();
            return true;
        }
        if (retry.pauseAfterFailure)
            retry.pauseAfterFailure();
    }
    return false;
}

ScopeCorrection CalibrateScopeArguments(const CalibrationValues &values, int channelCode)
{
    const bool ch1 = channelCode == Ch1Code;
    return {Fixed20(ch1 ? values.Ch1ZeroCount : values.Ch2ZeroCount),
            Fixed20(ch1 ? values.Ch1VoltsPerCount : values.Ch2VoltsPerCount)};
}

} // namespace quelb::calibration
