#pragma once
// The platform layer under the device-access layer: what the pod's generic
// USB driver offers a program. Device interfaces of the pod class are listed
// and opened by path; requests are I/O-control codes with one input and one
// output buffer, made synchronously or overlapped. An overlapped request
// reports into its own `AsyncOp` and signals that op's auto-reset event, so
// every transfer keeps its own result.
//
// A backend implements `Backend` and `DeviceHandle`; the library picks one at
// first use (`backend()`): the simulated pod when QUELBPOD_SIM names a scene,
// else an empty bus.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace quelb::usb {

// System error codes the layer distinguishes.
constexpr uint32_t kErrorSuccess = 0;
constexpr uint32_t kErrorInvalidHandle = 6;
constexpr uint32_t kErrorGenFailure = 31;
constexpr uint32_t kErrorInvalidParameter = 87;
constexpr uint32_t kErrorNoMoreItems = 259;
constexpr uint32_t kErrorOperationAborted = 995;
constexpr uint32_t kErrorIoIncomplete = 996;
constexpr uint32_t kErrorIoPending = 997;
constexpr uint32_t kErrorDeviceNotConnected = 1167;

// Driver request codes.
enum RequestCode : uint32_t {
    kGetDriverVersion = 0x220000,
    kGetUsbStackVersion = 0x220004,
    kGetAltSetting = 0x220008,
    kSetAltSetting = 0x22000C,
    kGetDeviceAddress = 0x220010,
    kGetPowerState = 0x220018,
    kSetPowerState = 0x22001C,
    kControlTransfer = 0x220020,
    kBufferedTransfer = 0x220024,
    kPortRequest1 = 0x220028,
    kResetPipe = 0x22002C,
    kPortRequest2 = 0x220030,
    kGetTransferSize = 0x220034,
    kSetTransferSize = 0x220038,
    kGetDriverText = 0x22003C,
    kGetDriverText2 = 0x220040,
    kAbortPipe = 0x220044,
    kDirectTransfer = 0x22004B,
};

// The maker's USB vendor id (a build setting).
uint16_t makerVendorId();

// Auto-reset event: a wait that succeeds consumes the signal.
class Event {
public:
    void set();
    void reset();
    // true when signalled within ms milliseconds.
    bool wait(uint32_t ms);

private:
    std::mutex mutex_;
    std::condition_variable signalled_;
    bool set_ = false;
};

// One request in flight: the block the request carries (header and, for
// buffered and control requests, the data) and its outcome. The backend
// holds it while the request is pending and completes it exactly once.
class AsyncOp {
public:
    explicit AsyncOp(std::shared_ptr<Event> event) : event_(std::move(event)) {}

    std::vector<uint8_t> block;

    // Called by the backend once; later calls are ignored.
    void complete(uint32_t error, uint32_t bytes);
    // Makes a finished op (completed, or withdrawn by a cancel) ready to
    // carry the next request, keeping its block's memory.
    void rearm();
    bool done() const;
    // Only meaningful once done(): the system error (0 = success) and the
    // bytes the request returned.
    uint32_t error() const;
    uint32_t bytes() const;

private:
    mutable std::mutex mutex_;
    std::shared_ptr<Event> event_;
    bool done_ = false;
    uint32_t error_ = 0;
    uint32_t bytes_ = 0;
};

// The caller's record of one overlapped request: its event and the request
// last begun on it, with the error code that begin left. Once that request
// is finished its op (and block) carries the next one begun on the record,
// so a record used over and over allocates nothing per transfer.
struct Overlapped {
    Overlapped() : event(std::make_shared<Event>()) {}
    std::shared_ptr<Event> event;
    std::shared_ptr<AsyncOp> op;
    uint32_t beginError = kErrorSuccess;
    bool finished = false; // the op's request was finished: the backend no longer holds it
};

// An open device interface.
class DeviceHandle {
public:
    virtual ~DeviceHandle() = default;
    // Synchronous request; bytesReturned is set on success and failure.
    // Returns the system error code (0 = success).
    virtual uint32_t ioControl(uint32_t code, uint8_t *in, uint32_t inLength,
                               uint8_t *out, uint32_t outLength, uint32_t &bytesReturned) = 0;
    // Overlapped request: 0 when it completed at once (op is complete),
    // kErrorIoPending when it will complete later, any other code when it
    // was refused (op is never completed). `in` and `out` stay valid until
    // the op completes or is cancelled.
    virtual uint32_t ioControlOverlapped(uint32_t code, uint8_t *in, uint32_t inLength,
                                         uint8_t *out, uint32_t outLength,
                                         const std::shared_ptr<AsyncOp> &op) = 0;
    // Withdraws a pending request without completing it; after the call the
    // backend no longer touches its buffers.
    virtual void cancel(const std::shared_ptr<AsyncOp> &op) = 0;
};

class Backend {
public:
    virtual ~Backend() = default;
    // Paths of the present device interfaces of the pod class, in a stable order.
    virtual std::vector<std::string> enumerate() = 0;
    // Opens a path; null when it cannot be opened.
    virtual std::shared_ptr<DeviceHandle> open(const std::string &path) = 0;
};

// The backend in use; chosen at first use from QUELBPOD_SIM.
std::shared_ptr<Backend> backend();
// Tests install a backend of their own; nullptr goes back to the choice by
// environment.
void setBackend(std::shared_ptr<Backend> replacement);

// The one hook into the simulated pod: builds its backend for a scene name
// or scene file. Weak, so the library also builds without the simulator.
std::shared_ptr<Backend> makeSimulatedBackend(const std::string &scene) __attribute__((weak));

// Result of an overlapped request without waiting: false with
// kErrorIoIncomplete while it runs.
bool getOverlappedResult(const Overlapped &overlapped, uint32_t &bytes, uint32_t &error);

} // namespace quelb::usb
