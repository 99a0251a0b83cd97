#pragma once
// Sample positions as times: the rate's sample period, the time of a sample
// relative to the chosen origin and its text with a unit. Shared by the
// traces, the decoders and the sample list.
#include "viewstate.h"

#include <cstdint>
#include <string>

namespace quelb::display {

// Nanoseconds per sample of a rate code, rounded to the picosecond (41.667
// rather than 1000 / 24); 0 for an unknown code.
double NsPerSample(uint8_t rateCode);

// The sample the view's TimeReference picks as time 0; false for an unknown reference.
bool ReferenceSample(const ViewState &view, int32_t &reference);

// Time of the sample in ns relative to the origin; 0 for an unknown reference.
double SampleTimeNs(const ViewState &view, uint8_t rateCode, int32_t sample);
float SampleToTime(const ViewState &view, uint8_t rateCode, int32_t sample);

// A time in ns as a number with one or two decimals and its unit: "1.0us", "-2.5us", "0.0ns".
std::string TimeText(double ns);

std::string FormatTime(const ViewState &view, uint8_t rateCode, int32_t sample);

} // namespace quelb::display
