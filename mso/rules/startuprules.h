#pragma once
// The mixed-signal start-up's rules on stored settings and buffer sizes.
#include "ratecodes.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace quelb::mso {

constexpr int32_t SampleBlock = 65536;

// The largest buffer pair (3 bytes per sample) in whole blocks, at least one.
int32_t MsoMaxSamples(uint32_t maxBufferSize);

// A stored sample count rounded to an integer, down to whole blocks, at least
// one block and at most maxSamples.
int32_t StoredSampleCount(double stored, int32_t maxSamples);

// The speed test's rates: every rate but the slowest (the rate it falls back
// to untested), fastest first, with the status caption of each ("8Msps...").
struct SpeedStep {
    uint8_t code;
    const char *caption;
};
constexpr size_t SpeedStepCount = numtext::kRateCodes.size() - 1;
extern const std::array<SpeedStep, SpeedStepCount> SpeedSteps;

} // namespace quelb::mso
