#pragma once
// The library's module-level state: one current pod, one set of current
// buffers. Fields that worker threads share with the exported calls are atomic.
#include "access/pod_state.h"

#include <atomic>
#include <cstdint>

namespace quelb {

struct BufferState {
    std::atomic<uint32_t> capacity{0};             // samples in the current buffer
    std::atomic<uint8_t *> bufferStart{nullptr};   // current logic or two-byte buffer
    std::atomic<uint8_t *> scopeBufferStart{nullptr};
    std::atomic<uint32_t> actualLength{0};         // valid samples in the current buffer
    uint32_t calibrateIndex = 0;                   // next sample of an unfinished calibration
    uint32_t calibrateDone = 1;                    // 1 when no calibration pass is under way
};

// The trigger of the last mixed-signal capture, as its stop leaves it; the
// analog trace is aligned on it when it is scaled to the screen.
struct CaptureState {
    std::atomic<uint32_t> triggerPosition{0};    // a sample index after the stop
    std::atomic<uint32_t> analogTriggerLevel{0}; // 0..255
};

struct LibraryState {
    BufferState buffers;
    CaptureState capture;
    PodState pods;
};

LibraryState &state();

} // namespace quelb
