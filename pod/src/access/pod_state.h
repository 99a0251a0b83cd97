#pragma once
// The library's pods: the current pod every pod call talks to, the table of
// pods the pulse-train and SPI calls switch between, the transfer buffers of
// the worker threads, and the state of the raw pod calls.
#include "usb/usb_device.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace quelb {

struct PodTableEntry {
    // Null once ClosePod deleted the device; the entry is opened afresh when
    // its id comes again.
    std::shared_ptr<usb::UsbDevice> device;
    uint32_t podId = 0;
    // Which image the pulse-train and SPI calls loaded on this pod
    // (`TableImage`); cleared by any other download to it.
    uint8_t firmwareLoaded = 0;
};

struct PodState {
    static constexpr int kPodTableSize = 85;
    static constexpr int kXferSlots = 32;
    static constexpr size_t kXferSlotBytes = 65536;

    // Guards currentPod and the pod table. Workers take their own reference
    // to the device at start, so a later ClosePod never frees it under them.
    std::mutex mutex;
    std::shared_ptr<usb::UsbDevice> currentPod;
    std::array<PodTableEntry, kPodTableSize> podTable;
    int32_t podCount = 0;

    std::vector<uint8_t> xferBuffers = std::vector<uint8_t>(kXferSlots * kXferSlotBytes);
    uint8_t *xferBuffer(int slot) { return xferBuffers.data() + static_cast<size_t>(slot) * kXferSlotBytes; }

    // Raw pod I/O: 1 when the last vendor or control request succeeded.
    std::atomic<int32_t> lastControlResult{0};
    // Mode byte last sent by SetSignals / GetSignals; 0 at load and after
    // SetMode. `signalsModeKnown` is false after a mode block failed, so the
    // next SetSignals sends it again whatever the mode.
    uint8_t lastSignalsMode = 0;
    bool signalsModeKnown = true;
};

// The current pod (null when none), for the calls that work on it.
std::shared_ptr<usb::UsbDevice> currentPod();

} // namespace quelb
