#pragma once
// The mixed-signal start-up's rules on stored settings and buffer sizes.
#include <cstdint>

namespace quelb::mso {

constexpr int32_t SampleBlock = 65536;

// The largest buffer pair (3 bytes per sample) in whole blocks, at least one.
int32_t MsoMaxSamples(uint32_t maxBufferSize);

// A stored sample count rounded to an integer, down to whole blocks, at least
// one block and at most maxSamples.
int32_t StoredSampleCount(double stored, int32_t maxSamples);

// A stored rate code: one of the nine codes, else 0 (as on a first start).
uint8_t StoredMsoRateCode(double stored);

} // namespace quelb::mso
