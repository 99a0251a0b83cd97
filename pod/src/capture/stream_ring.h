#pragma once
// The 200-block ring of a streaming capture: the worker adds blocks, the
// program takes them out. At most 199 slots hold data, so "full" and "empty"
// differ.
#include <cstdint>

#include "capture/capture_state.h"

namespace quelb {

// Writer side: stores one whole block, or drops it and sets StreamOverflow.
void PushStreamBlock(CaptureState &cs, const uint8_t *block);

// Reader side.
uint32_t StreamBlocksWaiting(const CaptureState &cs);
uint32_t StreamSlotsFree(const CaptureState &cs);
// Copies the oldest waiting block to destination; false when none waits.
bool PopStreamBlock(CaptureState &cs, uint8_t *destination);

} // namespace quelb
