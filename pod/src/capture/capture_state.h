#pragma once
// The capture engine's shared state. One worker thread at a time writes the
// progress fields while the exported calls read them, so everything the two
// sides share is atomic; fields set by a Start call before it creates the
// worker, and read back only after the worker has finished, stay plain.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <pthread.h>

namespace quelb {

class SampleStream;

inline constexpr uint32_t kBlockBytes = 65536;    // one transfer, one ring block
inline constexpr uint32_t kTransferSlots = 32;    // reads kept in flight
inline constexpr uint32_t kStreamSlots = 200;     // blocks in the stream ring
inline constexpr int32_t kMaxTriggerSteps = 512;

// What the last capture left in the caller's buffer, so a Stop of the other
// kind (or a second split) does not unroll or split the wrong layout.
enum class RingLayout : uint8_t { Empty, Logic, Mixed, MixedSplit };

struct CaptureState {
    // Handshake: Running is the stop request the worker polls after each
    // block; ThreadFinished is the worker's acknowledgement (1 when none runs).
    std::atomic<uint8_t> running{0};
    std::atomic<uint8_t> threadFinished{1};
    std::atomic<uint8_t> triggered{0};
    // Set by a worker once its reads are queued, so the pod is told to
    // stream only when they are there to take the samples.
    std::atomic<uint8_t> readsQueued{0};

    // Trigger tables and matcher state: set by the Start call, then the
    // worker's alone until it finishes.
    int32_t triggerStepCount = -1;
    int32_t triggerStep = 0;
    std::array<uint8_t, kMaxTriggerSteps> triggerMasks{};
    std::array<uint8_t, kMaxTriggerSteps> triggerValues{};
    uint8_t analogTriggerMode = 0;
    std::atomic<uint32_t> analogTriggerLevel{0};  // also read by the analog trace alignment
    uint32_t analogArmState = 0;
    uint8_t spikeFilter = 0;
    uint8_t preFillPending = 0;
    uint32_t preTriggerBytes = 0;
    uint8_t firstPacket = 0;

    // Progress, read by CaptureStatus while the worker runs.
    std::atomic<uint32_t> postTriggerTotal{0};
    std::atomic<uint32_t> postTriggerLeft{0};
    std::atomic<uint32_t> writeIndex{0};
    std::atomic<uint32_t> oldestIndex{0};
    std::atomic<uint32_t> triggerPosition{0};

    uint32_t msoChannel = 3;      // analog channel code of the last mixed-signal start
    uint32_t stopNeedsCommand = 0;
    uint8_t streamingMode = 0;
    RingLayout layout = RingLayout::Empty;

    // Stream ring: the worker publishes a block by advancing the write index
    // (release); the reader frees a slot by advancing the read index (release).
    std::unique_ptr<uint8_t[]> streamRing;        // kStreamSlots blocks
    std::atomic<uint32_t> streamWriteIndex{0};
    std::atomic<uint32_t> streamReadIndex{0};
    std::atomic<uint8_t> streamOverflow{0};
    // Short external-clock deliveries are gathered here until a whole block
    // can enter the stream ring (the reader hands out whole blocks only).
    std::unique_ptr<uint8_t[]> streamStaging;
    uint32_t streamStagingFill = 0;

    // The current or last worker; joined once it has set ThreadFinished.
    pthread_t worker{};
    bool workerJoinable = false;
    // The endpoint the current or last worker streams on: the one a stop aborts.
    std::atomic<SampleStream *> workerStream{nullptr};
    // Set when a worker ended on an exception: the activity reports a broken stream.
    std::atomic<uint8_t> workerBroken{0};

    CaptureState() = default;
    CaptureState(const CaptureState &) = delete;
    CaptureState &operator=(const CaptureState &) = delete;
    // A worker that would not stop in time is let go rather than ending the process.
    ~CaptureState();

    // Made by the streaming Start call (never by the worker), kept for later captures.
    void prepareStreamRing();
    uint8_t *streamSlot(uint32_t slot) { return streamRing.get() + size_t{slot} * kBlockBytes; }
};

} // namespace quelb
