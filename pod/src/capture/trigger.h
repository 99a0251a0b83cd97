#pragma once
// Trigger matchers. Both keep their progress in the capture state, so a
// sequence or an armed edge carries over from one block to the next.
#include <cstdint>

#include "capture/capture_state.h"

namespace quelb {

// Step trigger over one-byte logic samples. Returns the byte offset just past
// the sample that completed the sequence, or -1.
int32_t FindTrigger(CaptureState &cs, const uint8_t *block, uint32_t n);

// Mixed-signal trigger over two-byte samples (logic byte, analog byte): the
// step trigger on the logic bytes, or an analog edge with hysteresis. Returns
// the byte offset just past the byte that fired, or -1.
int32_t FindTrigger16(CaptureState &cs, const uint8_t *block, uint32_t n);

} // namespace quelb
