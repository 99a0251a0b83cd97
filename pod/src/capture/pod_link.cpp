// The capture engine's link to the current pod: its image download, its
// status and command endpoints, its EEPROM and its sample endpoint.
#include <array>
#include <cstring>
#include <memory>

#include "access/pod_io.h"
#include "capture/capture_link.h"
#include "library_state.h"
#include "quelbpod/quelbpod.h"
#include "usb/usb_device.h"

namespace quelb {
namespace {

using usb::Overlapped;
using usb::TransferContext;
using usb::UsbDevice;
using usb::UsbEndpoint;

// Endpoint 0x86 with one overlapped record per slot. It holds the device,
// so the pod object outlives a worker even when the pod is closed meanwhile.
class PodSampleStream final : public SampleStream {
public:
    PodSampleStream(std::shared_ptr<UsbDevice> device, UsbEndpoint &endpoint)
        : device_(std::move(device)), endpoint_(endpoint)
    {
    }
    // True while this stream drives that endpoint of that device.
    bool drives(const std::shared_ptr<UsbDevice> &device, const UsbEndpoint &endpoint) const
    {
        return device_ == device && &endpoint_ == &endpoint;
    }

    void abort() override { endpoint_.Abort(); }
    void reset() override { endpoint_.Reset(); }
    void setTransferSize(uint32_t bytes) override { endpoint_.SetTransferSize(bytes); }
    bool begin(uint32_t slot, uint8_t *buffer, uint32_t length) override
    {
        Slot &s = slots_[slot];
        s.overlapped = Overlapped{}; // a fresh record and event for every read
        s.buffer = buffer;
        s.length = length;
        s.context = endpoint_.BeginTransfer(buffer, length, s.overlapped);
        return s.context != nullptr;
    }
    bool wait(uint32_t slot, uint32_t ms) override { return endpoint_.WaitTransfer(slots_[slot].overlapped, ms); }
    uint32_t finish(uint32_t slot) override
    {
        Slot &s = slots_[slot];
        uint32_t length = s.length;
        endpoint_.FinishTransfer(s.buffer, length, s.overlapped, s.context, nullptr);
        s.context = nullptr;
        return length;
    }

private:
    struct Slot {
        Overlapped overlapped;
        TransferContext *context = nullptr;
        uint8_t *buffer = nullptr;
        uint32_t length = 0;
    };
    std::shared_ptr<UsbDevice> device_;
    UsbEndpoint &endpoint_;
    std::array<Slot, kTransferSlots> slots_;
};

class CurrentPodLink final : public CaptureLink {
public:
    bool downloadImage(int image) override { return downloadBuiltinImage(image); }

    int readStatus(uint32_t timeoutMs) override
    {
        const auto pod = currentPod();
        UsbEndpoint *ep = pod ? pod->FindEndpoint(0x81) : nullptr;
        if (!ep)
            return -1;
        const uint32_t kept = ep->timeoutMs;
        if (timeoutMs)
            ep->timeoutMs = timeoutMs;
        uint8_t status = 0;
        uint32_t n = 1;
        const bool read = ep->TransferSync(&status, n) && n == 1;
        ep->timeoutMs = kept;
        return read ? status : -1;
    }

    void sendCommand(const uint8_t *block, uint32_t length) override
    {
        const auto pod = currentPod();
        if (UsbEndpoint *ep = pod ? pod->FindEndpoint(0x01) : nullptr) {
            uint8_t bytes[64] = {};
            length = std::min<uint32_t>(length, sizeof bytes);
            std::memcpy(bytes, block, length);
            ep->TransferSync(bytes, length);
        }
    }

    void readEeprom(uint32_t address, uint32_t length, uint8_t *buffer) override
    {
        std::memset(buffer, 0, length);
        ReadEEPROM(address, length, buffer);
    }

    SampleStream *sampleStream() override
    {
        // While a worker runs it keeps the stream it was started on.
        if (stream_ && !state().capture.threadFinished.load(std::memory_order_acquire))
            return stream_.get();
        auto pod = currentPod();
        UsbEndpoint *ep = pod ? pod->FindEndpoint(0x86) : nullptr;
        if (!ep) {
            stream_.reset();
            return nullptr;
        }
        // A reopened pod has new endpoint objects: never keep a stale one.
        if (!stream_ || !stream_->drives(pod, *ep))
            stream_ = std::make_unique<PodSampleStream>(std::move(pod), *ep);
        return stream_.get();
    }

private:
    std::unique_ptr<PodSampleStream> stream_;
};

// Constant-initialised, so it outlives the library state, whose end stops
// a running worker through it.
constinit CurrentPodLink podLink;

} // namespace

CaptureLink &currentPodLink() { return podLink; }

} // namespace quelb
