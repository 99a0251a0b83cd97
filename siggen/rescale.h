#pragma once
// The rescale of a waveform to a new sample rate, so its timing stays as
// shown: sample n takes the old sample at n x old rate / new rate, floored
// for a faster rate (each sample repeated, the tail dropped) and rounded half
// up for a slower one (samples skipped, the tail repeating the last sample).
// One pass in place, in the direction that reads every sample before it is
// overwritten. Pure code over a byte buffer.
#include <cstdint>

namespace quelb::siggen {

// oldMsps, newMsps: 1 ... 24; equal rates change nothing.
void RescaleSamples(uint8_t *samples, int64_t count, int oldMsps, int newMsps);

} // namespace quelb::siggen
