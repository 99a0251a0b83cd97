#pragma once
// The mixed-signal start-up's rules on stored settings and buffer sizes.
#include <array>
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

// The speed test's rates, fastest first, with the status caption of each.
struct SpeedStep {
    uint8_t code;
    const char *caption;
};
constexpr std::array<SpeedStep, 8> SpeedSteps = {{{247, "24Msps..."},
                                                   {167, "16Msps..."},
                                                   {127, "12Msps..."},
                                                   {87, "8Msps..."},
                                                   {67, "6Msps..."},
                                                   {47, "4Msps..."},
                                                   {37, "3Msps..."},
                                                   {27, "2Msps..."}}};

} // namespace quelb::mso
