#pragma once
// The pulse counter: an internal-clock sample stream whose blocks are
// counted by a gated edge counter on a worker thread.
#include "capture/capture_link.h"
#include "library_state.h"
#include "pulses/edge_counter.h"

#include <cstdint>

namespace quelb::pulses {

// The counters the worker and CountEdges feed.
EdgeCounter &edgeCounter();

// 1 started; 0 when an activity runs, the image does not load or the pod
// does not say ready.
int32_t StartPulseCounting(LibraryState &ls, CaptureLink &link, uint32_t rateCode, uint8_t gateMask,
                           uint8_t gateValue);
// Bounded; the counters keep their values.
void StopPulseCounting(LibraryState &ls, CaptureLink &link);

} // namespace quelb::pulses
