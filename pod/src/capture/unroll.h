#pragma once
// Turning the capture ring into a linear buffer, oldest sample first, and
// splitting a mixed-signal capture into its logic and analog buffers.
#include <cstdint>

#include "library_state.h"

namespace quelb {

// Rotates the ring so that OldestIndex becomes 0 and moves TriggerPosition
// with the data; afterwards WriteIndex is the ring size.
void UnrollCaptureBuffer(LibraryState &ls);    // ring = Capacity bytes
void UnrollCaptureBuffer16(LibraryState &ls);  // ring = 2 x Capacity bytes

// Moves the analog bytes of the unrolled two-byte samples to `scope` and the
// logic bytes, in order, to the first half of `samples16`.
void SplitMixedSamples(uint8_t *samples16, uint8_t *scope, uint32_t samples);

} // namespace quelb
