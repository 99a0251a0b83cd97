#pragma once
// Starting, polling and stopping a generation: the pattern goes to the pod on
// endpoint 0x02 from a worker that keeps 32 writes of 64 KiB in flight; the
// pod starts putting it out once its start condition on TRG is met.
#include "capture/capture_link.h"
#include "library_state.h"

#include <cstdint>

namespace quelb::generator {

enum class Feed : uint8_t {
    Pattern,      // block by block, then again (loop) or the idle block
    VariableLoop, // the looped part, whose length ChangeBufferLength changes
};

struct GenerationRequest {
    uint32_t rateCode;
    uint8_t trigger;  // GenerateTrigger; for the older images their type 0..4
    uint8_t *pattern; // the current logic buffer, a whole number of blocks
    uint32_t length;
    bool loop;
    Feed feed;
    bool older;       // an older generator image, started with {0x01, divisor}
};

// 1 started; 0 when an activity runs, the request is not one the pod can
// play, the image does not load or the pod does not say ready.
int32_t StartGeneration(LibraryState &ls, CaptureLink &link, const GenerationRequest &request);

struct GenerationStatus {
    uint8_t pod;     // the pod's status byte: 0 while the stream is intact
    uint8_t running;
    uint8_t started; // the first write completed
    uint8_t percent; // of the current pass confirmed sent
};
GenerationStatus ReadGenerationStatus(LibraryState &ls, CaptureLink &link);

// Ends the worker within a bounded time, also while the pod still waits for
// its start condition.
void StopGeneration(LibraryState &ls, CaptureLink &link);

} // namespace quelb::generator
