#pragma once
// The library's module-level state: one current pod, one set of current
// buffers. Fields that worker threads share with the exported calls are atomic.
#include "access/pod_state.h"

#include <atomic>
#include <cstdint>

#include "capture/capture_state.h"

namespace quelb {

struct BufferState {
    std::atomic<uint32_t> capacity{0};             // samples in the current buffer
    std::atomic<uint8_t *> bufferStart{nullptr};   // current logic or two-byte buffer
    std::atomic<uint8_t *> scopeBufferStart{nullptr};
    std::atomic<uint32_t> actualLength{0};         // valid samples in the current buffer
    uint32_t calibrateIndex = 0;                   // next sample of an unfinished calibration
    uint32_t calibrateDone = 1;                    // 1 when no calibration pass is under way
};

struct LibraryState {
    BufferState buffers;
    CaptureState capture;
    PodState pods;
};

// The library's own state; stopped at the end of the process but never destroyed.
LibraryState &state();

} // namespace quelb
