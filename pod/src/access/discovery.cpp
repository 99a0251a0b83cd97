/*
 * Finds pods among the present USB device interfaces and opens one as the library's current pod,
 * which other code reaches through currentPod(). The current pod and the pod table in PodState
 * change only under its mutex, and openLocked, which scans and opens interfaces, is always called
 * with that lock held. initializePod and initializeTablePod then prepare the opened device for
 * streaming, and closePod drops the current device from both the state and the table. The C
 * exports differ only in the accepted product set, whether the current device object is reused,
 * and the value guarded returns on an exception.
 */
#include "discovery.h"

#include "capture/capture_control.h"
#include "clock.h"
#include "file_io.h"
#include "guard.h"
#include "library_state.h"
#include "quelbpod/quelbpod.h"

#include <cstdio>
#include <cstring>

namespace quelb {
namespace {

using usb::UsbDevice;

PodState &pods() { return state().pods; }

// A product id of 32 or more is never accepted, since ProductSet keeps one bit per id below 32.
bool isPod(const UsbDevice &device, ProductSet accepted)
{
    return device.vendorId == usb::makerVendorId() && accepted.accepts(device.productId);
}

// Under the pod-state lock.
bool openLocked(uint32_t podId, ProductSet accepted, bool reuseCurrent)
{
    PodState &s = pods();
    // Without reuse, or with no current pod, a fresh device object replaces the current one, and
    // table entries keep the old object. On failure the new object stays current even though no
    // pod matched.
    if (!reuseCurrent || !s.currentPod)
        s.currentPod = std::make_shared<UsbDevice>();
    UsbDevice &device = *s.currentPod;
    const uint8_t count = device.CountDevices();
    for (uint8_t i = 0; i < count; ++i) {
        // The first interface that opens, passes isPod and whose bcdDevice equals podId is the one
        // kept open.
        if (device.Open(i) && isPod(device, accepted) && uint32_t{device.bcdDevice} == podId)
            return true;
    }
    return false;
}

// The alternate-setting step and the clearing of the transfer buffers.
void prepareForStreaming(UsbDevice &device)
{
    // A device with fewer than two endpoints is switched to alternate setting 1; one that already
    // shows two keeps its setting.
    if (device.EndpointCount() < 2)
        device.SetAltSetting(1);
    std::memset(pods().xferBuffers.data(), 0, pods().xferBuffers.size());
}

int32_t enumerateExport(uint32_t *ids, ProductSet accepted)
{
    constexpr size_t kMostIds = 255;
    // A null ids pointer gives an empty span, so nothing is stored and 0 is returned; otherwise
    // the caller's array must have room for 255 ids.
    return guarded<int32_t>(0, [&] { return enumeratePods({ids, ids ? kMostIds : 0}, accepted); });
}

int32_t initializeExport(uint32_t podId, ProductSet accepted, bool reuseCurrent, bool log)
{
    return guarded<int32_t>(0, [&] { return initializePod(podId, accepted, reuseCurrent, log) ? 1 : 0; });
}

int32_t openExport(uint32_t podId, ProductSet accepted, bool reuseCurrent)
{
    return guarded<int32_t>(0, [&] {
        std::lock_guard lock(pods().mutex);
        return openLocked(podId, accepted, reuseCurrent) ? 1 : 0;
    });
}

} // namespace

// Returns a copy of the pointer taken under the lock, so the device stays alive for the caller
// even if closePod or a new open replaces it meanwhile.
std::shared_ptr<usb::UsbDevice> currentPod()
{
    std::lock_guard lock(pods().mutex);
    return pods().currentPod;
}

int32_t enumeratePods(std::span<uint32_t> ids, ProductSet accepted)
{
    UsbDevice enumDevice;
    const uint8_t count = enumDevice.CountDevices();
    size_t stored = 0;
    // An empty span ends the loop at once. Each interface is closed again whether or not it is a
    // pod.
    for (uint8_t j = 0; j < count && stored < ids.size(); ++j) {
        if (enumDevice.Open(j) && isPod(enumDevice, accepted))
            ids[stored++] = enumDevice.bcdDevice;
        enumDevice.Close();
    }
    return static_cast<int32_t>(stored);
}

int32_t countDeviceInterfaces()
{
    UsbDevice device;
    return device.CountDevices();
}

bool openPod(uint32_t podId, ProductSet accepted, bool reuseCurrent)
{
    std::lock_guard lock(pods().mutex);
    return openLocked(podId, accepted, reuseCurrent);
}

bool initializePod(uint32_t podId, ProductSet accepted, bool reuseCurrent, bool log)
{
    // The log line is written before the lock is taken, whether or not the open succeeds.
    if (log)
        logInit();
    std::lock_guard lock(pods().mutex);
    if (!openLocked(podId, accepted, reuseCurrent))
        return false;
    prepareForStreaming(*pods().currentPod);
    return true;
}

int32_t initializeTablePod(uint32_t podId)
{
    constexpr int32_t kNoPod = 255;
    PodState &s = pods();
    std::lock_guard lock(s.mutex);
    // An entry that still holds a device becomes current without touching the hardware. An entry
    // emptied by closePod keeps its slot index and is reopened below.
    int32_t index = -1;
    for (int32_t i = 0; i < s.podCount; ++i) {
        if (s.podTable[i].podId != podId)
            continue;
        if (s.podTable[i].device) {
            s.currentPod = s.podTable[i].device;
            return i;
        }
        index = i;
        break;
    }
    // A new id needs a free slot; with the table full, 255 comes back before any device is opened.
    if (index < 0 && s.podCount >= PodState::kPodTableSize)
        return kNoPod;
    if (!openLocked(podId, kAllModels, false))
        return kNoPod;
    if (index < 0)
        index = s.podCount++;
    // firmwareLoaded starts at 0, so a reopened pod is not taken to run a loaded image.
    s.podTable[index] = {s.currentPod, podId, 0};
    prepareForStreaming(*s.currentPod);
    return index;
}

void closePod()
{
    // A worker that would not stop keeps its own reference to the device,
    // so dropping the library's never frees it under the worker.
    (void)StopRunningActivity(state(), captureLink());
    PodState &s = pods();
    std::lock_guard lock(s.mutex);
    if (!s.currentPod)
        return;
    // Emptying matching entries makes a later initializeTablePod for their ids reopen the hardware
    // instead of reusing the closed object.
    for (int32_t i = 0; i < s.podCount; ++i)
        if (s.podTable[i].device == s.currentPod)
            s.podTable[i].device.reset();
    s.currentPod.reset();
}

void forgetTableImage(const std::shared_ptr<usb::UsbDevice> &pod)
{
    PodState &s = pods();
    std::lock_guard lock(s.mutex);
    // A null pod clears nothing, even in entries whose device was reset to null.
    for (int32_t i = 0; i < s.podCount; ++i)
        if (pod && s.podTable[i].device == pod)
            s.podTable[i].firmwareLoaded = 0;
}

void logInit()
{
    // Nothing is written unless logit.txt opens, with links refused; a failed write only prints an
    // error.
    if (!InputFile("logit.txt", InputFile::Links::Refuse).isOpen())
        return;
    ScratchFile log("logdll.txt");
    if (!log.isOpen())
        return;
    char line[48];
    const int n = std::snprintf(line, sizeof line, "%d:  DLL: LogInit\n", static_cast<int32_t>(clock().tickMs()));
    if (n > 0 && !log.writeAll(reinterpret_cast<const uint8_t *>(line), static_cast<size_t>(n)))
        std::perror("logdll.txt");
}

} // namespace quelb

