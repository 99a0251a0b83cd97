#pragma once
// What the capture workers do with each received block: look for the
// trigger, keep the newest samples in the ring that is the caller's buffer,
// count the post-trigger part down, or feed the stream ring.
#include <cstdint>

#include "library_state.h"

namespace quelb {

// Internal clock: n is always a whole block.
void HandleCapturePacket(LibraryState &ls, uint8_t *block, uint32_t n);
// External clock: n is what the transfer delivered (0 to one block).
void HandleExternalClockPacket(LibraryState &ls, uint8_t *block, uint32_t n);
// Mixed-signal: two-byte samples, filtered in place before the search.
void HandleCapturePacket16(LibraryState &ls, uint8_t *block, uint32_t n);

// Replaces one-sample analog spikes in a block of two-byte samples; the
// first and last sample of the block are left as they are.
void FilterAnalogSpikes(uint8_t *block, uint32_t n);

} // namespace quelb
