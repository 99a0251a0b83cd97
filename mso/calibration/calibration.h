#pragma once
// The analog channels' calibration: one gain and one zero point per channel,
// kept in the pod's EEPROM so that they travel with the pod. Every analog
// program reads them at start-up through `LoadCalibration` and corrects its
// captures with `CalibrateScopeArguments`.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace quelb::calibration {

// EEPROM addresses of the four values, 4 bytes each: little-endian unsigned
// fixed point with 24 fraction bits (the highest byte is the whole part).
enum class EepromCalibrationMap : uint32_t {
    Ch1VoltsPerCount = 96,
    Ch2VoltsPerCount = 100,
    Ch1ZeroCount = 104,
    Ch2ZeroCount = 108,
};

constexpr float DefaultVoltsPerCount = 0.078125f; // 20 V over 256 counts
constexpr float DefaultZeroCount = 128.0f;

struct CalibrationValues {
    float Ch1VoltsPerCount = DefaultVoltsPerCount;
    float Ch2VoltsPerCount = DefaultVoltsPerCount;
    float Ch1ZeroCount = DefaultZeroCount;
    float Ch2ZeroCount = DefaultZeroCount;
};

// The ranges a stored value must lie in (limits included, in single precision)
// to be used; anything else is replaced by the default.
bool VoltsPerCountAccepted(float voltsPerCount);
bool ZeroCountAccepted(float zeroCount);

// The four bytes of a value in address order; none for a value the format
// cannot hold (negative, 256 or more, not a number). The digits are taken in
// single precision, so the stored value is v × 2^24 rounded down.
std::optional<std::array<uint8_t, 4>> EncodeCalibrationValue(float value);
float DecodeCalibrationValue(const std::array<uint8_t, 4> &bytes);

// One 4-byte EEPROM read of the library's current pod (a failed read gives 0).
float ReadCalibrationValue(uint32_t address);
float ReadCalibrationValue(EepromCalibrationMap slot);
// One 4-byte EEPROM write: the library's result, or -1 with nothing written
// when the value cannot be stored.
int32_t WriteCalibrationValue(uint32_t address, float value);
int32_t WriteCalibrationValue(EepromCalibrationMap slot, float value);

// The start-up's calibration: the defaults in demo mode, without touching the
// pod; otherwise the four values read in the order CH1 gain, CH2 gain, CH1
// zero, CH2 zero, each one outside its range replaced by its default and the
// default written back to the pod at once.
CalibrationValues LoadCalibration(bool demoMode);

// The analog channel of a mixed-signal capture as the pod library takes it.
constexpr int16_t Ch1Code = 3;
constexpr int16_t Ch2Code = 2;

// The channels as the calibration dialogues take them, CH1 first: the name
// they show, the channel code of a capture and where its values are stored.
struct CalibratedChannel {
    const char *name;
    int16_t code;
    EepromCalibrationMap zeroCount;
    EepromCalibrationMap voltsPerCount;
};
inline constexpr std::array<CalibratedChannel, 2> CalibratedChannels{{
    {"CH1", Ch1Code, EepromCalibrationMap::Ch1ZeroCount, EepromCalibrationMap::Ch1VoltsPerCount},
    {"CH2", Ch2Code, EepromCalibrationMap::Ch2ZeroCount, EepromCalibrationMap::Ch2VoltsPerCount},
}};

// A step of a calibration dialogue (one value measured and kept) is tried at
// most this often: a measurement that failed counts as one attempt.
constexpr int StepAttempts = 5;

// What a step does around its attempts.
struct StepRetry {
    std::function<bool()> givenUp;             // the program ends: no further attempt
    std::function<void()> pauseAfterFailure;   // optional, also after the last one
    std::function<void()> pauseAfterSuccess;   // optional
};
// Runs `attempt` until it keeps its value, at most StepAttempts times; false
// when every attempt failed or the program ended first.
bool RetryCalibrationStep(const std::function<bool()> &attempt, const StepRetry &retry);

// The channel's values as `CalibrateScope` takes them (20 fraction bits,
// rounded down): Ch1Code is CH1, any other code CH2.
struct ScopeCorrection {
    uint32_t offset;
    uint32_t gain;
};
ScopeCorrection CalibrateScopeArguments(const CalibrationValues &values, int channelCode);

} // namespace quelb::calibration