using namespace quelb;

extern "C" {

int32_t EnumeratePodsMirel(uint32_t *ids) { return enumerateExport(ids, kAllModels); }
int32_t EnumeratePods(uint32_t *ids) { return enumerateExport(ids, kModel18); }
int32_t EnumeratePodsTavon(uint32_t *ids) { return enumerateExport(ids, kModels18And19); }
int32_t EnumeratePodsZesk(uint32_t *ids) { return enumerateExport(ids, kModel20); }
int32_t EnumerateQVPods(uint32_t *ids) { return enumerateExport(ids, kModel20); }
// Ignores its argument and returns the count of present device interfaces, pods or not.
int32_t NewEnumeratePods(uint32_t *) { return guarded<int32_t>(0, [] { return countDeviceInterfaces(); }); }

int32_t OpenPodMirel(uint32_t podId) { return openExport(podId, kAllModels, false); }
int32_t OpenPod(uint32_t podId) { return openExport(podId, kModel18, false); }
int32_t OpenPodTavon(uint32_t podId) { return openExport(podId, kModels19And20, false); }
int32_t OpenPodZesk(uint32_t podId) { return openExport(podId, kModel20, true); }

int32_t InitializeQVPodMirel(uint32_t podId) { return initializeExport(podId, kAllModels, false, true); }
int32_t InitializeQVPod(uint32_t podId) { return initializeExport(podId, kModel20, true, true); }
int32_t InitializeQVPodZesk(uint32_t podId) { return initializeExport(podId, kModel20, true, true); }
int32_t InitializeQVPodTavon(uint32_t podId) { return initializeExport(podId, kModels19And20, false, true); }
int32_t InitializeQVKolder(uint32_t podId, uint32_t) { return initializeExport(podId, kModel20, true, true); }
int32_t InitializeWJSGPod(uint32_t podId) { return initializeExport(podId, kModel18, false, false); }
// Returns the table index, or 255 on failure or exception, the same value as initializeTablePod's
// kNoPod.
int32_t InitializeWJPod(uint32_t podId) { return guarded<int32_t>(255, [&] { return initializeTablePod(podId); }); }

int32_t ClosePod(void)
{
    // Reports 1 even when closing throws.
    return guarded<int32_t>(1, [] {
        closePod();
        return 1;
    });
}

} // extern "C"
